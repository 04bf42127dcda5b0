#include <cstdint>

#include "pc/dos.h"
#include "pc/toolkit.h"
#include "viewer/viewer.h"

namespace {

constexpr Attr kPromptAttr = 0x1E;     // yellow on blue
constexpr Attr kSearchingAttr = 0x1F;  // white on blue
constexpr std::uint8_t kSearchLength = 28;
constexpr Col kFieldColumn = 7;
constexpr Row kMatchRow = 12;      // a match below line 10 is shown on this row
constexpr LineNo kLinesAbove = 10;  // and this many lines above it
constexpr Col kLastColumn = 80;

// From a menu marker at pos, the position after it, the style codes behind it
// and its digits, as the search passes them.
std::uint32_t SkipMarkerForSearch(const Viewer& v, std::uint32_t pos)
{
    ++pos;
    while (IsStyleCode(TextAt(v, pos)))
        ++pos;
    while (IsDigitByte(TextAt(v, pos)))
        ++pos;
    return pos;
}

// Compares SearchPattern along the text after pos. Returns the position of
// the last matched character, or 0; start receives the first one.
std::uint32_t MatchFrom(const Viewer& v, std::uint32_t pos, TextPos& start)
{
    const std::uint32_t last = v.index.LastTextPos;
    const std::size_t n = v.SearchPattern.Size();
    std::size_t k = 0;
    while (pos <= last) {
        ++pos;
        if (TextAt(v, pos) == kMarker)
            pos = SkipMarkerForSearch(v, pos);
        // The blank after the document is not part of it: a match that would
        // end there is no match.
        if (pos > last)
            return 0;
        const std::uint8_t c = TextAt(v, pos);
        if (UpperChar(c) == static_cast<std::uint8_t>(v.SearchPattern[k])) {
            if (k == 0)
                start = static_cast<TextPos>(pos);
            if (++k == n)
                return pos;
        } else if (!IsStyleCode(c)) {
            // The character that broke a partial match is not tried as the
            // start of a new one: "x y" is not found in "x x y", as always.
            k = 0;
        }
    }
    return 0;
}

// The last line whose start is at or before pos.
LineNo LineOf(const Viewer& v, std::uint32_t pos)
{
    const LineIndex& ix = v.index;
    LineNo m = 1;
    while (m < ix.LineCount && ix.LineStart[m + 1] <= pos)
        ++m;
    return m;
}

// The column in which the page renderer drew the character at q of line m.
std::uint32_t ColumnOf(const Viewer& v, LineNo m, std::uint32_t q)
{
    std::uint32_t col = 1;
    std::uint32_t p = v.index.LineStart[m];
    while (p < q) {
        const std::uint8_t c = TextAt(v, p);
        ++p;
        if (c == kTab) {
            col += kTabColumns;
        } else if (c == kMarker) {
            while (p < q && IsDigitByte(TextAt(v, p)))
                ++p;
        } else if (!IsStyleCode(c)) {
            ++col;
        }
    }
    return col;
}

Row MatchRow(LineNo m)
{
    return m <= kLinesAbove ? static_cast<Row>(m + 1) : kMatchRow;
}

}  // namespace

// Find (again false) asks for a text and searches from the start; Repeat
// searches for it again after the last match. A match is shown on row 12.
void FindText(Viewer& v, bool again)
{
    Pc& pc = *v.pc;
    if (!again) {
        WriteAt(pc, 1, v.ScreenRows, kPromptAttr, "Find: ");
        const ShortString typed =
            EditLine(v, kFieldColumn, v.ScreenRows, v.SearchText.View(), kSearchLength, v.InputAccepted);
        v.SearchText.Assign(typed.View());
        DrawStatusBar(v);
    }
    // Repeat too searches only while the latest line input field of the
    // viewer ended with Enter.
    if (v.SearchText.Empty() || v.InputAccepted == 0)
        return;
    v.SearchPattern.Clear();
    for (char c : v.SearchText.View())
        v.SearchPattern.Append(UpperChar(c));

    // A Repeat before any search has succeeded starts from the top, as Find does.
    const bool resume = again && v.search_succeeded;
    const std::uint32_t from = resume ? v.ResumePos : v.index.FirstTextPos - 1u;
    // The window may have changed height while the field was open.
    WriteAt(pc, 1, v.ScreenRows, kSearchingAttr, "Searching . . . ");
    TextPos start = 0;
    const std::uint32_t found = MatchFrom(v, from, start);
    DrawStatusBar(v);
    DrawPosition(v);
    // A failed search leaves ResumePos at the last match: Repeat goes on from there.
    if (found == 0) {
        ShowMessage(v, "    NOT FOUND  ");
        return;
    }
    v.ResumePos = static_cast<TextPos>(found);
    v.MatchStart = start;
    v.search_succeeded = true;
    const LineNo m = LineOf(v, found);
    ShowPageFrom(v, m <= kLinesAbove ? 1 : static_cast<LineNo>(m - kLinesAbove));
    DrawPosition(v);
    HighlightMatch(v, IsColorDisplay(pc) ? MakeAttr(10, 1) : MakeAttr(0, 7));
}

// Repaints in attr the characters that the search just matched, on the row
// where FindText placed their line, and keeps that row in InputAccepted.
void HighlightMatch(Viewer& v, Attr attr)
{
    if (v.MatchStart == 0 || v.MatchStart > v.ResumePos)
        return;
    const LineNo m = LineOf(v, v.ResumePos);
    const Row r = MatchRow(m);
    v.InputAccepted = r;
    if (r >= v.ScreenRows)
        return;
    // Walk the match as the search did, so a match across a menu marker is
    // painted on the characters compared, not on the marker's digits.
    std::uint32_t q = v.MatchStart;
    while (q <= v.ResumePos) {
        if (TextAt(v, q) == kMarker)
            q = SkipMarkerForSearch(v, q);
        const std::uint8_t c = TextAt(v, q);
        if (q <= v.ResumePos && !IsStyleCode(c)) {
            const std::uint32_t col = ColumnOf(v, m, q);
            // A character right of the line as drawn is not shown at all.
            const char shown = static_cast<char>(c);
            if (col <= kLastColumn)
                WriteAt(*v.pc, static_cast<Col>(col), r, attr, std::string_view(&shown, 1));
        }
        ++q;
    }
}
