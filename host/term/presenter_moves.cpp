#include "host/term/presenter_ops.h"

namespace {

// The ways of moving the cursor the presenter uses.
enum class MoveKind : std::uint8_t {
    kNone,
    kCup,        // CSI row ; col H
    kReturn,     // CR
    kForward,    // CSI n C
    kBackspace,  // n BS
    kBack,       // CSI n D
    kColumn,     // CSI n G
    kRowAbs,     // CSI n d
    kLineFeeds,  // n LF, after a CR where the column is 1
};

struct Move {
    MoveKind kind = MoveKind::kNone;
    int n = 0;     // the parameter, or the number of line feeds
    int cost = 0;  // bytes
};

int Digits(int n)
{
    int digits = 1;
    for (; n >= 10; n /= 10)
        ++digits;
    return digits;
}

// Bytes of CSI n final, where n = 1 is left out.
int CsiCost(int n) { return 3 + (n == 1 ? 0 : Digits(n)); }

void AppendNumber(ByteSink& out, int n)
{
    char digits[12];
    int len = 0;
    do {
        digits[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (len > 0)
        out += digits[--len];
}

void AppendCsi(ByteSink& out, int n, char final_byte)
{
    out += "\x1b[";
    if (n != 1)
        AppendNumber(out, n);
    out += final_byte;
}

// Whether line feeds from the cursor row down to row only move the cursor:
// none of them starts on the scroll region's bottom margin or the last row.
bool LineFeedsMove(const Presenter& p, int row)
{
    if (p.region_bottom == 0 || row > p.term.rows)
        return false;
    return p.cur_row > p.region_bottom || row <= p.region_bottom;
}

// The cheapest way from where the cursor is to (col, row); of equal ones
// the first considered.
Move CheapestMove(const Presenter& p, int col, int row)
{
    Move best{MoveKind::kCup, 0,
              row == 1 && col == 1 ? 3 : 3 + Digits(row) + (col != 1 ? 1 + Digits(col) : 0)};
    if (p.cur_col == 0 || p.cur_row == 0)
        return best;
    if (col == p.cur_col && row == p.cur_row)
        return {};
    auto consider = [&best](MoveKind kind, int n, int cost) {
        if (cost < best.cost)
            best = Move{kind, n, cost};
    };
    if (row == p.cur_row) {
        if (col == 1)
            consider(MoveKind::kReturn, 0, 1);
        if (col > p.cur_col)
            consider(MoveKind::kForward, col - p.cur_col, CsiCost(col - p.cur_col));
        if (col < p.cur_col)
            consider(MoveKind::kBackspace, p.cur_col - col, p.cur_col - col);
        if (col < p.cur_col)
            consider(MoveKind::kBack, p.cur_col - col, CsiCost(p.cur_col - col));
        consider(MoveKind::kColumn, col, CsiCost(col));
    } else if (row > p.cur_row && row - p.cur_row < best.cost &&
               (col == p.cur_col || col == 1) && LineFeedsMove(p, row)) {
        if (col == p.cur_col)
            consider(MoveKind::kRowAbs, row, CsiCost(row));
        const int feeds = row - p.cur_row;
        consider(MoveKind::kLineFeeds, feeds, feeds + (col == p.cur_col ? 0 : 1));
    } else if (col == p.cur_col) {
        consider(MoveKind::kRowAbs, row, CsiCost(row));
    }
    return best;
}

void AppendMove(ByteSink& out, const Move& m, int col, int row)
{
    switch (m.kind) {
    case MoveKind::kNone: break;
    case MoveKind::kCup:
        out += "\x1b[";
        if (row != 1 || col != 1)
            AppendNumber(out, row);
        if (col != 1) {
            out += ';';
            AppendNumber(out, col);
        }
        out += 'H';
        break;
    case MoveKind::kReturn: out += '\r'; break;
    case MoveKind::kForward: AppendCsi(out, m.n, 'C'); break;
    case MoveKind::kBackspace: out.Append(static_cast<std::size_t>(m.n), '\b'); break;
    case MoveKind::kBack: AppendCsi(out, m.n, 'D'); break;
    case MoveKind::kColumn: AppendCsi(out, m.n, 'G'); break;
    case MoveKind::kRowAbs: AppendCsi(out, m.n, 'd'); break;
    case MoveKind::kLineFeeds:
        if (col == 1 && m.cost > m.n)
            out += '\r';
        out.Append(static_cast<std::size_t>(m.n), '\n');
        break;
    }
}

}  // namespace

std::size_t MoveCost(const Presenter& p, int col, int row)
{
    return static_cast<std::size_t>(CheapestMove(p, col, row).cost);
}

void MoveCursorTo(Presenter& p, int col, int row)
{
    AppendMove(p.out, CheapestMove(p, col, row), col, row);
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
    p.out += "\x1b[";
    if (top != 1 || bottom != p.term.rows) {
        AppendNumber(p.out, top);
        p.out += ';';
        AppendNumber(p.out, bottom);
    }
    p.out += 'r';
    p.region_top = top;
    p.region_bottom = bottom;
    // DECSTBM homes the cursor, but not every terminal agrees where home is.
    p.cur_col = p.cur_row = 0;
}
