#include <cstdint>

#include "pc/console.h"
#include "viewer/viewer.h"

namespace {

// A target line number is read from at most this many digits.
constexpr std::size_t kTargetDigits = 5;

LineNo TextRows(const Viewer& v)
{
    return static_cast<LineNo>(v.ScreenRows - 2);
}

}  // namespace

LineNo MarkerTarget(const Viewer& v, TextPos markerPos)
{
    std::uint32_t p = markerPos + 1u;
    FixedString<kTargetDigits> digits;
    // A longer run is read to its end, but only its first five digits count.
    while (IsDigitByte(TextAt(v, p))) {
        digits.Append(static_cast<char>(TextAt(v, p)));
        ++p;
    }
    std::uint32_t value = 0;
    for (char c : digits.View())
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // The line number is a 16-bit word: 70000 names line 4464, 65536 line 0.
    const auto target = static_cast<LineNo>(value & 0xFFFF);
    if (digits.Empty() || target < 1 || target > v.index.LineCount)
        return 0;
    return target;
}

// Reads the target line behind the marker at markerPos and shows the page
// that begins with it, or refuses the target with the bell and a message.
void JumpToMarkerTarget(Viewer& v, TextPos markerPos)
{
    const LineNo target = MarkerTarget(v, markerPos);
    if (target == 0) {
        ConsoleOut(*v.pc, "\a");
        ShowMessage(v, "Invalid line number");
        return;
    }
    ShowPageFrom(v, target);
}

// Picks the first choice with this digit in the lines on screen and the one
// line just below them: the digit, any style codes, then a menu marker.
void PickByDigit(Viewer& v, char digit)
{
    const LineNo rows = TextRows(v);
    const auto top = static_cast<LineNo>(v.BottomLine - rows + 1);
    if (top < 1 || top > kLineStartEntries)
        return;
    const auto wanted = static_cast<std::uint8_t>(digit);
    std::uint32_t p = v.index.LineStart[top];
    int lineEnds = 0;
    // The scan ends on the (H-1)-th line end, or at the end of Text in a
    // document shorter than the page.
    while (p <= kTextCapacity) {
        const std::uint8_t c = TextAt(v, p);
        if (c == kCr)
            ++lineEnds;
        if (lineEnds > rows)
            return;
        ++p;
        if (c != wanted)
            continue;
        while (IsStyleCode(TextAt(v, p)))
            ++p;
        if (TextAt(v, p) == kMarker) {
            JumpToMarkerTarget(v, static_cast<TextPos>(p));
            return;
        }
        // The byte where the marker was looked for is passed over unseen, as
        // the viewer always did: a line end or a digit there is not counted.
        ++p;
    }
}

LineNo MainMenuTopLine(const Viewer& v)
{
    if (!HasMenus(v))
        return 0;
    const LineIndex& ix = v.index;
    const TextPos first = ix.MenuPos[1];
    LineNo i = 1;
    while (i <= ix.LineCount && ix.LineStart[i] < first)
        ++i;
    // Now i is the line after the one holding the marker; a marker in one of
    // the last two lines leaves no page to show.
    if (i >= ix.LineCount)
        return 0;
    return i <= 8 ? 1 : static_cast<LineNo>(i - 8);
}

// Alt-1 to Alt-9 jump by the main menu's choices; Alt-0 (n = 0) brings the
// main menu back, its first marker's line on row 9 below its heading.
void PickMainMenu(Viewer& v, int n)
{
    if (!HasMenus(v))
        return;
    if (n >= 1 && n <= 9) {
        if (n <= v.flags->MenuCount)
            JumpToMarkerTarget(v, v.index.MenuPos[n]);
        return;
    }
    if (n != 0)
        return;
    if (const LineNo top = MainMenuTopLine(v))
        ShowPageFrom(v, top);
}
