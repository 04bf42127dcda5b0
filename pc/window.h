#pragma once

// The window the emulated screen is shown in, where a program takes part in
// it: the window's title, and a height that follows the window while the
// program runs.

#include <string_view>

#include "pc/types.h"

struct Pc;

// Draws the program's screen again after H changed from old_rows to pc.rows.
using ResizeHandler = void (*)(Pc& pc, Row old_rows, void* context);

struct WindowState {
    ResizeHandler on_resize = nullptr;
    void* resize_context = nullptr;
    ShortString title;  // code page 437, as the program gave it
    bool title_changed = false;
};

// A program that can draw itself at any height of 24 to 255 rows asks here
// for H to follow its window; without it H stays as it was at start-up.
void FollowWindowHeight(Pc& pc, ResizeHandler handler, void* context);
bool FollowsWindowHeight(const Pc& pc);
// The host's report of a window now rows high: H becomes rows, the console
// window keeps to the screen, and the program draws itself again.
void ChangeScreenHeight(Pc& pc, Row rows);

// The window's title while the program runs; empty leaves it as it is.
void SetWindowTitle(Pc& pc, std::string_view title);
