#include <algorithm>
#include <array>

#include "pc/console.h"
#include "pc/toolkit.h"
#include "viewer/viewer.h"

namespace {

constexpr int kColumns = 80;
constexpr int kTitleColumns = 79;  // column 80 of the title row stays blank


// Collects one row's cells from column 1 on and writes each run of one
// attribute with a single WriteAt.
struct RowWriter {
    Pc& pc;
    Row row;
    std::array<char, kColumns> chars{};
    int start = 1;  // column of chars[0]
    int used = 0;
    Attr attr = 0;

    void Put(Attr a, char c)
    {
        if (used > 0 && a != attr)
            Flush();
        attr = a;
        chars[static_cast<std::size_t>(used++)] = c;
    }
    void Blanks(Attr a, int count)
    {
        for (int i = 0; i < count; ++i)
            Put(a, ' ');
    }
    void Flush()
    {
        if (used == 0)
            return;
        WriteAt(pc, static_cast<Col>(start), row, attr,
                std::string_view(chars.data(), static_cast<std::size_t>(used)));
        start += used;
        used = 0;
    }
};

// Draws the text of the line at DrawPos from column 1, leaving DrawPos on the
// byte that stopped it; returns the next free column.
int DrawLineText(Viewer& v, RowWriter& out, Attr& attr)
{
    const TextPos last = v.index.LastTextPos;
    int column = 1;
    while (column <= kColumns && v.DrawPos <= last && TextAt(v, v.DrawPos) != kCr) {
        const std::uint8_t c = TextAt(v, v.DrawPos);
        ++v.DrawPos;
        if (c == kTab) {
            out.Blanks(attr, std::min(kTabColumns, kColumns + 1 - column));
            column += kTabColumns;
        } else if (c == kMarker) {
            while (v.DrawPos <= last && IsDigitByte(TextAt(v, v.DrawPos)))
                ++v.DrawPos;
        } else if (IsStyleCode(c)) {
            attr = (c == 3 || c == 6 || c == 16) ? v.colors.HighlightAttr : v.colors.BodyAttr;
        } else {
            out.Put(attr, static_cast<char>(c));
            ++column;
        }
    }
    return column;
}

// Moves DrawPos past the rest of the line, hidden when it was cut at column
// 80, and past its CR.
void SkipToNextLine(Viewer& v)
{
    const TextPos last = v.index.LastTextPos;
    while (v.DrawPos <= last && TextAt(v, v.DrawPos) != kCr)
        ++v.DrawPos;
    if (v.DrawPos <= last)
        ++v.DrawPos;
}

}  // namespace

// Row 1: the header line's title in BarAttr, tabs expanded and every other
// byte shown as its glyph, cut before column 80; a blank bar without a header.
void DrawTitleRow(Viewer& v)
{
    std::array<char, kColumns> cells;
    cells.fill(' ');
    int column = 1;
    for (std::uint32_t p = 2; p + 2 <= v.index.FirstTextPos; ++p) {
        const std::uint8_t c = TextAt(v, p);
        if (c == kTab) {
            column += kTabColumns;
            continue;
        }
        if (column <= kTitleColumns)
            cells[static_cast<std::size_t>(column - 1)] = static_cast<char>(c);
        ++column;
    }
    WriteAt(*v.pc, 1, 1, v.colors.BarAttr, std::string_view(cells.data(), cells.size()));
}

void DrawLine(Viewer& v, Row row, bool fromUp)
{
    Attr& attr = ConsoleAttr(*v.pc);
    if (row == 2)
        attr = v.colors.BodyAttr;
    RowWriter out{*v.pc, row};
    const bool past_end = static_cast<LineNo>(v.BottomLine + 1) > v.index.LineCount;
    // The line-up move has lowered BottomLine by two before it calls, so the
    // past-the-end test would not describe the line it draws.
    if (past_end && !fromUp) {
        out.Blanks(attr, kColumns);
    } else {
        const int column = DrawLineText(v, out, attr);
        out.Blanks(attr, kColumns + 1 - std::min(column, kColumns + 1));
        SkipToNextLine(v);
    }
    out.Flush();
    v.BottomLine = static_cast<LineNo>(v.BottomLine + 1);
}

void RedrawPage(Viewer& v)
{
    for (int row = 2; row <= v.ScreenRows - 1; ++row)
        DrawLine(v, static_cast<Row>(row), false);
}

void ShowPageFrom(Viewer& v, LineNo t)
{
    v.DrawPos = v.index.LineStart[t <= kLineStartEntries ? t : kLineStartEntries];
    v.BottomLine = static_cast<LineNo>(t - 1);
    RedrawPage(v);
}
