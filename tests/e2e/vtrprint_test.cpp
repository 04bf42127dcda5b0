/*
 * End-to-end tests that run vtrprint in an 80x25 pseudo-terminal whose working directory is a
 * fresh scratch directory, then read back the screen, cell colours, terminal settings and any
 * vantor.prn left behind. The fixture makes and removes the directory around each test and reads
 * the saved file. A parameterized suite reuses that fixture to drive the menu and the save
 * question with extended keys instead of plain digits and letters.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pty_harness.h"

namespace fs = std::filesystem;

namespace {

// A directory holding the editor's program file, so vtrprint writes there.
class VtrprintE2e : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "vtrprint-e2e-XXXXXX").string();
        // mkdtemp fills in the XXXXXX of tmpl in place, so the directory's name is only known
        // after this call; a failed assertion here stops the test before it runs.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        std::ofstream(dir / "vantor.exe") << "MZ";
        // The session starts vtrprint in dir, so the file it saves lands where Saved() and the
        // existence checks look.
        options.cwd = dir.string();
    }
    void TearDown() override
    {
        // The error_code overload keeps remove_all from throwing, so a cleanup failure cannot fail
        // a test that has already passed.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    // An absent file leaves the stream failed and gives an empty string, so callers that expect
    // nothing written test fs::exists instead.
    std::string Saved() const
    {
        std::ifstream in(dir / "vantor.prn", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir;
    PtyOptions options;
};

// Repeating whole strings rather than one char is needed because the box-drawing characters take
// several UTF-8 bytes each; n of zero or less gives an empty string.
std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

constexpr int kBlue = 4;  // as the terminal numbers it

// What choosing type 2 writes.
const std::string kType2File =
    "Reset:\x1B" "E\x1B(s0B\r\n"
    "NLQ on:\x1B(10U\r\n"
    "NLQ off:\x1B(8U\r\n"
    "6lpi:\x1B&l6D\r\n"
    "8lpi:\x1B&l8D\r\n"
    "10 lpi:\x1B&l10D\r\n"
    "Bold on:\x1B(s5B\r\n"
    "Bold off:\x1B(s0B\r\n"
    "Cond on:\x1B(s16.67H\r\n"
    "Cond off:\x1B(s10H\r\n"
    "Elite:\x1B(s12H\r\n"
    "Pica:\x1B(s10H\r\n"
    "Wide on:\x1B(s8H\r\n"
    "Wide off:\x1B(s10H\r\n"
    "Db wd on:\x1B(s5H\r\n"
    "Db wd off:\x1B(s10H\r\n"
    "Ital on:\x1B(s1S\r\n"
    "Ital off:\x1B(s0S\r\n"
    "Uline on:\x1B&dD\r\n"
    "Uline off:\x1B&d@\r\n"
    "Db stk on:\r\n"
    "Db stk off:\r\n"
    "IBM set:\r\n"
    "Pglen:\r\n"
    "Prop on:\x1B(s1P\r\n"
    "Prop off:\x1B(s0P\r\n"
    "Microjst:\r\n"
    "4lpi:\x1B&l4D\r\n"
    "5lpi:\x1B&l5D\r\n"
    "Tiny:\x1B(s6V\x1B(s20H\r\n";

TEST_F(VtrprintE2e, ChooseSaveAndLeaveTheScreen)
{
    PtySession s({VTR_BUILD_DIR "/vtrprint"}, 80, 25, options);
    ASSERT_TRUE(s.WaitForText("Choice (1..9):")) << s.ScreenText();
    // Waiting for the output to settle lets the colour checks see the finished screen, not just
    // the prompt text that WaitForText matched.
    ASSERT_TRUE(s.WaitForIdle(100));

    // The title box, white on blue, and the title in yellow on blue.
    EXPECT_EQ(s.RowText(1), " ┌" + Repeat("─", 76) + "┐");
    // The row is 79 columns: 2 for " │", 14 spaces, 44 for the title, 18 spaces and the closing
    // bar, so the title's V sits in column 17, as the Cell(17, 2) checks below expect.
    EXPECT_EQ(s.RowText(2), " │" + Repeat(" ", 14) + "VANTOR PRINTER CONFIGURATION PROGRAM    V5.2" +
                                Repeat(" ", 18) + "│");
    EXPECT_EQ(s.RowText(3), " └" + Repeat("─", 76) + "┘");
    EXPECT_TRUE(HasForeground(s.Cell(2, 1), 15));
    EXPECT_EQ(s.Cell(2, 1).bg, kBlue);
    EXPECT_TRUE(HasForeground(s.Cell(17, 2), 14));
    EXPECT_EQ(s.Cell(17, 2).text, "V");
    EXPECT_EQ(s.Cell(17, 2).bg, kBlue);
    // Column 80 of row 3 lies past the closing corner, so this checks that the blue background
    // fills the whole row.
    EXPECT_EQ(s.Cell(80, 3).bg, kBlue);

    EXPECT_EQ(s.RowText(6), "    Select from the following list of printers.");
    EXPECT_EQ(s.RowText(7), "    (Escape to cancel)");
    EXPECT_EQ(s.RowText(9), "    1. Standard IBM, Epson, or Star dot matrix printer.");
    EXPECT_EQ(s.RowText(10), "    2. Hewlett Packard Laser jet II");
    EXPECT_EQ(s.RowText(16), "    8. Brother (limited support).");
    EXPECT_EQ(s.RowText(18), "    9. Quit to DOS without making changes.");
    for (int row : {9, 10, 16, 18}) {
        EXPECT_TRUE(HasForeground(s.Cell(5, row), 14)) << "digit on row " << row;
        EXPECT_TRUE(HasForeground(s.Cell(6, row), 7)) << "text on row " << row;
    }
    EXPECT_EQ(s.RowText(21), "    Choice (1..9):");

    s.Send("2");
    ASSERT_TRUE(s.WaitForText("(Y/N)")) << s.ScreenText();
    s.Send("Y");
    ASSERT_TRUE(s.WaitForExit()) << s.ScreenText();
    EXPECT_EQ(s.ExitStatus(), 0);

    // The last screen stays: the two line ends after "Done!" scrolled it up.
    EXPECT_EQ(s.RowText(19), "    Choice (1..9): 2");
    EXPECT_EQ(s.RowText(21), "    Save printer configuration file?   (Y/N)  Y");
    EXPECT_EQ(s.RowText(23), "    Done!");
    EXPECT_EQ(s.RowText(4), "    Select from the following list of printers.");
    EXPECT_TRUE(s.CursorVisible());
    // The program must put the terminal's modes back exactly as it found them.
    EXPECT_EQ(s.SttyAfter(), s.SttyBefore());

    EXPECT_EQ(Saved(), kType2File);
    EXPECT_EQ(fs::file_size(dir / "vantor.prn"), kType2File.size());
}

TEST_F(VtrprintE2e, EscapeWritesNothing)
{
    PtySession s({VTR_BUILD_DIR "/vtrprint"}, 80, 25, options);
    ASSERT_TRUE(s.WaitForText("Choice (1..9):")) << s.ScreenText();
    // The "x" is not a valid choice and is not echoed, as the bare prompt on row 21 shows; the Esc
    // after it still ends the program.
    s.Send("x\x1b");
    ASSERT_TRUE(s.WaitForExit()) << s.ScreenText();
    EXPECT_EQ(s.ExitStatus(), 0);
    EXPECT_EQ(s.RowText(21), "    Choice (1..9):");
    EXPECT_EQ(s.RowText(6), "    Select from the following list of printers.");
    EXPECT_EQ(s.SttyAfter(), s.SttyBefore());
    EXPECT_FALSE(fs::exists(dir / "vantor.prn"));
}

// Keys as a terminal of the xterm family sends them, and what vtrprint
// makes of them: the key reader gives an extended key's scan code as its
// character, so some Alt and function keys answer the two questions.
struct KeyCase {
    const char* what;
    const char* menu_key;
    const char* save_key;      // nullptr: the menu key ends the program
    const char* echo;          // the line after the menu prompt, then after the question
    int saved_type;            // 0: nothing written
    const char* saved_prefix;  // the first line of that type's file
};

const KeyCase kKeyCases[] = {
    {"Alt-] quits as Esc does", "\x1b]", nullptr, "    Choice (1..9):", 0, ""},
    {"Alt-M picks type 2, Shift-F6 answers Y", "\x1bm", "\x1b[17;2~", "Y", 2, "Reset:\x1B" "E\x1B(s0B\r\n"},
    {"Alt-slash picks type 5, Alt-2 answers Y", "\x1b/", "\x1b" "2", "Y", 5, "Reset:\x1B@\r\nNLQ on:\r\n"},
    {"Alt-N picks type 1, Alt-F7 answers N", "\x1bn", "\x1b[18;3~", "N", 0, ""},
};

// Mixing the fixture into the parameterized suite gives each key case its own scratch directory
// and the Saved() reader.
class VtrprintKeysE2e : public VtrprintE2e, public ::testing::WithParamInterface<KeyCase> {};

// GoogleTest finds this overload by argument-dependent lookup and uses it to name each case in its
// output.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.what;
}

TEST_P(VtrprintKeysE2e, ExtendedKeysAnswerAsTheirScanCodes)
{
    const KeyCase& c = GetParam();
    PtySession s({VTR_BUILD_DIR "/vtrprint"}, 80, 25, options);
    ASSERT_TRUE(s.WaitForText("Choice (1..9):")) << s.ScreenText();
    s.Send(c.menu_key);
    if (c.save_key != nullptr) {
        ASSERT_TRUE(s.WaitForText("(Y/N)")) << s.ScreenText();
        s.Send(c.save_key);
    }
    ASSERT_TRUE(s.WaitForExit()) << s.ScreenText();
    EXPECT_EQ(s.ExitStatus(), 0);
    const std::string screen = s.ScreenText();
    if (c.save_key == nullptr) {
        // The echo must end its line, so for a quit only the bare prompt remains on it, with
        // nothing typed after the colon.
        EXPECT_NE(screen.find(std::string(c.echo) + "\n"), std::string::npos) << screen;
    } else {
        EXPECT_NE(screen.find("(Y/N)  " + std::string(c.echo) + "\n"), std::string::npos) << screen;
    }
    const std::string saved = Saved();
    if (c.saved_type == 0) {
        EXPECT_FALSE(fs::exists(dir / "vantor.prn"));
    } else {
        // rfind from position 0 is a starts-with test: only the first line of each type's file is
        // compared.
        EXPECT_EQ(saved.rfind(c.saved_prefix, 0), 0u) << saved;
        EXPECT_NE(screen.find("Choice (1..9): " + std::to_string(c.saved_type)), std::string::npos) << screen;
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, VtrprintKeysE2e, ::testing::ValuesIn(kKeyCases));

}  // namespace
