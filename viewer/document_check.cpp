#include "pc/dos.h"
#include "viewer/viewer.h"

namespace {

bool IsFlagCharacter(std::uint8_t c) { return c == '#' || c == 'f' || c == 'p'; }

// The three parts of a refusal line, the figure in the middle.
ShortString Refusal(std::string_view before, std::int32_t figure, std::string_view after)
{
    ShortString line(before);
    line.Append(FormatInteger(figure, 0).View());
    line.Append(after);
    return line;
}

}  // namespace

// The record comes from outside the program (the converter rewrites it in the
// program file), so the viewer refuses a record it could not show soundly
// instead of reading past what the line index can hold.
ShortString CheckDocumentImage(const DocumentImage& d)
{
    const std::uint16_t length = GetTextLength(d);
    if (length == 0 || length > kTextCapacity)
        return Refusal("embedded document is damaged: its length field reads ", length,
                       ", outside 1..63000");
    const std::size_t last = length - 1u;  // LastTextPos
    std::size_t first = 1;
    if (last >= 1 && IsFlagCharacter(d.Text[0])) {
        std::size_t p = 2;
        while (p <= last && d.Text[p - 1] != kCr)
            ++p;
        if (p > last)
            return ShortString("embedded document is damaged: its header line has no line end");
        first = p + 1;
    }
    std::int32_t lines = 0;
    for (std::size_t p = first; p <= last; ++p)
        if (d.Text[p - 1] == kCr)
            ++lines;
    if (last >= first && d.Text[last - 1] != kCr)
        ++lines;
    if (lines > static_cast<std::int32_t>(kMaxDocumentLines))
        return Refusal("embedded document has ", lines, " lines; the viewer shows at most 6998");
    return ShortString();
}
