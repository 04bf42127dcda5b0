#include <array>

#include "pc/console.h"
#include "pc/toolkit.h"
#include "pc/window.h"
#include "viewer/viewer.h"

namespace {

constexpr Col kColumns = 80;

// One screen row's cells, kept while the rows are drawn again.
struct SavedRow {
    std::array<char, kColumns> chars{};
    std::array<Attr, kColumns> attrs{};
};

SavedRow SaveRow(const Pc& pc, Row row)
{
    SavedRow saved;
    for (Col col = 1; col <= kColumns; ++col) {
        saved.chars[col - 1u] = static_cast<char>(CharAt(pc, col, row));
        saved.attrs[col - 1u] = AttrAt(pc, col, row);
    }
    return saved;
}

void RestoreRow(Pc& pc, const SavedRow& saved, Row row)
{
    for (Col col = 1; col <= kColumns; ++col)
        WriteAt(pc, col, row, saved.attrs[col - 1u], std::string_view(&saved.chars[col - 1u], 1));
}

// The same page at another height: the rows it keeps stay as they are, a
// match's highlight included, and a taller window gets the lines below.
void KeepPage(Viewer& v, Row old_rows)
{
    const int new_rows = v.ScreenRows;
    if (new_rows < old_rows) {
        v.BottomLine = static_cast<LineNo>(v.BottomLine - (old_rows - new_rows));
        return;
    }
    const LineNo next = static_cast<LineNo>(v.BottomLine + 1);
    v.DrawPos = v.index.LineStart[next <= kLineStartEntries ? next : kLineStartEntries];
    for (int row = old_rows; row <= new_rows - 1; ++row)
        DrawLine(v, static_cast<Row>(row), false);
}

// The viewer drawn again at the window's new height, in the state it was:
// the page, the bottom row and an open help panel.
void RedrawAtNewHeight(Pc& pc, Row old_rows, void* context)
{
    Viewer& v = *static_cast<Viewer*>(context);
    const SavedRow bottom = SaveRow(pc, old_rows);
    const Attr attr = ConsoleAttr(pc);
    const LineNo shown = v.BottomLine;
    const LineNo old_top = static_cast<LineNo>(v.BottomLine - (old_rows - 2) + 1);
    const LineNo top = TopLineAfterResize(v, old_rows, pc.rows);
    v.ScreenRows = pc.rows;
    if (top == old_top)
        KeepPage(v, old_rows);
    else
        ShowPageFrom(v, top);
    if (v.at_rest || v.help_open) {
        DrawStatusBar(v);
        DrawPosition(v);
    } else {
        // The program goes on where it waited, with the attribute it had.
        RestoreRow(pc, bottom, pc.rows);
        ConsoleAttr(pc) = attr;
        RedrawPositionUnderPrompt(v, shown);
    }
    if (v.help_open)
        DrawHelpPanel(v);
}

// The document's title: the header line after its flag character.
ShortString DocumentTitle(const Viewer& v)
{
    ShortString title;
    for (std::uint32_t p = 2; p + 2 <= v.index.FirstTextPos && title.Size() < 255; ++p)
        title.Append(static_cast<char>(TextAt(v, p)));
    return title;
}

}  // namespace

LineNo TopLineAfterResize(const Viewer& v, Row old_rows, Row new_rows)
{
    const int old_span = old_rows - 2, new_span = new_rows - 2;
    const int count = v.index.LineCount;
    int top = v.BottomLine - old_span + 1;
    if (top < 1)
        top = 1;
    if (new_rows > old_rows && top > 1 && top + new_span - 1 > count)
        top = count > new_span ? count - new_span + 1 : 1;
    return static_cast<LineNo>(top);
}

void FollowWindow(Viewer& v)
{
    FollowWindowHeight(*v.pc, RedrawAtNewHeight, &v);
    SetWindowTitle(*v.pc, DocumentTitle(v).View());
}
