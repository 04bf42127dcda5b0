// The viewer in a window that changes size, with the wheel's scroll mode,
// the window title and the wait after a lone ESC.

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "pty_harness.h"

namespace {

const std::string kBuild = VTR_BUILD_DIR;

struct ScratchDir {
    std::string path;
    ScratchDir()
    {
        char tmpl[] = "/tmp/vtrman-window-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// Binds document into a copy of the empty viewer; returns the program's path.
std::string Bind(const ScratchDir& dir, const std::string& document)
{
    const std::string doc = dir.path + "/doc.txt", program = dir.path + "/viewer";
    std::ofstream(doc, std::ios::binary) << document;
    const std::string command = "'" + kBuild + "/vtrbind' --viewer '" + kBuild + "/vtrman-empty' '" +
                                doc + "' '" + program + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return program;
}

// Line n reads "Line n".
std::string Lines(int count, const std::string& header = "#Resize test\r")
{
    std::string doc = header;
    for (int n = 1; n <= count; ++n)
        doc += "Line " + std::to_string(n) + "\r";
    return doc;
}

// The bar's line number, columns 76-79 of the bottom row.
std::string BarNumber(const PtySession& s, int rows) { return Cells(s, rows, 76, 4); }

bool ShowsPage(const PtySession& s, int rows, const std::string& top, const std::string& number)
{
    return s.RowText(2) == top && BarNumber(s, rows) == number &&
           Cells(s, rows, 18, 6) == "<F>ind" && s.RowText(1) == "Resize test";
}

// For the closing note of a change: VTR_SHOW_SCREENS=1 prints the screens read back.
void Show(const PtySession& s, const std::string& what)
{
    if (std::getenv("VTR_SHOW_SCREENS") != nullptr)
        std::cout << "---- " << what << "\n" << s.ScreenText();
}

std::size_t Count(const std::string& text, const std::string& what, std::size_t from)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what, from); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

constexpr const char* kPgDn = "\x1b[6~";

TEST(WindowResize, GrowShrinkBelowTheMinimumAndGrowBack)
{
    ScratchDir dir;
    PtySession s({Bind(dir, Lines(100))}, 80, 25);
    ASSERT_TRUE(s.WaitForText("Esc: quit")) << s.ScreenText();
    s.Send(kPgDn);
    ASSERT_TRUE(s.WaitUntil([&] { return ShowsPage(s, 25, "Line 23", "  45"); })) << s.ScreenText();

    s.Resize(80, 40);
    ASSERT_TRUE(s.WaitUntil([&] { return ShowsPage(s, 40, "Line 23", "  60"); })) << s.ScreenText();
    EXPECT_EQ(s.RowText(39), "Line 60");
    Show(s, "80x40");
    const std::string at_40 = s.ScreenText();
    const CellInfo bar = s.Cell(1, 40);

    s.Resize(70, 20);
    ASSERT_TRUE(s.WaitForText("Window 70x20")) << s.ScreenText();
    ASSERT_TRUE(s.WaitForIdle(100));
    Show(s, "70x20");
    // Only the notice, centred, in the terminal's own colours.
    EXPECT_EQ(s.RowText(10), std::string(29, ' ') + "Window 70x20");
    EXPECT_EQ(s.RowText(11), std::string(25, ' ') + "needs at least 80x24");
    std::string rest;
    for (int row = 1; row <= 20; ++row)
        if (row != 10 && row != 11)
            rest += s.RowText(row);
    EXPECT_EQ(rest, "") << s.ScreenText();
    const CellInfo notice = s.Cell(15, 10);
    EXPECT_EQ(notice.fg, -1);
    EXPECT_EQ(notice.bg, -1);
    EXPECT_FALSE(notice.bold || notice.reverse);

    // Back to the same size: the same screen, exactly.
    s.Resize(80, 40);
    ASSERT_TRUE(s.WaitUntil([&] { return ShowsPage(s, 40, "Line 23", "  60"); })) << s.ScreenText();
    ASSERT_TRUE(s.WaitForIdle(100));
    EXPECT_EQ(s.ScreenText(), at_40);
    EXPECT_EQ(s.Cell(1, 40).bg, bar.bg);

    s.Resize(70, 20);
    ASSERT_TRUE(s.WaitForText("Window 70x20")) << s.ScreenText();
    s.Resize(80, 25);
    ASSERT_TRUE(s.WaitUntil([&] { return ShowsPage(s, 25, "Line 23", "  45"); })) << s.ScreenText();
    EXPECT_EQ(s.RowText(24), "Line 45");
    Show(s, "back to 80x25");

    // A key typed while the window is too small waits for it to be large again.
    s.Resize(70, 20);
    ASSERT_TRUE(s.WaitForText("Window 70x20")) << s.ScreenText();
    s.Send(kPgDn);
    ASSERT_TRUE(s.WaitForIdle(150));
    EXPECT_EQ(s.RowText(10), std::string(29, ' ') + "Window 70x20");
    s.Resize(80, 25);
    // Top line 23 kept at 25 rows (23..45), then the page down that waited.
    ASSERT_TRUE(s.WaitUntil([&] { return ShowsPage(s, 25, "Line 45", "  67"); })) << s.ScreenText();
    s.Send("\x1b");
    ASSERT_TRUE(s.WaitForExit());
    EXPECT_EQ(s.ExitStatus(), 0);
    EXPECT_EQ(s.SttyAfter(), s.SttyBefore());
}

TEST(WindowResize, ALowerWindowKeepsTheTopLineAndATallerOneTheLastPage)
{
    ScratchDir dir;
    PtySession s({Bind(dir, Lines(100))}, 80, 40);
    ASSERT_TRUE(s.WaitForText("Esc: quit")) << s.ScreenText();
    s.Send("\x1b[F");  // End
    ASSERT_TRUE(s.WaitUntil([&] { return ShowsPage(s, 40, "Line 63", " 100"); })) << s.ScreenText();
    s.Resize(80, 24);
    ASSERT_TRUE(s.WaitUntil([&] { return ShowsPage(s, 24, "Line 63", "  84"); })) << s.ScreenText();
    s.Send("\x1b[F");
    ASSERT_TRUE(s.WaitUntil([&] { return ShowsPage(s, 24, "Line 79", " 100"); })) << s.ScreenText();
    s.Resize(120, 60);
    ASSERT_TRUE(s.WaitUntil([&] { return ShowsPage(s, 60, "Line 43", " 100"); })) << s.ScreenText();
    EXPECT_EQ(Cells(s, 60, 1, 7), " End   ");
    EXPECT_EQ(s.Cell(81, 60).text, " ") << "the grid stays in columns 1-80";
}

TEST(WindowResize, CtrlCEndsTheProgramWhileTheWindowIsTooSmall)
{
    ScratchDir dir;
    PtySession s({Bind(dir, Lines(100))}, 80, 25);
    ASSERT_TRUE(s.WaitForText("Esc: quit")) << s.ScreenText();
    s.Resize(79, 30);
    ASSERT_TRUE(s.WaitForText("Window 79x30")) << s.ScreenText();
    s.Send("\x03");
    ASSERT_TRUE(s.WaitForExit()) << s.ScreenText();
    EXPECT_EQ(s.ExitStatus(), 255);
    EXPECT_EQ(s.SttyAfter(), s.SttyBefore());
    EXPECT_NE(s.Output().rfind("\x1b[?1049l"), std::string::npos);
}

// A window dragged: many sizes in a row, one repaint for the last, and no
// notice for a size that was too small on the way. The program is held
// while the sizes change, so that the burst reaches it whole however
// loaded the machine is.
TEST(WindowResize, ABurstOfSizesEndsInOneRedraw)
{
    ScratchDir dir;
    PtySession s({Bind(dir, Lines(100))}, 80, 25);
    ASSERT_TRUE(s.WaitForText("Esc: quit")) << s.ScreenText();
    ASSERT_TRUE(s.WaitForIdle(100));
    const std::size_t before = s.BytesReceived();
    s.Signal(SIGSTOP);
    for (const auto& [cols, rows] : {std::pair{90, 30}, {100, 35}, {110, 42}, {85, 45}, {70, 20}, {80, 50}})
        s.Resize(cols, rows);
    s.Signal(SIGCONT);
    ASSERT_TRUE(s.WaitUntil([&] { return ShowsPage(s, 50, "Line 1", "  48"); })) << s.ScreenText();
    ASSERT_TRUE(s.WaitForIdle(200));
    EXPECT_EQ(Count(s.Output(), "\x1b[2J", before), 1u);
    EXPECT_EQ(s.Output().find("Window", before), std::string::npos);
}

TEST(WindowResize, TheHelpPanelAndTheFindFieldStayOpen)
{
    ScratchDir dir;
    PtySession s({Bind(dir, Lines(100))}, 80, 25);
    ASSERT_TRUE(s.WaitForText("Esc: quit")) << s.ScreenText();
    s.Send("\x1bOP");  // F1
    ASSERT_TRUE(s.WaitForText("- Help -")) << s.ScreenText();
    s.Resize(80, 30);
    ASSERT_TRUE(s.WaitUntil([&] { return BarNumber(s, 30) == "  28"; })) << s.ScreenText();
    EXPECT_NE(s.RowText(4).find("- Help -"), std::string::npos) << s.ScreenText();
    EXPECT_NE(s.RowText(22).find("- Press any key to exit help -"), std::string::npos);
    EXPECT_EQ(s.RowText(26), "Line 25");
    s.Send("x");
    ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(4) == "Line 3"; })) << s.ScreenText();
    EXPECT_TRUE(ShowsPage(s, 30, "Line 1", "  28"));

    s.Send("fLine 4");
    ASSERT_TRUE(s.WaitForText("Find: Line 4")) << s.ScreenText();
    s.Resize(80, 40);
    ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(40).rfind("Find: Line 4", 0) == 0; })) << s.ScreenText();
    EXPECT_EQ(s.CursorRow(), 40);
    EXPECT_EQ(s.CursorCol(), 13);
    EXPECT_TRUE(s.CursorVisible());
    EXPECT_EQ(s.RowText(30), "Line 29");
    s.Send("2\r");
    // Line 42 found: the page from line 32, the match on row 12.
    ASSERT_TRUE(s.WaitUntil([&] { return ShowsPage(s, 40, "Line 32", "  69"); })) << s.ScreenText();
    EXPECT_EQ(s.RowText(12), "Line 42");
    EXPECT_NE(s.Cell(1, 12).bg, s.Cell(1, 13).bg) << "the match is highlighted";
}

