/*
 * Draws console text into the emulated text-mode video memory as character and attribute byte
 * pairs, inside a window whose bounds hold the cursor. Output goes through PutChar, which wraps at
 * the right edge and calls LineFeed; on the bottom row that scrolls the window by copying rows.
 * Each change sets pc.dirty, and each scroll is queued in pc.scrolls for the presenter, or flagged
 * as lost.
 */
#include "pc/console.h"

#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/toolkit.h"

void SetTextWindow(Pc& pc, Col x1, Row y1, Col x2, Row y2)
{
    // Rejects, without any change, a window that is empty, reversed, wider than 80 columns or
    // lower than pc.rows.
    if (!(1 <= x1 && x1 <= x2 && x2 <= 80 && 1 <= y1 && y1 <= y2 && y2 <= pc.rows))
        return;
    ConsoleState& c = pc.console;
    c.win_left = x1;
    c.win_top = y1;
    c.win_right = x2;
    c.win_bottom = y2;
    c.cursor_col = x1;
    c.cursor_row = y1;
    pc.dirty = true;
}

static void BlankRow(Pc& pc, Row row)
{
    pc.dirty = true;
    const ConsoleState& c = pc.console;
    for (int col = c.win_left; col <= c.win_right; ++col) {
        std::uint16_t off = CellOffset(static_cast<Col>(col), row);
        pc.video[off] = ' ';
        pc.video[static_cast<std::uint16_t>(off + 1)] = c.attr;
    }
}

static void CopyRow(Pc& pc, Row from, Row to)
{
    pc.dirty = true;
    const ConsoleState& c = pc.console;
    for (int col = c.win_left; col <= c.win_right; ++col) {
        std::uint16_t src = CellOffset(static_cast<Col>(col), from);
        std::uint16_t dst = CellOffset(static_cast<Col>(col), to);
        pc.video[dst] = pc.video[src];
        pc.video[static_cast<std::uint16_t>(dst + 1)] = pc.video[static_cast<std::uint16_t>(src + 1)];
    }
}

// Notes a scroll of window rows top..bottom for the presenter. Only scrolls
// of full-width windows can be sent as a terminal scroll.
static void RecordScroll(Pc& pc, Row top, Row bottom, bool down)
{
    const ConsoleState& c = pc.console;
    // A partial-width window or a one-row region cannot become a terminal scroll, so the presenter
    // is only told that scrolls were lost.
    if (c.win_left != 1 || c.win_right != 80 || top == bottom) {
        pc.scrolls_lost = true;
        return;
    }
    // The queue is full; later scrolls are flagged rather than overwriting queued ones.
    if (pc.scroll_count == static_cast<int>(pc.scrolls.size())) {
        pc.scrolls_lost = true;
        return;
    }
    pc.scrolls[pc.scroll_count++] = ScrollOp{top, bottom, down};
}

// Moves rows top..bottom of the window one row down (top becomes blank) or up.
static void ScrollRegion(Pc& pc, Row top, Row bottom, bool down)
{
    EnsureActive(pc);
    if (down) {
        // Copies run bottom up so each source row is read before it is overwritten; top 3, bottom
        // 5 copies row 4 to 5, then 3 to 4, then blanks 3.
        for (int r = bottom; r > top; --r)
            CopyRow(pc, static_cast<Row>(r - 1), static_cast<Row>(r));
        BlankRow(pc, top);
    } else {
        for (int r = top; r < bottom; ++r)
            CopyRow(pc, static_cast<Row>(r + 1), static_cast<Row>(r));
        BlankRow(pc, bottom);
    }
    RecordScroll(pc, top, bottom, down);
}

void ClearWindow(Pc& pc)
{
    EnsureActive(pc);
    ConsoleState& c = pc.console;
    for (int r = c.win_top; r <= c.win_bottom; ++r)
        BlankRow(pc, static_cast<Row>(r));
    c.cursor_col = c.win_left;
    c.cursor_row = c.win_top;
}

void InsertWindowLine(Pc& pc)
{
    ScrollRegion(pc, pc.console.cursor_row, pc.console.win_bottom, true);
}

void DeleteWindowLine(Pc& pc)
{
    ScrollRegion(pc, pc.console.cursor_row, pc.console.win_bottom, false);
}

void SetTextMode(Pc& pc, std::uint8_t mode)
{
    RegisterSet r;
    // AH is 0 (set mode) and AL holds the mode.
    r.ax = mode;
    CallInterrupt(pc, 0x10, r);
    ConsoleState& c = pc.console;
    c.win_left = 1;
    c.win_top = 1;
    c.win_right = 80;
    c.win_bottom = pc.rows;
    c.cursor_col = 1;
    c.cursor_row = 1;
    c.attr = c.startup_attr;
}

void SetForeground(Pc& pc, std::uint8_t c)
{
    Attr& a = pc.console.attr;
    // Keeps background bits 4-6, clears bit 7 and sets it again only for colors above 15, with the
    // color's low nibble in bits 0-3; color 20 gives foreground 4 with bit 7 set.
    a = static_cast<Attr>((a & 0x70) | (c & 0x0F) | (c > 15 ? 0x80 : 0));
}

void SetBackground(Pc& pc, std::uint8_t c)
{
    Attr& a = pc.console.attr;
    // Keeps bits 0-3 and 7 and puts the color's low three bits in bits 4-6, so color 9 gives
    // background 1.
    a = static_cast<Attr>((a & 0x8F) | ((c & 0x07) << 4));
}

Attr& ConsoleAttr(Pc& pc)
{
    return pc.console.attr;
}

Row ScreenHeight(const Pc& pc)
{
    return pc.rows;
}

static void LineFeed(Pc& pc)
{
    ConsoleState& c = pc.console;
    if (c.cursor_row < c.win_bottom)
        ++c.cursor_row;
    else
        ScrollRegion(pc, c.win_top, c.win_bottom, false);
}

static void PutChar(Pc& pc, std::uint8_t ch)
{
    pc.dirty = true;
    ConsoleState& c = pc.console;
    switch (ch) {
    case 7:
        pc.host->Bell(pc);
        return;
    case 8:
        // Backspace only moves the cursor, without erasing, and stops at the window's left edge.
        if (c.cursor_col > c.win_left)
            --c.cursor_col;
        return;
    case 10:
        LineFeed(pc);
        return;
    case 13:
        c.cursor_col = c.win_left;
        return;
    default:
        break;
    }
    std::uint16_t off = CellOffset(c.cursor_col, c.cursor_row);
    pc.video[off] = ch;
    pc.video[static_cast<std::uint16_t>(off + 1)] = c.attr;
    // At the right edge the cursor returns to the left edge and a line feed follows, which may
    // scroll.
    if (c.cursor_col < c.win_right) {
        ++c.cursor_col;
    } else {
        c.cursor_col = c.win_left;
        LineFeed(pc);
    }
}

void ConsoleOut(Pc& pc, std::string_view text)
{
    if (!pc.active) {
        // Before the display is taken over, console lines go out as plain
        // text and leave no trace of a full-screen session.
        pc.host->WritePlain(pc, text);
        return;
    }
    for (char ch : text)
        PutChar(pc, static_cast<std::uint8_t>(ch));
}

void ConsoleOutLine(Pc& pc, std::string_view text)
{
    ConsoleOut(pc, text);
    ConsoleOut(pc, "\r\n");
}

void ConsoleOutInt(Pc& pc, std::int32_t value, int width)
{
    ConsoleOut(pc, FormatInteger(value, width).View());
}
