#include "host/term/presenter.h"

#include <algorithm>

#include "pc/cp437.h"
#include "host/term/presenter_ops.h"

namespace {

bool IsBlank(std::uint8_t ch) { return kCp437Glyphs[ch] == U' '; }

// Clears the terminal so that the shadow is known again: in the grid's most
// common attribute where erasing paints it and the grid fills the terminal,
// else in the terminal's default colours with every cell left to draw.
void ClearTerminal(Presenter& p, const Pc& pc)
{
    SetRegion(p, 1, p.term.rows);
    // The full repaint clears in the grid's most common attribute.
    const Attr common = CommonAttr(pc, 1, p.rows);
    const bool fills = p.term.cols == Presenter::kCols && p.term.rows == p.rows;
    const Rendition r = RenditionOf(common, p.term.color_mode, pc.bios.blink);
    std::uint32_t blank = Presenter::kUnknown;
    if (p.term.bce && fills && EraseMatches(r)) {
        SetAttr(p, common, pc.bios.blink);
        blank = ShadowCell(' ', common);
    } else {
        AppendSgr(p.out, p.rendition_known ? &p.rendition : nullptr, Rendition{});
        p.rendition = Rendition{};
        p.rendition_known = true;
        p.cur_attr = -1;
    }
    p.out += "\x1b[H\x1b[2J";
    p.cur_col = p.cur_row = 1;
    std::fill_n(p.shadow.begin(), p.rows * Presenter::kCols, blank);
    p.valid = true;
    p.shown_blink = pc.bios.blink;
}

// Cells whose bit 7 now means something else must be drawn again.
void ForgetBlinkingCells(Presenter& p)
{
    for (int i = 0; i < p.rows * Presenter::kCols; ++i) {
        std::uint32_t& cell = p.shadow[static_cast<std::size_t>(i)];
        if (cell != Presenter::kUnknown && (cell & 0x8000) != 0)
            cell = Presenter::kUnknown;
    }
}

// Length of the run of blanks in attr starting at (col, row).
int BlankRun(const Presenter& p, const Pc& pc, int col, int row, Attr attr)
{
    int end = col;
    while (end <= LastCol(p) && IsBlank(VideoChar(pc, end, row)) &&
           VideoAttr(pc, end, row) == attr)
        ++end;
    return end - col;
}

// Erases a run of changed blanks with EL or ECH where that is cheaper than
// writing them; returns the number of cells done, 0 when it did not pay.
int EraseBlankRun(Presenter& p, const Pc& pc, int col, int row)
{
    const int run = ErasableRun(p, pc, col, row);
    if (run == 0)
        return 0;
    const Attr attr = VideoAttr(pc, col, row);
    MoveCursorTo(p, col, row);
    SetAttr(p, attr, pc.bios.blink);
    if (ErasesToLineEnd(p, col, run)) {
        p.out += "\x1b[K";
    } else {
        p.out += "\x1b[";
        p.out.AppendNumber(run);
        p.out += 'X';
    }
    std::fill_n(p.shadow.begin() + static_cast<long>(ShadowIndex(col, row)), run,
                ShadowCell(' ', attr));
    return run;
}

// Moves to (col, row), rewriting the unchanged cells in between where that
// is shorter than a cursor movement: in the rendition set now, or in the
// one the cell at (col, row) needs, which is set for it anyway.
void ReachCell(Presenter& p, const Pc& pc, int col, int row)
{
    if (p.cur_row != row || p.cur_col == 0 || p.cur_col >= col || !p.rendition_known)
        return MoveCursorTo(p, col, row);
    const Attr gap_attr = VideoAttr(pc, p.cur_col, row);
    if (gap_attr != p.cur_attr && gap_attr != VideoAttr(pc, col, row))
        return MoveCursorTo(p, col, row);
    ByteBuffer<Presenter::kCols * 8> gap;
    int acs_state = p.acs_state;
    for (int c = p.cur_col; c < col; ++c) {
        if (VideoAttr(pc, c, row) != gap_attr ||
            p.shadow[ShadowIndex(c, row)] != VideoCell(pc, c, row))
            return MoveCursorTo(p, col, row);
        AppendTerminalGlyph(gap, p.term.glyphs, acs_state, VideoChar(pc, c, row));
    }
    if (gap.Size() > MoveCost(p, col, row))
        return MoveCursorTo(p, col, row);
    SetAttr(p, gap_attr, pc.bios.blink);
    p.out += gap.View();
    p.acs_state = acs_state;
    p.cur_col = col;
}

void PresentRow(Presenter& p, const Pc& pc, int row)
{
    for (int col = 1; col <= LastCol(p);) {
        col = NextChangedCol(p, pc, row, col);
        if (col > LastCol(p))
            return;
        const std::uint32_t cell = VideoCell(pc, col, row);
        if (const int erased = EraseBlankRun(p, pc, col, row)) {
            col += erased;
            continue;
        }
        ReachCell(p, pc, col, row);
        SetAttr(p, VideoAttr(pc, col, row), pc.bios.blink);
        PutGlyph(p, VideoChar(pc, col, row));
        p.shadow[ShadowIndex(col, row)] = cell;
        ++col;
    }
}

// Whether the row's changed cells are all in attr.
bool RowChangesOnlyIn(const Presenter& p, const Pc& pc, int row, Attr attr)
{
    for (int col = 1; col <= LastCol(p); ++col)
        if (p.shadow[ShadowIndex(col, row)] != VideoCell(pc, col, row) &&
            VideoAttr(pc, col, row) != attr)
            return false;
    return true;
}

// Marks the rows where the grid differs from the terminal.
void FindChangedRows(const Presenter& p, const Pc& pc, ChangedRows& changed)
{
    for (int row = 1; row <= LastRow(p); ++row)
        changed[static_cast<std::size_t>(row)] = NextChangedCol(p, pc, row, 1) <= LastCol(p);
}

// Whether one of this update's scrolls moves the row.
bool RowScrolls(const Pc& pc, int row)
{
    const int n = std::min(pc.scroll_count, static_cast<int>(pc.scrolls.size()));
    for (int i = 0; i < n; ++i)
        if (row >= pc.scrolls[static_cast<std::size_t>(i)].top &&
            row <= pc.scrolls[static_cast<std::size_t>(i)].bottom)
            return true;
    return false;
}

// Draws first the rows that change only in the rendition the terminal has
// now and that no scroll moves (the status bar after a scroll of the text),
// so that this rendition is not set a second time after the others.
// The rows drawn are no longer changed.
void PresentRowsInCurrentAttr(Presenter& p, const Pc& pc, ChangedRows& changed,
                              const ScrollPlan& plan)
{
    if (!p.rendition_known || p.cur_attr < 0)
        return;
    const auto attr = static_cast<Attr>(p.cur_attr);
    for (int row = 1; row <= LastRow(p); ++row) {
        const bool planned = plan.count > 0 && row >= plan.top && row <= plan.bottom;
        if (changed[static_cast<std::size_t>(row)] && !planned && !RowScrolls(pc, row) &&
            RowChangesOnlyIn(p, pc, row, attr)) {
            PresentRow(p, pc, row);
            changed[static_cast<std::size_t>(row)] = false;
        }
    }
}

// Marks as changed the rows that this update's scrolls move: what they show
// afterwards is known only then.
void MarkScrolledRows(const Presenter& p, const Pc& pc, const ScrollPlan& plan,
                      ChangedRows& changed)
{
    for (int row = 1; row <= LastRow(p); ++row)
        if (RowScrolls(pc, row) || (plan.count > 0 && row >= plan.top && row <= plan.bottom))
            changed[static_cast<std::size_t>(row)] = true;
}

void PresentCursor(Presenter& p, const Pc& pc)
{
    const bool visible = (pc.bios.cursor_shape & kCursorHiddenBit) == 0;
    if (!visible) {
        if (p.cursor_visible != 0)
            p.out += "\x1b[?25l";
        p.cursor_visible = 0;
        return;
    }
    const int col = std::clamp<int>(pc.console.cursor_col, 1, LastCol(p));
    const int row = std::clamp<int>(pc.console.cursor_row, 1, LastRow(p));
    MoveCursorTo(p, col, row);
    if (p.cursor_visible != 1)
        p.out += "\x1b[?25h";
    p.cursor_visible = 1;
}

}  // namespace