// A message shown for its two seconds moves to the new bottom row at once.
TEST(WindowResize, AMessageMovesToTheNewBottomRow)
{
    ScratchDir dir;
    PtySession s({Bind(dir, Lines(100))}, 80, 25);
    ASSERT_TRUE(s.WaitForText("Esc: quit")) << s.ScreenText();
    s.Send("fno such line\r");
    ASSERT_TRUE(s.WaitForText("NOT FOUND")) << s.ScreenText();
    s.Resize(80, 30);
    ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(30).rfind("    NOT FOUND  ", 0) == 0; }, 1500)) << s.ScreenText();
    EXPECT_EQ(s.RowText(29), "Line 28");
    ASSERT_TRUE(s.WaitUntil([&] { return ShowsPage(s, 30, "Line 1", "  28"); })) << s.ScreenText();
}

struct ExitPath {
    const char* name;
    const char* keys;  // sent to end the program, or
    int signal;        // sent to end it
    int status;
    bool keys_from_tty;
};

// The wheel's scroll mode and the title go on with the screen and come off
// on every way out, before the alternate screen is left.
TEST(WindowModes, ScrollModeAndTitleOnEveryWayOut)
{
    const ExitPath paths[] = {
        {"Esc", "\x1b", 0, 0, false},
        {"Ctrl-C", "\x03", 0, 255, false},
        {"SIGTERM", "", SIGTERM, 128 + SIGTERM, false},
        {"SIGHUP", "", SIGHUP, 128 + SIGHUP, false},
        {"SIGINT", "", SIGINT, 128 + SIGINT, false},
        {"keys from the controlling terminal, Esc", "\x1b", 0, 0, true},
    };
    ScratchDir dir;
    const std::string program = Bind(dir, Lines(30, "#Window \x82t\xE9\r"));
    for (const ExitPath& path : paths) {
        SCOPED_TRACE(path.name);
        PtyOptions options;
        options.stdin_from_null = path.keys_from_tty;
        PtySession s({program}, 80, 25, options);
        ASSERT_TRUE(s.WaitForText("Esc: quit")) << s.ScreenText();
        const std::string& out = s.Output();
        const std::size_t alternate = out.find("\x1b[?1049h");
        ASSERT_NE(alternate, std::string::npos);
        const std::size_t scroll_mode = out.find("\x1b[?1007h");
        EXPECT_LT(alternate, scroll_mode);
        EXPECT_LT(scroll_mode, out.find("Line 1"));
        const std::size_t title = out.find("\x1b[22;0t\x1b]2;Window \u00e9t\u0398\x07");
        EXPECT_NE(title, std::string::npos);
        EXPECT_LT(title, out.find("Line 1"));
        ASSERT_TRUE(s.WaitForIdle(50));
        const std::size_t before = s.BytesReceived();
        if (path.signal != 0)
            s.Signal(path.signal);
        else
            s.Send(path.keys);
        ASSERT_TRUE(s.WaitForExit());
        EXPECT_EQ(s.ExitStatus(), path.status);
        const std::string tail = s.Output().substr(before);
        const std::size_t off = tail.find("\x1b[?1007l\x1b[23;0t\x1b[?1049l");
        EXPECT_NE(off, std::string::npos) << ::testing::PrintToString(tail);
        EXPECT_EQ(Count(s.Output(), "\x1b[?1007l", 0), 1u);
        EXPECT_EQ(s.SttyAfter(), s.SttyBefore());
    }
}

