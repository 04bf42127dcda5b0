#include <algorithm>
#include <array>

#include "host/term/presenter_ops.h"

namespace {

bool ValidOp(const Presenter& p, const ScrollOp& op)
{
    return op.top >= 1 && op.top <= op.bottom && op.bottom <= p.rows &&
           op.bottom <= p.term.rows;
}

// The value a row takes in the shadow after the terminal blanked it: known
// only where erasing paints the current rendition as a written blank would.
std::uint32_t ErasedCell(const Presenter& p)
{
    if (p.term.bce && p.rendition_known && p.cur_attr >= 0 && EraseMatches(p.rendition))
        return ShadowCell(' ', static_cast<Attr>(p.cur_attr));
    return Presenter::kUnknown;
}

// Moves the shadow rows top..bottom by count rows, up or down, blanking
// the rows that come in.
void ScrollShadow(Presenter& p, int top, int bottom, int count, bool down)
{
    auto row_begin = [&p](int row) { return p.shadow.begin() + static_cast<long>(ShadowIndex(1, row)); };
    const long shift = static_cast<long>(count) * Presenter::kCols;
    if (down)
        std::copy_backward(row_begin(top), row_begin(bottom + 1) - shift, row_begin(bottom + 1));
    else
        std::copy(row_begin(top) + shift, row_begin(bottom + 1), row_begin(top));
    const int blank_top = down ? top : bottom - count + 1;
    std::fill(row_begin(blank_top), row_begin(blank_top + count), ErasedCell(p));
}

// Sends count scrolls of rows top..bottom: SU/SD where the terminal has
// them, else line feed at the bottom margin or reverse index at the top.
void SendScroll(Presenter& p, int top, int bottom, int count, bool down)
{
    SetRegion(p, top, bottom);
    if (p.term.scroll_n) {
        p.out += "\x1b[";
        if (count != 1)
            p.out.AppendNumber(count);
        p.out += down ? 'T' : 'S';
        return;
    }
    const int col = p.cur_col != 0 ? p.cur_col : 1;
    MoveCursorTo(p, col, down ? top : bottom);
    for (int i = 0; i < count; ++i)
        p.out += down ? "\x1bM" : "\n";
}

}  // namespace

std::uint32_t IncomingCell(const Presenter& p, const Pc& pc, Attr incoming)
{
    return ErasePaints(p, pc, incoming) ? ShadowCell(' ', incoming) : ErasedCell(p);
}

void ScrollRows(Presenter& p, const Pc& pc, int top, int bottom, int count, bool down,
                Attr incoming)
{
    // With background colour erase the rows that come in are painted in the
    // current rendition: choose the one their cells have in the end, so that
    // their blanks need not be sent again.
    if (ErasePaints(p, pc, incoming))
        SetAttr(p, incoming, pc.bios.blink);
    SendScroll(p, top, bottom, count, down);
    ScrollShadow(p, top, bottom, count, down);
}

std::size_t ScrollCost(const Presenter& p, const Pc& pc, int top, int bottom, int count,
                       Attr incoming)
{
    ByteBuffer<64> sgr;
    if (ErasePaints(p, pc, incoming) && !(p.rendition_known && p.cur_attr == incoming))
        AppendSgr(sgr, p.rendition_known ? &p.rendition : nullptr,
                  RenditionOf(incoming, p.term.color_mode, pc.bios.blink));
    std::size_t cost = sgr.Size();
    if (top != p.region_top || bottom != p.region_bottom)
        cost += top == 1 && bottom == p.term.rows ? 3 : 8;
    constexpr std::size_t kAbsoluteMove = 6;  // after DECSTBM the cursor place is unknown
    if (p.term.scroll_n)
        cost += count == 1 ? 3 : 3 + (count >= 100 ? 3 : count >= 10 ? 2 : 1);
    else
        cost += kAbsoluteMove + static_cast<std::size_t>(count) * 2;
    return cost;
}

void PresentScrolls(Presenter& p, Pc& pc)
{
    const int n = std::min(pc.scroll_count, static_cast<int>(pc.scrolls.size()));
    pc.scroll_count = 0;
    // Without the full list of scrolls the kept ones are not worth sending:
    // the cell diff alone brings the terminal up to date.
    if (pc.scrolls_lost || !p.valid) {
        pc.scrolls_lost = false;
        return;
    }
    for (int i = 0; i < n;) {
        const ScrollOp& op = pc.scrolls[static_cast<std::size_t>(i)];
        if (!ValidOp(p, op)) {
            p.valid = false;
            return;
        }
        int count = 1;
        while (i + count < n) {
            const ScrollOp& next = pc.scrolls[static_cast<std::size_t>(i + count)];
            if (next.top != op.top || next.bottom != op.bottom || next.down != op.down)
                break;
            ++count;
        }
        i += count;
        const int span = op.bottom - op.top + 1;
        if (span < 2)
            continue;  // a one-row window only blanks its row: the diff draws it
        count = std::min(count, span);
        const int incoming_row = op.down ? op.top : op.bottom;
        ScrollRows(p, pc, op.top, op.bottom, count, op.down,
                   CommonAttr(pc, incoming_row, incoming_row));
    }
}