Attr CommonAttr(const Pc& pc, int first, int last,
                const std::array<int, Presenter::kMaxRows + 1>* only)
{
    std::array<int, 256> counts{};
    for (int row = first; row <= last; ++row) {
        if (only != nullptr && (*only)[static_cast<std::size_t>(row)] == 0)
            continue;
        for (int col = 1; col <= Presenter::kCols; ++col)
            ++counts[VideoAttr(pc, col, row)];
    }
    return static_cast<Attr>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

int NextChangedCol(const Presenter& p, const Pc& pc, int row, int col)
{
    // Called for every cell of every update: one tight loop over the row.
    const std::uint8_t* video = pc.video.data() + static_cast<std::size_t>((row - 1) * 160);
    const std::uint32_t* shown = p.shadow.data() + ShadowIndex(1, row);
    const int last = LastCol(p);
    for (; col <= last; ++col) {
        if (ShadowCell(video[(col - 1) * 2], video[(col - 1) * 2 + 1]) != shown[col - 1])
            break;
    }
    return col;
}

bool ErasePaints(const Presenter& p, const Pc& pc, Attr attr)
{
    return p.term.bce && EraseMatches(RenditionOf(attr, p.term.color_mode, pc.bios.blink));
}

bool ErasesToLineEnd(const Presenter& p, int col, int run)
{
    return col + run > Presenter::kCols && p.term.cols == Presenter::kCols;
}

int ErasableRun(const Presenter& p, const Pc& pc, int col, int row)
{
    const Attr attr = VideoAttr(pc, col, row);
    if (!IsBlank(VideoChar(pc, col, row)))
        return 0;
    const int run = BlankRun(p, pc, col, row, attr);
    if (run < kMinEraseRun && !(ErasesToLineEnd(p, col, run) && run >= 3))
        return 0;
    return ErasePaints(p, pc, attr) ? run : 0;
}

// The presenter's output buffer spills here: to the sink, counted.
static void SendToSink(void* presenter, std::string_view bytes)
{
    Presenter& p = *static_cast<Presenter*>(presenter);
    p.bytes_sent += bytes.size();
    if (p.sink.write != nullptr)
        p.sink.write(p.sink.context, bytes);
}

void InitPresenter(Presenter& p, const TerminalTraits& term, Row rows, OutputSink sink)
{
    p.sink = sink;
    p.out.SetSpill(SendToSink, &p);
    p.term = term;
    p.rows = rows;
    p.cursor_visible = -1;
    p.rendition_known = false;
    p.cur_attr = -1;
    p.bytes_sent = 0;
    p.out.Clear();
    InvalidateScreen(p);
}

void InvalidateScreen(Presenter& p)
{
    p.valid = false;
    p.cur_col = p.cur_row = 0;
    p.region_top = p.region_bottom = 0;
    // After a stop and continue the terminal was given back in between:
    // its rendition, cursor and character set are the defaults again.
    p.rendition_known = false;
    p.cur_attr = -1;
    p.cursor_visible = -1;
    p.acs_state = -1;
}

void PresentScreen(Presenter& p, Pc& pc)
{
    // A cursor that goes away does so before the drawing, not after it.
    if ((pc.bios.cursor_shape & kCursorHiddenBit) != 0 && p.cursor_visible != 0) {
        p.out += "\x1b[?25l";
        p.cursor_visible = 0;
    }
    if (p.valid && p.shown_blink != pc.bios.blink) {
        ForgetBlinkingCells(p);
        // The attribute set now may stand for another rendition.
        if (p.cur_attr >= 0 && (p.cur_attr & 0x80) != 0)
            p.cur_attr = -1;
        p.shown_blink = pc.bios.blink;
    }
    // Before anything moves, the shadow is the terminal as it is: the rows
    // can be planned (unless the console's own scrolls come first) and those
    // outside every scroll drawn.
    ScrollPlan plan;
    ChangedRows changed;
    // Whether changed tells the rows to draw once the scrolls are done.
    bool rows_known = false;
    if (p.valid) {
        FindChangedRows(p, pc, changed);
        if (pc.scroll_count == 0 || pc.scrolls_lost)
            plan = PlanMovedRows(p, pc, changed);
        PresentRowsInCurrentAttr(p, pc, changed, plan);
        MarkScrolledRows(p, pc, plan, changed);
        rows_known = true;
    }
    PresentScrolls(p, pc);
    if (!p.valid) {
        ClearTerminal(p, pc);
        rows_known = false;
    }
    if (plan.count > 0)
        ScrollRows(p, pc, plan.top, plan.bottom, plan.count, plan.down, plan.incoming);
    for (int row = 1; row <= LastRow(p); ++row)
        if (!rows_known || changed[static_cast<std::size_t>(row)])
            PresentRow(p, pc, row);
    // Between updates the terminal stays in its ordinary character set, so
    // that nothing else written to it comes out as line drawing.
    if (p.acs_state == 1) {
        p.out += p.term.glyphs.exit_acs.View();
        p.acs_state = 0;
    }
    PresentCursor(p, pc);
    FlushOutput(p);
}

void FlushOutput(Presenter& p)
{
    p.out.SpillAll();
}
