#pragma once

// The console: a window, a cursor and the current attribute ConsoleAttr.
// Coordinates are 1-based and relative to the window unless said otherwise.

#include <cstdint>
#include <string_view>

#include "pc/pc.h"

// Sets the window in screen coordinates and puts the cursor at its top-left cell.
void SetTextWindow(Pc& pc, Col x1, Row y1, Col x2, Row y2);
void ClearWindow(Pc& pc);
void InsertWindowLine(Pc& pc);
void DeleteWindowLine(Pc& pc);
// BIOS mode 3 (mode 7 stays on a monochrome adapter): clears the screen,
// resets the window, the cursor and ConsoleAttr.
void SetTextMode(Pc& pc, std::uint8_t mode);
void SetForeground(Pc& pc, std::uint8_t c);
void SetBackground(Pc& pc, std::uint8_t c);
Attr& ConsoleAttr(Pc& pc);
Row ScreenHeight(const Pc& pc);

// The console output stream: writes at the cursor in ConsoleAttr, wraps at the
// window's right edge, scrolls below its last row; 7 rings the bell, CR and LF
// move the cursor.
void ConsoleOut(Pc& pc, std::string_view text);
void ConsoleOutLine(Pc& pc, std::string_view text = {});  // text, then CR LF
void ConsoleOutInt(Pc& pc, std::int32_t value, int width = 0);
