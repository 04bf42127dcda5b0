#include <algorithm>
#include <array>
#include <cstdint>

#include "host/term/presenter_ops.h"

// A page that moves by a few lines keeps most of its rows, only elsewhere;
// a page replaced by another leaves little worth keeping but its background.
// Both are cheaper to bring up to date after one scroll of the terminal's
// rows than cell by cell, and the estimates below choose when.

namespace {

// Rough bytes of the presenter's moves and renditions: enough to compare
// two ways of updating the same rows; the cell diff chooses the exact bytes.
constexpr int kRowStartCost = 4;    // a cursor move to another row
constexpr int kMaxGapCost = 4;      // a move over unchanged cells
constexpr int kAttrChangeCost = 8;  // one SGR sequence
// Below this many changed rows a scroll has nothing to win.
constexpr int kMinChangedRows = 3;

using RowHashes = std::array<std::uint64_t, Presenter::kMaxRows + 1>;

int GlyphCost(const Presenter& p, std::uint8_t ch)
{
    return p.term.glyphs.utf8 && (ch < 0x20 || ch >= 0x7F) ? 3 : 1;
}

// Bytes the cell diff would send to turn the terminal row holding old into
// the grid's row.
int RowCost(const Presenter& p, const Pc& pc, int row, const std::uint32_t* old)
{
    int cost = 0;
    int next = 0;  // column after the last cell sent; 0: none sent yet
    int attr = -1;
    for (int col = 1; col <= LastCol(p);) {
        if (old[col - 1] == VideoCell(pc, col, row)) {
            ++col;
            continue;
        }
        cost += next == 0 ? kRowStartCost : std::min(col - next, kMaxGapCost);
        const Attr a = VideoAttr(pc, col, row);
        if (a != attr) {
            cost += kAttrChangeCost;
            attr = a;
        }
        if (const int run = ErasableRun(p, pc, col, row)) {
            cost += ErasesToLineEnd(p, col, run) ? 3 : 5;
            col += run;
        } else {
            cost += GlyphCost(p, VideoChar(pc, col, row));
            ++col;
        }
        next = col;
    }
    return cost;
}

const std::uint32_t* ShadowRow(const Presenter& p, int row)
{
    return p.shadow.data() + ShadowIndex(1, row);
}

std::uint64_t HashCells(std::uint64_t h, std::uint32_t cell)
{
    return (h ^ cell) * 0x100000001B3ULL;
}

void HashRows(const Presenter& p, const Pc& pc, RowHashes& grid, RowHashes& shown)
{
    for (int row = 1; row <= LastRow(p); ++row) {
        std::uint64_t g = 0xCBF29CE484222325ULL, s = g;
        for (int col = 1; col <= LastCol(p); ++col) {
            g = HashCells(g, VideoCell(pc, col, row));
            s = HashCells(s, ShadowRow(p, row)[col - 1]);
        }
        grid[static_cast<std::size_t>(row)] = g;
        shown[static_cast<std::size_t>(row)] = s;
    }
}

// Whether the grid's row is the terminal's row from, cell for cell.
bool RowShownAt(const Presenter& p, const Pc& pc, int row, int from)
{
    for (int col = 1; col <= LastCol(p); ++col)
        if (ShadowRow(p, from)[col - 1] != VideoCell(pc, col, row))
            return false;
    return true;
}

// The longest block of grid rows that the terminal shows count rows away,
// as a scroll of the rows between.
ScrollPlan LongestMovedBlock(const Presenter& p, const Pc& pc, const RowHashes& grid,
                             const RowHashes& shown)
{
    ScrollPlan best;
    int best_len = 0;
    const int last = LastRow(p);
    for (int count = 1; count < last; ++count) {
        for (const bool down : {false, true}) {
            int len = 0;
            for (int row = 1; row <= last; ++row) {
                const int from = down ? row - count : row + count;
                const bool moved = from >= 1 && from <= last &&
                                   grid[static_cast<std::size_t>(row)] ==
                                       shown[static_cast<std::size_t>(from)] &&
                                   RowShownAt(p, pc, row, from);
                len = moved ? len + 1 : 0;
                if (len <= best_len)
                    continue;
                best_len = len;
                best.count = count;
                best.down = down;
                best.top = down ? row - len + 1 - count : row - len + 1;
                best.bottom = down ? row : row + count;
            }
        }
    }
    return best;
}

// Fills in the gain of scrolling plan's rows, the rows that come in being
// drawn on blanks; before holds each row's cost without a scroll.
void EstimateScroll(const Presenter& p, const Pc& pc, ScrollPlan& plan,
                    const std::array<int, Presenter::kMaxRows + 1>& before)
{
    const int first_in = plan.down ? plan.top : std::max(plan.top, plan.bottom - plan.count + 1);
    const int last_in = plan.down ? std::min(plan.bottom, plan.top + plan.count - 1) : plan.bottom;
    plan.incoming = CommonAttr(pc, first_in, last_in);
    std::array<std::uint32_t, Presenter::kCols> blank;
    blank.fill(IncomingCell(p, pc, plan.incoming));
    int saved = 0;
    for (int row = plan.top; row <= plan.bottom; ++row) {
        saved += before[static_cast<std::size_t>(row)];
        if (row >= first_in && row <= last_in)
            saved -= RowCost(p, pc, row, blank.data());
    }
    plan.gain = saved - static_cast<int>(ScrollCost(p, pc, plan.top, plan.bottom, plan.count,
                                                    plan.incoming));
}

// The block of rows best blanked in one go (a scroll by its whole height)
// and drawn afresh: the block where that saves most.
ScrollPlan BestBlankedBlock(const Presenter& p, const Pc& pc,
                            const std::array<int, Presenter::kMaxRows + 1>& before)
{
    ScrollPlan best;
    const int last = LastRow(p);
    const Attr attr = CommonAttr(pc, 1, last, &before);
    if (!ErasePaints(p, pc, attr))
        return best;
    std::array<std::uint32_t, Presenter::kCols> blank;
    blank.fill(ShadowCell(' ', attr));
    // The largest sum of per-row savings over a run of rows.
    int sum = 0, start = 1;
    for (int row = 1; row <= last; ++row) {
        const int saving =
            before[static_cast<std::size_t>(row)] - RowCost(p, pc, row, blank.data());
        if (sum <= 0) {
            sum = 0;
            start = row;
        }
        sum += saving;
        if (row > start && sum > best.gain) {
            best.gain = sum;
            best.top = start;
            best.bottom = row;
        }
    }
    if (best.gain == 0)
        return best;
    best.count = best.bottom - best.top + 1;
    best.incoming = attr;
    best.gain -= static_cast<int>(ScrollCost(p, pc, best.top, best.bottom, best.count, attr));
    return best;
}

}  // namespace

ScrollPlan PlanMovedRows(const Presenter& p, const Pc& pc, const ChangedRows& changed)
{
    // On a wider terminal the rows go on past the grid, and the blanks a
    // scroll brings in there would take the grid's background.
    if (p.term.cols != Presenter::kCols)
        return {};
    if (std::count(changed.begin() + 1, changed.begin() + LastRow(p) + 1, true) < kMinChangedRows)
        return {};
    std::array<int, Presenter::kMaxRows + 1> before{};
    for (int row = 1; row <= LastRow(p); ++row)
        if (changed[static_cast<std::size_t>(row)])
            before[static_cast<std::size_t>(row)] = RowCost(p, pc, row, ShadowRow(p, row));
    RowHashes grid{}, shown{};
    HashRows(p, pc, grid, shown);
    ScrollPlan plan = LongestMovedBlock(p, pc, grid, shown);
    if (plan.count > 0)
        EstimateScroll(p, pc, plan, before);
    const ScrollPlan blanked = BestBlankedBlock(p, pc, before);
    if (blanked.gain > plan.gain)
        plan = blanked;
    return plan.gain > 0 ? plan : ScrollPlan{};
}
