#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pty_harness.h"

namespace fs = std::filesystem;

namespace {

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

class VtrprintKeysE2e : public ::testing::TestWithParam<KeyCase> {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "vtrprint-keys-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        std::ofstream(dir / "vantor.exe") << "MZ";
        options.cwd = dir.string();
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    fs::path dir;
    PtyOptions options;
};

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
        EXPECT_NE(screen.find(std::string(c.echo) + "\n"), std::string::npos) << screen;
    } else {
        EXPECT_NE(screen.find("(Y/N)  " + std::string(c.echo) + "\n"), std::string::npos) << screen;
    }
    std::ifstream in(dir / "vantor.prn", std::ios::binary);
    const std::string saved(std::istreambuf_iterator<char>(in), {});
    if (c.saved_type == 0) {
        EXPECT_FALSE(fs::exists(dir / "vantor.prn"));
    } else {
        EXPECT_EQ(saved.rfind(c.saved_prefix, 0), 0u) << saved;
        EXPECT_NE(screen.find("Choice (1..9): " + std::to_string(c.saved_type)), std::string::npos) << screen;
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, VtrprintKeysE2e, ::testing::ValuesIn(kKeyCases));

}  // namespace
