// The terminal backend end to end: the frame demo in a real pseudo-terminal,
// read back by a terminal emulator.

#include <csignal>
#include <string>

#include <gtest/gtest.h>

#include "pty_harness.h"
#include "pc/cp437.h"

namespace {

// The glyph block's rows are attributes 0x07, 0x1F, 0x4E ... (frame_demo.cpp);
// this is how a 16-colour terminal must show them with blinking off.
struct ShownAttr {
    int attr, fg, bg;
};
//                                    attr  fg  bg   (ANSI palette indexes)
constexpr ShownAttr kShown16[16] = {
    {0x07, 7, 0},   {0x1F, 15, 4}, {0x4E, 11, 1}, {0x70, 0, 7},
    {0x0A, 10, 0},  {0x2F, 15, 2}, {0x5B, 14, 5}, {0x6C, 9, 3},
    {0x8F, 15, 8},  {0x9E, 11, 12}, {0xC0, 0, 9}, {0xF1, 4, 15},
    {0x3D, 13, 6},  {0x09, 12, 0}, {0x01, 4, 0},  {0xE4, 1, 11},
};

constexpr int kBlockCol = 5, kBlockRow = 4;

std::string Glyph(int byte)
{
    std::string s;
    AppendGlyphUtf8(s, static_cast<std::uint8_t>(byte));
    return s;
}

// Starts the frame demo and waits until its screen is complete: the cursor
// is shown at the end of the update that draws it.
void StartAndWait(PtySession& s)
{
    ASSERT_TRUE(s.WaitUntil([&] { return s.CursorVisible() && s.RowText(23) == "Press a key"; }))
        << s.ScreenText() << s.StderrText();
}

TEST(FrameDemo, ShowsEveryGlyphInItsColours)
{
    PtySession s({VTR_FRAME_DEMO}, 80, 25);
    StartAndWait(s);
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
            const CellInfo cell = s.Cell(kBlockCol + c, kBlockRow + r);
            const int byte = r * 16 + c;
            const std::string expected = Glyph(byte) == " " ? " " : Glyph(byte);
            EXPECT_EQ(cell.text, expected) << "byte " << byte;
            EXPECT_EQ(cell.fg, kShown16[r].fg) << "attr " << kShown16[r].attr;
            EXPECT_EQ(cell.bg, kShown16[r].bg) << "attr " << kShown16[r].attr;
            EXPECT_FALSE(cell.blink);
            EXPECT_FALSE(cell.bold);
        }
    }
    // A few glyphs spelt out: control codes show as pictures, never act.
    EXPECT_EQ(s.Cell(kBlockCol + 1, kBlockRow).text, "\u263A");
    EXPECT_EQ(s.Cell(kBlockCol + 13, kBlockRow).text, "\u266A");  // 0x0D
    EXPECT_EQ(s.Cell(kBlockCol + 11, kBlockRow + 1).text, "\u2190");  // 0x1B
    EXPECT_EQ(s.Cell(kBlockCol + 15, kBlockRow + 7).text, "\u2302");  // 0x7F
    EXPECT_EQ(s.Cell(kBlockCol + 1, kBlockRow + 11).text, "\u2592");  // 0xB1
    EXPECT_EQ(s.Cell(kBlockCol + 15, kBlockRow + 15).text, "\u00A0");  // 0xFF
    EXPECT_EQ(s.RowText(kBlockRow + 9).substr(0, 4), "\u2551 ");
}

