#include "screen/term/presenter_ops.h"

namespace {

std::string Csi(int n, char final_byte)
{
    return "\x1b[" + (n == 1 ? std::string() : std::to_string(n)) + final_byte;
}

// Whether line feeds from the cursor row down to row only move the cursor:
// none of them starts on the scroll region's bottom margin or the last row.
bool LineFeedsMove(const Presenter& p, int row)
{
    if (p.region_bottom == 0 || row > p.term.rows)
        return false;
    return p.cur_row > p.region_bottom || row <= p.region_bottom;
}

// The cheapest bytes that take the cursor from where it is to (col, row).
std::string CheapestMove(const Presenter& p, int col, int row)
{
    std::string best = "\x1b[" + std::to_string(row);
    if (col != 1)
        best += ';' + std::to_string(col);
    best += 'H';
    if (row == 1 && col == 1)
        best = "\x1b[H";
    if (p.cur_col == 0 || p.cur_row == 0)
        return best;
    if (col == p.cur_col && row == p.cur_row)
        return {};
    auto consider = [&best](std::string candidate) {
        if (candidate.size() < best.size())
            best = std::move(candidate);
    };
    if (row == p.cur_row) {
        if (col == 1)
            consider("\r");
        if (col > p.cur_col)
            consider(Csi(col - p.cur_col, 'C'));
        if (col + 1 == p.cur_col)
            consider("\b");
        if (col < p.cur_col)
            consider(Csi(p.cur_col - col, 'D'));
        consider(Csi(col, 'G'));
    } else if (row > p.cur_row && row - p.cur_row < static_cast<int>(best.size()) &&
               (col == p.cur_col || col == 1) && LineFeedsMove(p, row)) {
        if (col == p.cur_col)
            consider(Csi(row, 'd'));
        consider((col == p.cur_col ? "" : "\r") + std::string(static_cast<std::size_t>(row - p.cur_row), '\n'));
    } else if (col == p.cur_col) {
        consider(Csi(row, 'd'));
    }
    return best;
}

}  // namespace

std::size_t MoveCost(const Presenter& p, int col, int row)
{
    return CheapestMove(p, col, row).size();
}

void MoveCursorTo(Presenter& p, int col, int row)
{
    p.out += CheapestMove(p, col, row);
    p.cur_col = col;
    p.cur_row = row;
}

void SetAttr(Presenter& p, Attr attr, bool blink)
{
    if (p.rendition_known && p.cur_attr == attr)
        return;
    const Rendition r = RenditionOf(attr, p.term.color_mode, blink);
    AppendSgr(p.out, p.rendition_known ? &p.rendition : nullptr, r);
    p.rendition = r;
    p.rendition_known = true;
    p.cur_attr = attr;
}

void PutGlyph(Presenter& p, std::uint8_t ch)
{
    AppendTerminalGlyph(p.out, p.term.glyphs, p.acs_state, ch);
    // Past the terminal's last column the cursor waits to wrap: its place
    // differs between terminals, so the next move goes by absolute position.
    if (p.cur_col != 0 && p.cur_col < p.term.cols)
        ++p.cur_col;
    else
        p.cur_col = 0;
}

void SetRegion(Presenter& p, int top, int bottom)
{
    if (top == p.region_top && bottom == p.region_bottom)
        return;
    if (top == 1 && bottom == p.term.rows)
        p.out += "\x1b[r";
    else
        p.out += "\x1b[" + std::to_string(top) + ';' + std::to_string(bottom) + 'r';
    p.region_top = top;
    p.region_bottom = bottom;
    // DECSTBM homes the cursor, but not every terminal agrees where home is.
    p.cur_col = p.cur_row = 0;
}