struct ModeCase {
    const char* name;
    const char* term;
    const char* locale;
    const char* header;
    const char* expected_title;  // nullptr: none sent
    bool scroll_mode;
};

TEST(WindowModes, OnlyWhereTheTerminalKnowsThem)
{
    const ModeCase cases[] = {
        {"xterm, C locale: ASCII title", "xterm-256color", "C", "#Caf\x82 \x01title\r", "Cafe title", true},
        {"tmux", "tmux-256color", "C.UTF-8", "#Doc\r", "Doc", true},
        {"screen", "screen", "C.UTF-8", "#Doc\r", "Doc", true},
        {"Linux console", "linux", "C.UTF-8", "#Doc\r", nullptr, false},
        {"no title", "xterm-256color", "C.UTF-8", "#   \r", nullptr, true},
        {"no header line", "xterm-256color", "C.UTF-8", "", nullptr, true},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        PtyOptions options;
        options.term = c.term;
        options.env = {std::string("LC_ALL=") + c.locale};
        PtySession s({Bind(dir, Lines(30, c.header))}, 80, 25, options);
        ASSERT_TRUE(s.WaitForText("Line 1")) << s.ScreenText() << s.StderrText();
        s.Send("\x1b");
        ASSERT_TRUE(s.WaitForExit());
        const std::string& out = s.Output();
        EXPECT_EQ(out.find("\x1b[?1007h") != std::string::npos, c.scroll_mode);
        EXPECT_EQ(out.find("\x1b[?1007l") != std::string::npos, c.scroll_mode);
        if (c.expected_title != nullptr) {
            EXPECT_NE(out.find(std::string("\x1b[22;0t\x1b]2;") + c.expected_title + "\x07"), std::string::npos)
                << ::testing::PrintToString(out.substr(0, 80));
            EXPECT_NE(out.find("\x1b[23;0t"), std::string::npos);
        } else {
            EXPECT_EQ(out.find("\x1b]2;"), std::string::npos);
            EXPECT_EQ(out.find("\x1b[22;0t"), std::string::npos);
            EXPECT_EQ(out.find("\x1b[23;0t"), std::string::npos);
        }
    }
}