TEST(FrameDemo, DrawsTheFrameAndTheTexts)
{
    PtySession s({VTR_FRAME_DEMO}, 80, 25);
    StartAndWait(s);
    std::string top = "\u2554", bottom = "\u255A";
    for (int i = 0; i < 78; ++i) {
        top += "\u2550";
        bottom += "\u2550";
    }
    EXPECT_EQ(s.RowText(1), top + "\u2557");
    EXPECT_EQ(s.RowText(22), bottom + "\u255D");
    for (int row = 2; row <= 21; ++row) {
        EXPECT_EQ(s.Cell(1, row).text, "\u2551") << row;
        EXPECT_EQ(s.Cell(80, row).text, "\u2551") << row;
    }
    const CellInfo corner = s.Cell(80, 22);
    EXPECT_EQ(corner.fg, 15);
    EXPECT_EQ(corner.bg, 4);
    EXPECT_NE(s.RowText(2).find("Frame demo: 256 glyphs"), std::string::npos);
    const CellInfo bright_bg = s.Cell(30, 4);  // 0xCE: yellow on bright red
    EXPECT_EQ(bright_bg.fg, 11);
    EXPECT_EQ(bright_bg.bg, 9);
    EXPECT_FALSE(bright_bg.blink);
    EXPECT_EQ(s.CursorRow(), 23);
    EXPECT_EQ(s.CursorCol(), 12);
}

TEST(FrameDemo, NormalExitRestoresTheTerminal)
{
    PtySession s({VTR_FRAME_DEMO}, 80, 25);
    StartAndWait(s);
    s.Send("x");
    ASSERT_TRUE(s.WaitForExit()) << s.ScreenText();
    EXPECT_EQ(s.ExitStatus(), 0) << s.StderrText();
    EXPECT_EQ(s.SttyAfter(), s.SttyBefore());
    EXPECT_TRUE(s.CursorVisible());
    EXPECT_EQ(s.RowText(24), "Done.");
    // The last screen stays, and the prompt comes below the last console line.
    EXPECT_EQ(s.Cell(kBlockCol + 1, kBlockRow).text, "\u263A");
    EXPECT_EQ(s.CursorRow(), 25);
    EXPECT_EQ(s.CursorCol(), 1);
    // BlinkOn before the end: bit 7 blinks over a dark background again.
    const CellInfo blinking = s.Cell(kBlockCol, kBlockRow + 8);  // 0x8F
    EXPECT_TRUE(blinking.blink);
    EXPECT_EQ(blinking.bg, 0);
    // Nothing is left of the drawing modes: the rendition is reset at the end.
    EXPECT_NE(s.Output().rfind("\x1b[m"), std::string::npos);
}

TEST(FrameDemo, CtrlCEndsWith255AndRestoresTheTerminal)
{
    PtySession s({VTR_FRAME_DEMO}, 80, 25);
    StartAndWait(s);
    s.Send("\x03");
    ASSERT_TRUE(s.WaitForExit()) << s.ScreenText();
    EXPECT_EQ(s.ExitStatus(), 255);
    EXPECT_EQ(s.RowText(23), "Press a key^C");
    EXPECT_EQ(s.SttyAfter(), s.SttyBefore());
    EXPECT_TRUE(s.CursorVisible());
}

TEST(FrameDemo, TerminateSignalRestoresTheTerminal)
{
    PtySession s({VTR_FRAME_DEMO}, 80, 25);
    StartAndWait(s);
    s.Signal(SIGTERM);
    ASSERT_TRUE(s.WaitForExit());
    EXPECT_EQ(s.ExitStatus(), 128 + SIGTERM);
    EXPECT_EQ(s.SttyAfter(), s.SttyBefore());
    EXPECT_TRUE(s.CursorVisible());
}

TEST(FrameDemo, AlternateScreenGivesTheTerminalContentBack)
{
    PtySession s({VTR_FRAME_DEMO, "--alt"}, 80, 25);
    StartAndWait(s);
    s.Send("\r");
    ASSERT_TRUE(s.WaitForExit());
    EXPECT_EQ(s.ExitStatus(), 0);
    EXPECT_EQ(s.ScreenText().find("Frame demo"), std::string::npos) << s.ScreenText();
    EXPECT_EQ(s.SttyAfter(), s.SttyBefore());
}

