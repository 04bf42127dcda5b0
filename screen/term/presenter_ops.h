#pragma once

// The presenter's building blocks: each appends the cheapest bytes for one
// terminal operation to p.out and keeps p's idea of the terminal state.

#include "screen/term/presenter.h"

// Moves the terminal cursor to (col, row), 1-based.
void MoveCursorTo(Presenter& p, int col, int row);
// Length in bytes of the cheapest sequence that MoveCursorTo would send.
std::size_t MoveCost(const Presenter& p, int col, int row);
// Sets the rendition of attr, for a grid whose bit 7 blinks when blink is true.
void SetAttr(Presenter& p, Attr attr, bool blink);
// Writes the glyph of ch at the cursor and advances it.
void PutGlyph(Presenter& p, std::uint8_t ch);
// Sets the scroll region to rows top..bottom (the whole terminal when they span it).
void SetRegion(Presenter& p, int top, int bottom);
// Sends the pending console scrolls and applies them to the shadow.
void PresentScrolls(Presenter& p, Pc& pc);

// The shadow cell index of (col, row).
inline std::size_t ShadowIndex(int col, int row)
{
    return static_cast<std::size_t>((row - 1) * Presenter::kCols + (col - 1));
}
