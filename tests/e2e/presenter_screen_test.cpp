// The presenter's bytes read back by a terminal emulator: whatever scrolls,
// erases and moves it chooses to save bytes, the terminal must show the grid
// cell for cell, in its colours.

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pc/console.h"
#include "pc/cp437.h"
#include "host/headless.h"
#include "host/term/presenter.h"
#include "pc/toolkit.h"

extern "C" {
#include <vterm.h>
}

// Names the case in test output instead of dumping its bytes.
[[maybe_unused]] static void PrintTo(const TerminalTraits& t, std::ostream* os)
{
    *os << (t.bce ? "bce" : "no bce") << (t.scroll_n ? ", SU/SD" : ", LF/RI");
}

namespace {

constexpr int kRows = 25;
constexpr Attr kBar = 0x70, kBody = 0x9F, kHighlight = 0x9E, kMatch = 0x1A;

// A fixed pseudo-random sequence, so that a failure repeats.
struct Lcg {
    std::uint32_t state;
    int Next(int n)
    {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(n));
    }
};

// A document of lines of varied length, some of them empty, some with a
// highlighted word.
std::vector<std::string> MakeLines(Lcg& rng, int count)
{
    static const char* const kWords[] = {"the", "page", "scroll", "colour", "row", "a", "terminal",
                                         "glyph", "of", "viewer", "find", "status"};
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        std::string line;
        const int length = rng.Next(10) == 0 ? 0 : rng.Next(80);
        while (static_cast<int>(line.size()) < length)
            line += std::string(kWords[rng.Next(12)]) + ' ';
        lines.push_back(line.substr(0, static_cast<std::size_t>(length)));
    }
    return lines;
}

class PresenterOnEmulator : public testing::TestWithParam<TerminalTraits> {
protected:
    void SetUp() override
    {
        vt = vterm_new(kRows, 80);
        vterm_set_utf8(vt, 1);
        screen = vterm_obtain_screen(vt);
        vterm_screen_enable_altscreen(screen, 1);
        vterm_screen_reset(screen, 1);
        m.pc.bios.blink = false;  // bit 7: bright backgrounds, as the viewer runs
        InitPresenter(p, GetParam(), kRows, OutputSink{[](void* terminal, std::string_view bytes) {
                                                            vterm_input_write(static_cast<VTerm*>(terminal),
                                                                              bytes.data(), bytes.size());
                                                        },
                                                        vt});
    }
    void TearDown() override { vterm_free(vt); }

    // One row of the page whose top line is top: the text in the body
    // colours, every seventh line with a highlighted and a matched word.
    void DrawLine(int row, int line)
    {
        const bool in_document = line < static_cast<int>(lines.size());
        std::string text = in_document ? lines[static_cast<std::size_t>(line)] : "";
        text.resize(80, ' ');
        WriteAt(m.pc, 1, static_cast<Row>(row), kBody, text);
        if (line % 7 == 0 && in_document) {
            WriteAt(m.pc, 5, static_cast<Row>(row), kHighlight, "word");
            WriteAt(m.pc, 20, static_cast<Row>(row), kMatch, "match");
        }
    }
    void DrawPage(int top)
    {
        for (int row = 2; row <= kRows - 1; ++row)
            DrawLine(row, top + row - 2);
    }
    void DrawBars(int top)
    {
        WriteAt(m.pc, 1, 1, kBar, std::string(80, ' '));
        WriteAt(m.pc, 2, 1, kBar, "Title of the document");
        std::string status = " Line " + std::to_string(top) + "  F1 help";
        status.resize(80, ' ');
        WriteAt(m.pc, 1, kRows, kBar, status);
    }
    // The viewer's one-row scroll: the window of the text moves, one new line.
    void ScrollOne(int& top, bool down)
    {
        SetTextWindow(m.pc, 1, 2, 80, kRows - 1);
        MoveCursor(m.pc, 1, 1);
        if (down) {
            --top;
            InsertWindowLine(m.pc);
            DrawLine(2, top);
        } else {
            ++top;
            DeleteWindowLine(m.pc);
            DrawLine(kRows - 1, top + kRows - 3);
        }
        SetTextWindow(m.pc, 1, 1, 80, kRows);
    }

    // The first cell where the emulator's screen is not the grid, or "".
    std::string FirstDifference() const
    {
        for (int row = 1; row <= kRows; ++row) {
            for (int col = 1; col <= 80; ++col) {
                VTermScreenCell cell{};
                vterm_screen_get_cell(screen, VTermPos{row - 1, col - 1}, &cell);
                const std::uint8_t ch = CharAt(m.pc, static_cast<Col>(col), static_cast<Row>(row));
                const Attr attr = AttrAt(m.pc, static_cast<Col>(col), static_cast<Row>(row));
                const char32_t want = kCp437Glyphs[ch] == U' ' ? 0 : kCp437Glyphs[ch];
                const char32_t got = cell.chars[0] == U' ' ? 0 : cell.chars[0];
                const Rendition r = RenditionOf(attr, GetParam().color_mode, false);
                const bool colours =
                    VTERM_COLOR_IS_INDEXED(&cell.fg) && VTERM_COLOR_IS_INDEXED(&cell.bg) &&
                    cell.fg.indexed.idx == r.fg && cell.bg.indexed.idx == r.bg;
                if (got != want || !colours)
                    return "row " + std::to_string(row) + " column " + std::to_string(col);
            }
        }
        return "";
    }

    HeadlessPc m;
    Presenter p;
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    std::vector<std::string> lines;
};

// Page moves of every size a reader makes, one after another: single rows
// (console scrolls), a few rows (a Repeat), whole pages, jumps to either end.
TEST_P(PresenterOnEmulator, ShowsTheGridAfterEveryKindOfPageMove)
{
    Lcg rng{17};
    lines = MakeLines(rng, 400);
    int top = 0;
    DrawBars(top);
    DrawPage(top);
    PresentScreen(p, m.pc);
    ASSERT_EQ(FirstDifference(), "") << "first screen";
    const int last_top = static_cast<int>(lines.size()) - (kRows - 2);
    for (int step = 0; step < 300; ++step) {
        const int kind = rng.Next(6);
        if (kind == 0 && top < last_top) {
            ScrollOne(top, false);
        } else if (kind == 1 && top > 0) {
            ScrollOne(top, true);
        } else {
            // A few rows, a page either way, or a jump anywhere.
            const int moves[] = {17, -3, 22, -22, rng.Next(last_top + 1) - top};
            top = std::clamp(top + moves[rng.Next(5)], 0, last_top);
            DrawPage(top);
        }
        DrawBars(top);
        PresentScreen(p, m.pc);
        ASSERT_EQ(FirstDifference(), "") << "after step " << step << ", top line " << top;
    }
    EXPECT_GT(p.bytes_sent, 0u);
}

TerminalTraits Traits(bool bce, bool scroll_n)
{
    TerminalTraits t;
    t.bce = bce;
    t.scroll_n = scroll_n;
    return t;
}

INSTANTIATE_TEST_SUITE_P(Terminals, PresenterOnEmulator,
                         testing::Values(Traits(true, true), Traits(true, false),
                                         Traits(false, true)),
                         [](const testing::TestParamInfo<TerminalTraits>& c) {
                             return std::string(c.param.bce ? "Bce" : "NoBce") +
                                    (c.param.scroll_n ? "ScrollN" : "LineFeeds");
                         });

}  // namespace