TEST(FrameDemo, ConsoleLinesBeforeTakeoverStayPlainText)
{
    PtySession s({VTR_FRAME_DEMO, "--plain"}, 80, 25);
    ASSERT_TRUE(s.WaitForExit());
    EXPECT_EQ(s.ExitStatus(), 0);
    EXPECT_EQ(s.RowText(1), "Plain \u263A line");
    EXPECT_EQ(s.Output().find('\x1b'), std::string::npos) << "no full-screen session";
    EXPECT_EQ(s.SttyAfter(), s.SttyBefore());
}

struct Refusal {
    const char* name;
    int cols, rows;
    std::string term;
    std::string env;
    const char* message_part;
};

// Names the case in test output instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const Refusal& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedTerminal : public testing::TestWithParam<Refusal> {};

TEST_P(RefusedTerminal, OneLineOnStandardErrorAndStatus1)
{
    const Refusal& r = GetParam();
    PtyOptions options;
    options.term = r.term;
    if (!r.env.empty())
        options.env.push_back(r.env);
    PtySession s({VTR_FRAME_DEMO}, r.cols, r.rows, options);
    ASSERT_TRUE(s.WaitForExit());
    EXPECT_EQ(s.ExitStatus(), 1);
    const std::string& err = s.StderrText();
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_NE(err.find(r.message_part), std::string::npos) << err;
    EXPECT_TRUE(s.Output().empty()) << "nothing sent to the terminal";
    EXPECT_EQ(s.SttyAfter(), s.SttyBefore());
}

INSTANTIATE_TEST_SUITE_P(
    , RefusedTerminal,
    testing::Values(Refusal{"Narrow", 70, 25, "xterm-256color", "", "80x24"},
                    Refusal{"Short", 80, 23, "xterm-256color", "", "80x24"},
                    Refusal{"DumbTerminal", 80, 25, "dumb", "", "dumb"},
                    Refusal{"BadDisplay", 80, 25, "xterm-256color", "VTR_DISPLAY=hercules",
                            "VTR_DISPLAY"}),
    [](const testing::TestParamInfo<Refusal>& p) { return std::string(p.param.name); });

TEST(FrameDemo, EightColourTerminalShowsBrightAsBoldAndDarkBackgrounds)
{
    PtyOptions options;
    options.term = "xterm";  // 8 colours
    PtySession s({VTR_FRAME_DEMO}, 80, 25, options);
    StartAndWait(s);
    const CellInfo white_on_blue = s.Cell(kBlockCol, kBlockRow + 1);  // 0x1F
    EXPECT_EQ(white_on_blue.fg, 7);
    EXPECT_TRUE(white_on_blue.bold);
    EXPECT_EQ(white_on_blue.bg, 4);
    const CellInfo on_bright_red = s.Cell(kBlockCol, kBlockRow + 10);  // 0xC0
    EXPECT_EQ(on_bright_red.fg, 0);
    EXPECT_FALSE(on_bright_red.bold);
    EXPECT_EQ(on_bright_red.bg, 1);
}

TEST(FrameDemo, MonochromeProfileShowsAttributesNotColours)
{
    PtyOptions options;
    options.env.push_back("NO_COLOR=1");
    PtySession s({VTR_FRAME_DEMO}, 80, 25, options);
    StartAndWait(s);
    const CellInfo normal = s.Cell(kBlockCol + 1, kBlockRow);  // 0x07
    EXPECT_EQ(normal.fg, -1);
    EXPECT_EQ(normal.bg, -1);
    EXPECT_FALSE(normal.bold || normal.underline || normal.reverse);
    EXPECT_TRUE(s.Cell(kBlockCol, kBlockRow + 3).reverse);       // 0x70
    EXPECT_TRUE(s.Cell(kBlockCol, kBlockRow + 14).underline);    // 0x01
    const CellInfo bright_underline = s.Cell(kBlockCol, kBlockRow + 13);  // 0x09
    EXPECT_TRUE(bright_underline.bold);
    EXPECT_TRUE(bright_underline.underline);
    EXPECT_TRUE(s.Cell(kBlockCol, kBlockRow + 1).bold);          // 0x1F
}

