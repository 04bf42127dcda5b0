// vtrman on the terminals it meets: the C locale, a TERM the terminfo
// database does not know, terminals it cannot drive, and keys from the
// controlling terminal when standard input is not one.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "pty_harness.h"

namespace fs = std::filesystem;

namespace {

const std::string kVtrman = VTR_BUILD_DIR "/vtrman";

// Terminal descriptions the system does not ship, compiled into a private
// terminfo directory: one without cursor addressing, and an xterm whose
// description lacks the line-drawing strings.
const char* const kPrivateEntries =
    "vtr-nocup|a terminal without cursor addressing,\n"
    "\tam, cols#80, lines#24, bel=^G, cr=\\r, cud1=\\n, ind=\\n, clear=\\E[H\\E[2J,\n"
    "xterm-noacs|an xterm without line-drawing strings,\n"
    "\tacsc@, smacs@, rmacs@, enacs@, use=xterm-256color,\n";

class TerminfoDir {
public:
    TerminfoDir()
    {
        char name[] = "/tmp/vtr-terminfo-XXXXXX";
        dir_ = mkdtemp(name) != nullptr ? name : "";
        const std::string source = dir_ + "/entries.src";
        std::ofstream(source) << kPrivateEntries;
        const std::string command = "tic -x -o " + dir_ + " " + source + " 2>&1";
        compiled_ = !dir_.empty() && std::system(command.c_str()) == 0;
    }
    ~TerminfoDir()
    {
        if (!dir_.empty())
            fs::remove_all(dir_);
    }
    bool Compiled() const { return compiled_; }
    std::string Env() const { return "TERMINFO=" + dir_; }

private:
    std::string dir_;
    bool compiled_ = false;
};

// vtrman with the environment entries given replacing the test's own.
std::vector<std::string> VtrmanWith(std::vector<std::string> env)
{
    std::vector<std::string> argv = {"/usr/bin/env"};
    argv.insert(argv.end(), env.begin(), env.end());
    argv.push_back(kVtrman);
    return argv;
}

// Waits for the manual's first screen, status bar included.
::testing::AssertionResult ShowsFirstScreen(PtySession& s)
{
    if (!s.WaitForText("More..") || !s.WaitForIdle(100))
        return ::testing::AssertionFailure() << s.ScreenText() << s.StderrText();
    if (s.RowText(1).find("vtrman - the VANTOR") == std::string::npos)
        return ::testing::AssertionFailure() << "title row: " << s.RowText(1);
    return ::testing::AssertionSuccess();
}

void EscEndsWithZero(PtySession& s)
{
    s.Send("\x1b");
    ASSERT_TRUE(s.WaitForExit()) << s.ScreenText();
    EXPECT_EQ(s.ExitStatus(), 0) << s.StderrText();
    EXPECT_EQ(s.SttyAfter(), s.SttyBefore());
}

// The first byte of out that a C-locale terminal must never get raw: above
// 0x7F, or a control byte other than the escape sequences' ESC and the
// usual CR, LF, BS, BEL and the character-set shifts SO and SI; -1 if none.
int FirstForbiddenByte(const std::string& out)
{
    for (const char c : out) {
        const auto b = static_cast<unsigned char>(c);
        const bool allowed_control = b == 0x1B || b == '\r' || b == '\n' || b == '\b' || b == 0x07 ||
                                     b == 0x0E || b == 0x0F;
        if (b >= 0x80 || b == 0x7F || (b < 0x20 && !allowed_control))
            return b;
    }
    return -1;
}

class CLocale : public testing::TestWithParam<const char*> {};

// In the C locale the manual's double-line box shows in the terminal's
// line-drawing set, which the emulator draws as single lines.
TEST_P(CLocale, BoxInLineDrawingAndNoRawByte)
{
    TerminfoDir terminfo;
    ASSERT_TRUE(terminfo.Compiled());
    PtyOptions options;
    options.term = GetParam();
    PtySession s(VtrmanWith({"LC_ALL=C", terminfo.Env()}), 80, 25, options);
    ASSERT_TRUE(ShowsFirstScreen(s));
    EXPECT_EQ(s.Cell(1, 2).text, "\u250C");
    EXPECT_EQ(s.Cell(2, 2).text, "\u2500");
    EXPECT_EQ(s.Cell(78, 2).text, "\u2510");
    EXPECT_EQ(s.Cell(1, 3).text, "\u2502");
    EXPECT_EQ(s.Cell(1, 4).text, "\u2514");
    EXPECT_EQ(s.Cell(78, 4).text, "\u2518");
    EXPECT_NE(s.RowText(3).find("vtrman, the VANTOR document viewer"), std::string::npos)
        << "letters are letters again after the line drawing";
    EXPECT_NE(s.RowText(25).find("F1: Help, ^/v,PgUp/Dn"), std::string::npos)
        << "the arrows as their nearest ASCII: " << s.RowText(25);
    s.Send("\x1b[6~");
    ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(25).find(" 45") != std::string::npos; }))
        << s.RowText(25);
    ASSERT_TRUE(s.WaitForIdle(100));
    EscEndsWithZero(s);
    EXPECT_EQ(FirstForbiddenByte(s.Output()), -1);
    EXPECT_EQ(s.StderrText(), "");
}