struct EscCase {
    const char* name;
    const char* escdelay;  // nullptr: unset
    bool arrow;            // the split sequence is read as PgDn, not Esc
};

// PgDn whose bytes arrive apart, ESC first: with a long enough ESCDELAY
// it is still PgDn; by default and with a bad value Esc ends the viewer.
TEST(EscapeDelay, ASplitKeyWaitsAsLongAsEscdelaySays)
{
    const EscCase cases[] = {
        {"ESCDELAY=2000", "2000", true},
        {"unset", nullptr, false},
        {"not a number", "slow", false},
        {"too large", "20000", false},
        {"negative", "-5", false},
    };
    ScratchDir dir;
    const std::string program = Bind(dir, Lines(100));
    for (const EscCase& c : cases) {
        SCOPED_TRACE(c.name);
        PtyOptions options;
        if (c.escdelay != nullptr)
            options.env = {std::string("ESCDELAY=") + c.escdelay};
        PtySession s({program}, 80, 25, options);
        ASSERT_TRUE(s.WaitForText("Esc: quit")) << s.ScreenText();
        ASSERT_TRUE(s.WaitForIdle(50));
        s.Send("\x1b");
        if (!c.arrow) {
            ASSERT_TRUE(s.WaitForExit()) << s.ScreenText();
            EXPECT_EQ(s.ExitStatus(), 0);
            continue;
        }
        // Nothing comes while the viewer waits for the rest of the key.
        ASSERT_TRUE(s.WaitForIdle(200));
        EXPECT_FALSE(s.Exited());
        s.Send("[6~");
        ASSERT_TRUE(s.WaitUntil([&] { return ShowsPage(s, 25, "Line 23", "  45"); })) << s.ScreenText();
        s.Send("\x1b");
        ASSERT_TRUE(s.WaitForExit());
    }
}

}  // namespace