TEST(FrameDemo, ResizeRepaintsTheWholeGrid)
{
    PtySession s({VTR_FRAME_DEMO}, 80, 25);
    StartAndWait(s);
    const std::size_t before = s.BytesReceived();
    s.Resize(100, 30);
    ASSERT_TRUE(s.WaitUntil([&] { return s.Output().find("\x1b[2J", before) != std::string::npos; }));
    ASSERT_TRUE(s.WaitUntil([&] { return s.CursorVisible() && s.RowText(23) == "Press a key"; }));
    EXPECT_EQ(s.Cell(kBlockCol + 1, kBlockRow).text, "\u263A");
    EXPECT_EQ(s.Cell(80, 1).text, "\u2557");
    EXPECT_EQ(s.Cell(81, 1).text, " ") << "the grid stays in columns 1-80";
}

// The console window scrolls one row at a time; the terminal must show the
// same lines as the emulated screen, with the scroll sent as scrolls.
TEST(ScrollDemo, WindowScrollsAreSentAsTerminalScrolls)
{
    PtySession s({VTR_FRAME_DEMO, "--scroll"}, 80, 25);
    ASSERT_TRUE(s.WaitForText("Line 10")) << s.ScreenText();
    ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(12) == "Line 10"; }));
    for (int page = 2; page <= 4; ++page) {
        const std::size_t before = s.BytesReceived();
        s.Send(" ");
        const std::string last = "Line " + std::to_string(page * 10);
        ASSERT_TRUE(s.WaitUntil([&] { return s.ScreenText().find(last) != std::string::npos; }));
        ASSERT_TRUE(s.WaitForIdle(50));
        if (page == 4) {
            EXPECT_LT(s.BytesReceived() - before, 400u) << "10 new lines: scrolled, not repainted";
        }
    }
    // Window rows 3..24 hold 22 lines; the cursor stands on the empty row after Line 40.
    for (int row = 3; row <= 23; ++row)
        EXPECT_EQ(s.RowText(row), "Line " + std::to_string(row + 17)) << row;
    EXPECT_EQ(s.RowText(24), "");
    EXPECT_EQ(s.RowText(1), "Scroll demo");
    EXPECT_EQ(s.RowText(25), "Esc ends");
    EXPECT_EQ(s.Cell(1, 10).bg, 4);
    EXPECT_EQ(s.Cell(70, 24).bg, 4);
    s.Send("\x1b");
    ASSERT_TRUE(s.WaitForExit());
    EXPECT_EQ(s.ExitStatus(), 0);
}

// Keys typed on the terminal arrive as BIOS codes, a burst as separate keys,
// a lone Esc after its short wait.
TEST(KeyEcho, TerminalKeysArriveAsBiosCodes)
{
    PtySession s({VTR_FRAME_DEMO, "--keys"}, 80, 25);
    ASSERT_TRUE(s.WaitForText("Keys:"));
    s.Send("a\x1b[6~\x1bOP\x1b[1;5H\x1b" "d\x7f");
    ASSERT_TRUE(s.WaitForText("6: 08 00")) << s.ScreenText();
    EXPECT_EQ(s.RowText(2), "1: 61 00");
    EXPECT_EQ(s.RowText(3), "2: 00 51");
    EXPECT_EQ(s.RowText(4), "3: 00 3B");
    EXPECT_EQ(s.RowText(5), "4: 00 77");
    EXPECT_EQ(s.RowText(6), "5: 00 20");
    s.Send("\x1b");
    ASSERT_TRUE(s.WaitForText("7: 1B 00")) << s.ScreenText();
    s.Send("\xe2\x96\x91q");  // light shade in UTF-8, then q
    ASSERT_TRUE(s.WaitForExit());
    EXPECT_EQ(s.RowText(9), "8: B0 00");
    EXPECT_EQ(s.ExitStatus(), 0);
    EXPECT_EQ(s.SttyAfter(), s.SttyBefore());
}

}  // namespace
