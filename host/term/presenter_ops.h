#pragma once

// The presenter's building blocks: each appends the cheapest bytes for one
// terminal operation to p.out and keeps p's idea of the terminal state.

#include <array>

#include "host/term/presenter.h"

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
// The first column from col on where the grid's row differs from the
// terminal's, or LastCol + 1.
int NextChangedCol(const Presenter& p, const Pc& pc, int row, int col);
// An erase sequence (ECH) pays off from this many blanks on.
constexpr int kMinEraseRun = 5;

// Whether an erase on this terminal paints blanks in attr as written ones.
bool ErasePaints(const Presenter& p, const Pc& pc, Attr attr);
// Whether erasing run cells from col is erasing to the end of the line (EL).
bool ErasesToLineEnd(const Presenter& p, int col, int run);
// The run of blanks from (col, row) that an erase sequence sends more
// cheaply than the blanks themselves, or 0.
int ErasableRun(const Presenter& p, const Pc& pc, int col, int row);
// The attribute most cells of rows first..last have in the grid; of the rows
// with a non-zero entry in only, when it is given.
Attr CommonAttr(const Pc& pc, int first, int last,
                const std::array<int, Presenter::kMaxRows + 1>* only = nullptr);
// Sends the pending console scrolls and applies them to the shadow.
void PresentScrolls(Presenter& p, Pc& pc);
// Scrolls rows top..bottom of the terminal and the shadow by count rows, up
// or down; the rows that come in are erased in incoming where erasing can
// paint it, so that its blanks need not be sent.
void ScrollRows(Presenter& p, const Pc& pc, int top, int bottom, int count, bool down,
                Attr incoming);
// Bytes ScrollRows would send, the attribute change for incoming included.
std::size_t ScrollCost(const Presenter& p, const Pc& pc, int top, int bottom, int count,
                       Attr incoming);
// The shadow value of the rows that scroll in after a scroll that set incoming:
// kUnknown where the terminal cannot be trusted to paint it.
std::uint32_t IncomingCell(const Presenter& p, const Pc& pc, Attr incoming);
// A scroll of rows top..bottom by count, up (rows move towards the top) or
// down, the rows coming in erased in incoming; count 0: none.
struct ScrollPlan {
    int top = 0, bottom = 0, count = 0;
    bool down = false;
    Attr incoming = 0;
    int gain = 0;  // bytes saved, estimated
};
// Marks the rows that differ from the terminal.
using ChangedRows = std::array<bool, Presenter::kMaxRows + 1>;
// The scroll that brings the terminal closest to the grid for the fewest
// bytes, if any: of rows whose content moved, or one that blanks a block of
// rows that changes nearly everywhere.
ScrollPlan PlanMovedRows(const Presenter& p, const Pc& pc, const ChangedRows& changed);

inline std::uint8_t VideoChar(const Pc& pc, int col, int row)
{
    return pc.video[static_cast<std::size_t>((row - 1) * 160 + (col - 1) * 2)];
}

inline Attr VideoAttr(const Pc& pc, int col, int row)
{
    return pc.video[static_cast<std::size_t>((row - 1) * 160 + (col - 1) * 2 + 1)];
}

inline std::uint32_t VideoCell(const Pc& pc, int col, int row)
{
    return ShadowCell(VideoChar(pc, col, row), VideoAttr(pc, col, row));
}

// The part of the grid the terminal can show: all of it unless the terminal
// was made smaller while the program runs.
inline int LastCol(const Presenter& p)
{
    return p.term.cols < Presenter::kCols ? p.term.cols : Presenter::kCols;
}
inline int LastRow(const Presenter& p) { return p.term.rows < p.rows ? p.term.rows : p.rows; }

// The shadow cell index of (col, row).
inline std::size_t ShadowIndex(int col, int row)
{
    return static_cast<std::size_t>((row - 1) * Presenter::kCols + (col - 1));
}
