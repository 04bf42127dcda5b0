#include "viewer/viewer.h"

namespace {

bool IsFlagCharacter(std::uint8_t c) { return c == '#' || c == 'f' || c == 'p'; }

}  // namespace

// Reads the header line: where line 1 starts and what printing it allows.
void ReadHeaderLine(Viewer& v)
{
    LineIndex& ix = v.index;
    ix.FirstTextPos = 1;
    ix.LastTextPos = static_cast<TextPos>(GetTextLength(*v.doc) - 1);
    const std::uint8_t flag = TextAt(v, 1);
    if (ix.LastTextPos < 1 || !IsFlagCharacter(flag))
        return;
    std::uint32_t p = 1;
    while (p <= ix.LastTextPos && TextAt(v, p) != kCr)
        ++p;
    ix.FirstTextPos = static_cast<TextPos>(p + 1);
    v.flags->FileAllowed = flag == 'f';
    v.flags->PrintAllowed = flag == 'p';
}

// Indexes the lines after the header and the first nine menu markers of lines
// 1 to 99. A last line without CR counts as a line that ends at LastTextPos,
// so LineStart[LineCount + 1] is LastTextPos + 1 whichever way the text ends.
void BuildLineIndex(Viewer& v)
{
    LineIndex& ix = v.index;
    DocumentFlags& flags = *v.flags;
    // The last line's start and the two entries after it must fit the table;
    // start-up refuses longer documents, this only keeps the writes inside it.
    constexpr std::uint32_t kLastLineEntry = kLineStartEntries - 1;
    std::uint32_t n = 1;
    ix.LineStart[1] = ix.FirstTextPos;
    for (std::uint32_t p = ix.FirstTextPos; p <= ix.LastTextPos; ++p) {
        const std::uint8_t c = TextAt(v, p);
        if (c == kCr) {
            if (n == kLastLineEntry)
                break;
            ++n;
            ix.LineStart[n] = static_cast<TextPos>(p + 1);
        } else if (n < 100 && c == kMarker && flags.MenuCount < 9) {
            ++flags.MenuCount;
            ix.MenuPos[flags.MenuCount] = static_cast<TextPos>(p);
        }
    }
    const bool open_last_line =
        ix.LastTextPos >= ix.FirstTextPos && TextAt(v, ix.LastTextPos) != kCr;
    if (open_last_line && n < kLastLineEntry) {
        ++n;
        ix.LineStart[n] = static_cast<TextPos>(ix.LastTextPos + 1);
    }
    ix.LineStart[n + 1] = 0xFFF0;
    ix.LineCount = static_cast<LineNo>(n - 1);
}

bool HasMenus(const Viewer& v) { return v.flags->MenuCount != 0; }
