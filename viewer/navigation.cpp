/*
 * Moves the text rows, 2 to ScreenRows - 1, by a line or a page. Each move sets BottomLine and
 * DrawPos, the start of the first line to draw. A line move then scrolls the text rows and draws
 * one line, while a page move leaves the drawing to RedrawPage.
 */
#include "pc/console.h"
#include "pc/toolkit.h"
#include "viewer/viewer.h"

// The moves compute in unsigned 16-bit arithmetic, as the viewer always has;
// each condition keeps its subtractions from going below 0.

namespace {

// LineStart[n], kept inside the table.
TextPos LineStartAt(const Viewer& v, LineNo n)
{
    return v.index.LineStart[n <= kLineStartEntries ? n : kLineStartEntries];
}

LineNo U16(int value) { return static_cast<LineNo>(value); }

}  // namespace

void ScrollText(Viewer& v, bool down)
{
    Pc& pc = *v.pc;
    const Row last_text_row = static_cast<Row>(v.ScreenRows - 1);
    SetTextWindow(pc, 1, 2, 80, last_text_row);
    MoveCursor(pc, 1, 1);
    if (down)
        InsertWindowLine(pc);
    else
        DeleteWindowLine(pc);
    SetTextWindow(pc, 1, 1, 80, v.ScreenRows);
}

void LineDown(Viewer& v)
{
    if (!(v.BottomLine < v.index.LineCount))
        return;
    ScrollText(v, false);
    v.DrawPos = LineStartAt(v, U16(v.BottomLine + 1));
    DrawLine(v, static_cast<Row>(v.ScreenRows - 1), false);
}

void LineUp(Viewer& v)
{
    const int h = v.ScreenRows;
    if (!(v.BottomLine > U16(h - 2)))
        return;
    ScrollText(v, true);
    v.DrawPos = LineStartAt(v, U16(v.BottomLine - (h - 2)));
    v.BottomLine = U16(v.BottomLine - 2);
    DrawLine(v, 2, true);
}

void PageDown(Viewer& v)
{
    const int h = v.ScreenRows;
    const LineNo count = v.index.LineCount;
    if (!(v.BottomLine < count))
        return;
    if (U16(v.BottomLine + h - 3) > count) {
        v.BottomLine = U16(count - (h - 2));
        v.DrawPos = LineStartAt(v, U16(v.BottomLine + 1));
    } else {
        v.DrawPos = LineStartAt(v, v.BottomLine);
        v.BottomLine = U16(v.BottomLine - 1);
    }
    RedrawPage(v);
}

void PageUp(Viewer& v)
{
    const int h = v.ScreenRows;
    if (v.BottomLine > U16(2 * h - 5)) {
        v.BottomLine = U16(v.BottomLine - (2 * h - 5));
        v.DrawPos = LineStartAt(v, U16(v.BottomLine + 1));
    } else {
        v.BottomLine = 0;
        v.DrawPos = LineStartAt(v, 1);
    }
    RedrawPage(v);
}

void FirstPage(Viewer& v)
{
    v.DrawPos = LineStartAt(v, 1);
    v.BottomLine = 0;
    RedrawPage(v);
}

void LastPage(Viewer& v)
{
    const int h = v.ScreenRows;
    const LineNo count = v.index.LineCount;
    if (!(count > U16(h - 2)))
        return;
    v.BottomLine = U16(count - (h - 2));
    v.DrawPos = LineStartAt(v, U16(v.BottomLine + 1));
    RedrawPage(v);
}