INSTANTIATE_TEST_SUITE_P(, CLocale, testing::Values("xterm-256color", "screen", "linux", "xterm-noacs", "vt220"),
                         [](const testing::TestParamInfo<const char*>& p) {
                             std::string name = p.param;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

// Every SGR parameter the program sent.
std::vector<int> SgrParameters(const std::string& out)
{
    std::vector<int> params;
    for (std::size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 2)) {
        std::size_t end = at + 2;
        while (end < out.size() && (std::isdigit(static_cast<unsigned char>(out[end])) || out[end] == ';'))
            ++end;
        if (end >= out.size() || out[end] != 'm')
            continue;
        int value = 0;
        for (std::size_t i = at + 2; i <= end; ++i) {
            if (out[i] == ';' || out[i] == 'm') {
                params.push_back(value);
                value = 0;
            } else {
                value = value * 10 + (out[i] - '0');
            }
        }
    }
    return params;
}

// A TERM the database does not know is drawn in 8 colours with the cga
// profile, as on an 8-colour xterm, after one line of warning.
TEST(UnknownTerminal, DrawnAsAPlainAnsiTerminalOfEightColours)
{
    PtyOptions unknown;
    unknown.term = "no-such-terminal";
    PtySession s({kVtrman}, 80, 25, unknown);
    ASSERT_TRUE(ShowsFirstScreen(s));
    const std::string& err = s.StderrText();
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_NE(err.find("\"no-such-terminal\""), std::string::npos) << err;
    EXPECT_NE(err.find("plain ANSI terminal of 8 colours"), std::string::npos) << err;
    for (const int p : SgrParameters(s.Output()))
        EXPECT_TRUE(p < 90 && p != 38 && p != 48) << "SGR " << p << " is beyond 8 colours";

    PtyOptions eight;
    eight.term = "xterm";
    PtySession reference({kVtrman}, 80, 25, eight);
    ASSERT_TRUE(ShowsFirstScreen(reference));
    EXPECT_EQ(s.ScreenText(), reference.ScreenText());
    for (int row = 1; row <= 25; ++row) {
        for (int col = 1; col <= 80; ++col) {
            const CellInfo a = s.Cell(col, row), b = reference.Cell(col, row);
            ASSERT_TRUE(a.fg == b.fg && a.bg == b.bg && a.bold == b.bold)
                << "cell " << col << "," << row << ": " << a.fg << "/" << a.bg << " vs " << b.fg
                << "/" << b.bg;
        }
    }
    EscEndsWithZero(s);
}

// TERM is shown in the warning as the user set it, but as escapes where it
// holds control characters, which would otherwise act on the terminal.
TEST(UnknownTerminal, ItsNameIsShownWithoutControlCharacters)
{
    PtyOptions unknown;
    unknown.term = "no-such\x1b]0;PWNED\x07";
    PtySession s({kVtrman}, 80, 25, unknown);
    ASSERT_TRUE(ShowsFirstScreen(s));
    const std::string& err = s.StderrText();
    EXPECT_NE(err.find("\"no-such\\x1b]0;PWNED\\x07\""), std::string::npos) << err;
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
    EscEndsWithZero(s);
}

struct Refusal {
    const char* name;
    std::vector<std::string> env;  // replacing the test's own
    const char* term;
    const char* message_part;
};

// Names the case in test output instead of dumping its bytes.
[[maybe_unused]] void PrintTo(const Refusal& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedByVtrman : public testing::TestWithParam<Refusal> {};

TEST_P(RefusedByVtrman, OneClearLineAndStatus1)
{
    TerminfoDir terminfo;
    ASSERT_TRUE(terminfo.Compiled());
    // env takes its options (-u) before the assignments.
    std::vector<std::string> argv = {"/usr/bin/env"};
    argv.insert(argv.end(), GetParam().env.begin(), GetParam().env.end());
    argv.push_back(terminfo.Env());
    argv.push_back(kVtrman);
    PtyOptions options;
    options.term = GetParam().term;
    PtySession s(argv, 80, 25, options);
    ASSERT_TRUE(s.WaitForExit());
    EXPECT_EQ(s.ExitStatus(), 1);
    const std::string& err = s.StderrText();
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_EQ(err.rfind("vtrman: ", 0), 0u) << err;
    EXPECT_NE(err.find(GetParam().message_part), std::string::npos) << err;
    EXPECT_EQ(s.Output(), "") << "nothing sent to the terminal";
    EXPECT_EQ(s.SttyAfter(), s.SttyBefore());
}

INSTANTIATE_TEST_SUITE_P(
    , RefusedByVtrman,
    testing::Values(Refusal{"TermUnset", {"-u", "TERM"}, "xterm", "TERM is not set"},
                    Refusal{"TermEmpty", {}, "", "TERM is not set"},
                    Refusal{"Dumb", {}, "dumb", "\"dumb\" cannot move the cursor"},
                    Refusal{"NoCursorAddressing", {}, "vtr-nocup", "\"vtr-nocup\" cannot move the cursor"}),
    [](const testing::TestParamInfo<Refusal>& p) { return std::string(p.param.name); });

// Standard input from a file: the keys come from the controlling terminal,
// whose modes are the ones made raw and given back.
TEST(KeysFromControllingTerminal, StandardInputNotATerminal)
{
    PtyOptions options;
    options.stdin_from_null = true;
    PtySession s({kVtrman}, 80, 25, options);
    ASSERT_TRUE(ShowsFirstScreen(s));
    EXPECT_NE(s.RowText(25).find(" 23"), std::string::npos) << s.RowText(25);
    s.Send("\x1b[6~");  // PgDn: only a raw terminal passes it on at once
    ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(25).find(" 45") != std::string::npos; }))
        << s.RowText(25);
    ASSERT_TRUE(s.WaitForIdle(100));
    EscEndsWithZero(s);
}

// Without a controlling terminal there is nowhere to read keys from.
TEST(KeysFromControllingTerminal, NoneIsRefused)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave_name = ptsname(master);
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();  // a new session without a controlling terminal
        const int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        dup2(slave, STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        closefrom(3);
        execl(kVtrman.c_str(), "vtrman", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(err[1]);
    std::string text;
    std::array<char, 512> buf{};
    for (ssize_t n; (n = read(err[0], buf.data(), buf.size())) != 0;)
        if (n > 0)
            text.append(buf.data(), static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(text.find("no controlling terminal"), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
}

}  // namespace
