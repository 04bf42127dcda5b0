#include "pc/window.h"

#include <algorithm>

#include "pc/pc.h"

void FollowWindowHeight(Pc& pc, ResizeHandler handler, void* context)
{
    pc.window.on_resize = handler;
    pc.window.resize_context = context;
}

bool FollowsWindowHeight(const Pc& pc) { return pc.window.on_resize != nullptr; }

void ChangeScreenHeight(Pc& pc, Row rows)
{
    const Row old_rows = pc.rows;
    if (rows == old_rows || rows < 1)
        return;
    pc.rows = rows;
    ConsoleState& c = pc.console;
    // A window that reached the old bottom row reaches the new one.
    if (c.win_bottom == old_rows || c.win_bottom > rows)
        c.win_bottom = rows;
    c.win_top = std::min(c.win_top, c.win_bottom);
    // A cursor on the bottom row, in a field there, stays on the bottom row.
    if (c.cursor_row == old_rows || c.cursor_row > rows)
        c.cursor_row = rows;
    pc.scroll_count = 0;
    pc.scrolls_lost = false;
    pc.dirty = true;
    if (pc.window.on_resize != nullptr)
        pc.window.on_resize(pc, old_rows, pc.window.resize_context);
}

void SetWindowTitle(Pc& pc, std::string_view title)
{
    pc.window.title.Assign(title);
    pc.window.title_changed = true;
}
