/*
 * Runs the manual viewer and a bound test document in a pseudo-terminal and checks help and menu
 * navigation. The F1 panel is checked for its text, colours and shading, and Esc must close only
 * that panel, giving back the exact page underneath. Alt-0 must return the viewer to a main menu.
 * The fixture builds its document with vtrbind before each test in a fresh temporary directory and
 * deletes that directory afterwards.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pty_harness.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBlue = 4, kLightGrey = 7;  // as the terminal numbers them
constexpr int kBlack = 0, kWhite = 15, kYellow = 14;
// Keys are sent as the byte sequences a terminal produces: F1 as Esc O P, Alt-0 as Esc followed by
// the digit, and PgDn as Esc [ 6 ~.
constexpr const char* kF1 = "\x1bOP";
constexpr const char* kAlt0 = "\x1b" "0";
constexpr const char* kPgDn = "\x1b[6~";

// Joins n copies of s; n of zero or less gives an empty string.
std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

TEST(HelpE2e, ThePanelOverTheManualAndEscClosingOnlyIt)
{
    PtySession s({VTR_BUILD_DIR "/vtrman"}, 80, 25);
    ASSERT_TRUE(s.WaitForText("More..")) << s.ScreenText();
    ASSERT_TRUE(s.WaitForIdle(100));
    const std::string before = s.ScreenText();

    s.Send(kF1);
    ASSERT_TRUE(s.WaitForText("- Press any key to exit help -")) << s.ScreenText();
    ASSERT_TRUE(s.WaitForIdle(100));
    // The title row is 50 cells wide starting at column 15 (21 blanks, 8 title cells, 21 blanks),
    // so the panel spans columns 15 to 64.
    EXPECT_EQ(Cells(s, 4, 15, 50), Repeat(" ", 21) + "- Help -" + Repeat(" ", 21));
    EXPECT_EQ(Cells(s, 6, 22, 36), " A VANTOR self-displaying document. ");
    // The manual allows printing to a file and has a main menu.
    EXPECT_EQ(Cells(s, 8, 20, 41), "<P>rint : to send text to printer OR file");
    EXPECT_EQ(Cells(s, 14, 20, 27), "Alt-0   : move to main menu");
    EXPECT_EQ(Cells(s, 17, 37, 10), "menu picks");

    // Panel white on blue, title yellow on blue, shadow left of and below it.
    EXPECT_TRUE(HasForeground(s.Cell(20, 10), kWhite));
    EXPECT_EQ(s.Cell(15, 3).bg, kBlue);
    EXPECT_EQ(s.Cell(64, 22).bg, kBlue);
    EXPECT_TRUE(HasForeground(s.Cell(36, 4), kYellow));
    for (int row : {4, 12, 22}) {
        EXPECT_EQ(s.Cell(14, row).text, "▓") << row;
        EXPECT_TRUE(HasForeground(s.Cell(14, row), kBlack)) << row;
        EXPECT_EQ(s.Cell(14, row).bg, kLightGrey) << row;
    }
    EXPECT_EQ(Cells(s, 23, 14, 50), Repeat("▓", 50));
    // These two cells sit just outside the shading and the panel, one row above the shading and
    // one column right of the panel.
    EXPECT_NE(s.Cell(14, 3).bg, kLightGrey);
    EXPECT_NE(s.Cell(65, 10).bg, kBlue);

    // Esc closes the panel, the same page comes back, the viewer runs on.
    s.Send("\x1b");
    // Comparing the whole screen with the saved copy shows that every panel and shadow cell was
    // restored, not only the text rows.
    ASSERT_TRUE(s.WaitUntil([&] { return s.ScreenText() == before; })) << s.ScreenText();
    ASSERT_TRUE(s.WaitForIdle(200));
    EXPECT_FALSE(s.Exited());
    EXPECT_EQ(s.ScreenText(), before);

    // A second Esc, with no panel open, ends the viewer itself.
    s.Send("\x1b");
    ASSERT_TRUE(s.WaitForExit()) << s.ScreenText();
    EXPECT_EQ(s.ExitStatus(), 0);
}

TEST(HelpE2e, AltZeroBringsTheManualsMenuBack)
{
    PtySession s({VTR_BUILD_DIR "/vtrman"}, 80, 25);
    ASSERT_TRUE(s.WaitForText("More..")) << s.ScreenText();
    ASSERT_TRUE(s.WaitForIdle(100));
    const std::string first = s.RowText(2);
    s.Send(kPgDn);
    ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(2) != first; })) << s.ScreenText();
    s.Send(kAlt0);
    ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(2) == first; })) << s.ScreenText();
    ASSERT_TRUE(s.WaitForIdle(100));
    EXPECT_EQ(Cells(s, 25, 76, 4), "  23");
    EXPECT_FALSE(s.Exited());
}

// A document bound into the viewer with vtrbind, with its main menu on line 20.
class BoundDocument : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the XXXXXX in place, so it needs the string's writable buffer.
        std::string tmpl = (fs::temp_directory_path() / "vtr-help-e2e-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        std::string doc = "#Alt-0 test\r";
        for (int n = 1; n <= 60; ++n) {
            if (n == 20)
                doc += "\x06" "1\x05\x0f" "45. Line forty-five";
            else if (n == 45)
                doc += "FORTY-FIVE";
            else
                doc += "Line " + std::to_string(n);
            doc += '\r';
        }
        std::ofstream(dir / "doc.txt", std::ios::binary) << doc;
        // The child runs vtrbind, which writes the viewer with the document into "altzero".
        // _exit(127) stops a failed exec from going on into the test code, and the parent requires
        // an exit status of 0.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const std::string in = (dir / "doc.txt").string(), out = (dir / "altzero").string();
            execl(VTR_BUILD_DIR "/vtrbind", "vtrbind", "--viewer", VTR_BUILD_DIR "/vtrman-empty",
                  in.c_str(), out.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    void TearDown() override
    {
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    fs::path dir;
};

TEST_F(BoundDocument, ADigitJumpsAndAltZeroPutsTheMenuLineOnRow9)
{
    PtySession s({(dir / "altzero").string()}, 80, 25);
    ASSERT_TRUE(s.WaitForText("More..")) << s.ScreenText();
    s.Send("1");
    ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(2) == "FORTY-FIVE"; })) << s.ScreenText();
    s.Send(kAlt0);
    ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(2) == "Line 13"; })) << s.ScreenText();
    ASSERT_TRUE(s.WaitForIdle(100));
    EXPECT_EQ(s.RowText(9), "1. Line forty-five");
    EXPECT_EQ(Cells(s, 25, 76, 4), "  35");
    s.Send("\x1b");
    ASSERT_TRUE(s.WaitForExit()) << s.ScreenText();
    EXPECT_EQ(s.ExitStatus(), 0);
}

}  // namespace
