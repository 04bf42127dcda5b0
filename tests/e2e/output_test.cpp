// vtrman with its output piped: the document as plain text, as a pager
// writes it, compared with the expected files in data/.

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

struct Captured {
    std::string out;
    std::string err;
    int status = -1;
};

// Reads fd to its end.
std::string ReadAll(int fd)
{
    std::string text;
    std::array<char, 4096> buf{};
    for (;;) {
        const ssize_t n = read(fd, buf.data(), buf.size());
        if (n > 0)
            text.append(buf.data(), static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            return text;
    }
}

// Runs argv (through env, so that the locale variables can be replaced)
// with standard input /dev/null and standard output and error to pipes.
Captured RunPiped(std::vector<std::string> argv)
{
    Captured c;
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        return c;
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        closefrom(3);
        std::vector<char*> args;
        for (std::string& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    // The manual is far below a pipe's capacity, so reading one pipe after
    // the other cannot stall the program.
    c.out = ReadAll(out[0]);
    c.err = ReadAll(err[0]);
    close(out[0]);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    c.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return c;
}

Captured RunManualPiped(const std::string& locale)
{
    return RunPiped({"/usr/bin/env", "LC_ALL=" + locale, VTR_BUILD_DIR "/vtrman"});
}

// Compares text with data/<name>; VTR_UPDATE_GOLDEN=1 writes the file anew.
void ExpectGolden(const std::string& text, const std::string& name)
{
    const std::string path = VTR_SOURCE_DIR "/tests/e2e/data/" + name;
    const char* update = std::getenv("VTR_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "no expected file " << path << "; run with VTR_UPDATE_GOLDEN=1";
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(text, expected.str()) << "differs from " << path;
}

// The first byte that is a control byte other than LF, or -1.
int FirstControlByte(const std::string& text)
{
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && b != '\n') || b == 0x7F)
            return b;
    }
    return -1;
}

TEST(PipedOutput, ManualAsUtf8TextInAUtf8Locale)
{
    const Captured c = RunManualPiped("C.UTF-8");
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(c.err, "");
    EXPECT_EQ(FirstControlByte(c.out), -1);
    ASSERT_FALSE(c.out.empty());
    EXPECT_EQ(c.out.substr(0, c.out.find('\n')), "vtrman - the VANTOR 5.2 document viewer: manual");
    EXPECT_NE(c.out.find("\u2554\u2550\u2550"), std::string::npos) << "the box as UTF-8";
    ExpectGolden(c.out, "manual_plain.txt");
}

TEST(PipedOutput, ManualAsAsciiInTheCLocale)
{
    const Captured c = RunManualPiped("C");
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(FirstControlByte(c.out), -1);
    for (const char ch : c.out)
        ASSERT_LT(static_cast<unsigned char>(ch), 0x80) << "a byte above ASCII in the C locale";
    ExpectGolden(c.out, "manual_plain_ascii.txt");
}

// The same document, whatever the locale: only the glyphs' spelling differs.
TEST(PipedOutput, BothLocalesHaveTheSameLines)
{
    const Captured utf8 = RunManualPiped("C.UTF-8");
    const Captured ascii = RunManualPiped("C");
    auto lines = [](const std::string& text) {
        std::vector<std::size_t> widths;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            std::size_t glyphs = 0;
            for (const char ch : line)
                glyphs += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
            widths.push_back(glyphs);
        }
        return widths;
    };
    EXPECT_EQ(lines(utf8.out), lines(ascii.out));
    EXPECT_GT(lines(utf8.out).size(), 100u);
}

// The colour number is read with piped output too: a bad one prints the
// valid range, as on a terminal; a good one still gives the plain text.
TEST(PipedOutput, TheColourNumberIsCheckedAsOnATerminal)
{
    const Captured plain = RunManualPiped("C.UTF-8");
    for (const char* bad : {"19", "-1", "x", "1x"}) {
        SCOPED_TRACE(bad);
        const Captured c = RunPiped({"/usr/bin/env", "LC_ALL=C.UTF-8", VTR_BUILD_DIR "/vtrman", bad});
        EXPECT_EQ(c.status, 0) << c.err;
        EXPECT_EQ(c.out, "\r\nValid colours 0..18\r\n");
    }
    for (const char* good : {"0", "18", " 5 "}) {
        SCOPED_TRACE(good);
        const Captured c = RunPiped({"/usr/bin/env", "LC_ALL=C.UTF-8", VTR_BUILD_DIR "/vtrman", good});
        EXPECT_EQ(c.status, 0) << c.err;
        EXPECT_EQ(c.out, plain.out);
    }
    // Two words are no colour number at all, as on a terminal.
    const Captured two = RunPiped({"/usr/bin/env", "LC_ALL=C.UTF-8", VTR_BUILD_DIR "/vtrman", "19", "x"});
    EXPECT_EQ(two.out, plain.out);
}

}  // namespace
