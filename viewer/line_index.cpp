#include "viewer/viewer.h"

#include <algorithm>
#include <cstring>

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
    // Past the field every byte reads as a blank, never a CR.
    const std::uint32_t scanned = std::min<std::uint32_t>(ix.LastTextPos, kTextCapacity);
    const void* cr = std::memchr(v.doc->Text, kCr, scanned);
    const std::uint32_t p =
        cr != nullptr ? static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(cr) - v.doc->Text) + 1
                      : ix.LastTextPos + 1u;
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
    // Past the field every byte reads as a blank: neither a CR nor a marker.
    const std::uint32_t end = std::min<std::uint32_t>(ix.LastTextPos, kTextCapacity);
    const std::uint8_t* text = v.doc->Text;  // position p is text[p - 1]
    std::uint32_t p = ix.FirstTextPos;
    while (p <= end) {
        const void* found = std::memchr(text + p - 1, kCr, end - p + 1);
        const std::uint32_t cr =
            found != nullptr ? static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(found) - text) + 1
                             : end + 1;
        // The menu markers of this line, while they are still counted.
        for (std::uint32_t m = p; n < 100 && flags.MenuCount < 9 && m < cr; ++m) {
            const void* marker = std::memchr(text + m - 1, kMarker, cr - m);
            if (marker == nullptr)
                break;
            m = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(marker) - text) + 1;
            ++flags.MenuCount;
            ix.MenuPos[flags.MenuCount] = static_cast<TextPos>(m);
        }
        if (found == nullptr || n == kLastLineEntry)
            break;
        ++n;
        ix.LineStart[n] = static_cast<TextPos>(cr + 1);
        p = cr + 1;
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
