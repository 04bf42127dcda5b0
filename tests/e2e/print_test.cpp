#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pty_harness.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The document lines of the manual bound into vtrman: the CRs after its
// header line, read back with the converter.
long ManualLines()
{
    std::string text;
    if (FILE* p = popen(VTR_BUILD_DIR "/vtrbind --extract " VTR_BUILD_DIR "/vtrman", "r")) {
        char buf[4096];
        for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
            text.append(buf, n);
        pclose(p);
    }
    const std::size_t header_end = text.find('\r');
    if (header_end == std::string::npos)
        return -1;
    return std::count(text.begin() + static_cast<long>(header_end) + 1, text.end(), '\r');
}

// The built-in manual in a terminal whose LPT1 and current directory are a
// fresh temporary directory.
struct ManualPrint : ::testing::Test {
    fs::path dir;
    void SetUp() override
    {
        char name[] = "/tmp/vtr-e2e-print-XXXXXX";
        dir = mkdtemp(name);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Starts the manual, presses P and then each key once its prompt is up.
    void Run(std::initializer_list<std::pair<const char*, const char*>> prompts_and_keys)
    {
        PtyOptions options;
        options.env = {"VTRMAN_PRINTER=" + (dir / "lpt1").string()};
        options.cwd = dir.string();
        PtySession s({VTR_BUILD_DIR "/vtrman"}, 80, 25, options);
        ASSERT_TRUE(s.WaitForText("More..")) << s.ScreenText();
        s.Send("p");
        for (auto [prompt, key] : prompts_and_keys) {
            ASSERT_TRUE(s.WaitForText(prompt)) << s.ScreenText();
            s.Send(key);
        }
        ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(25).find("<F>ind") != std::string::npos; }))
            << s.ScreenText();
        s.Send("\x1b");
        ASSERT_TRUE(s.WaitForExit());
        EXPECT_EQ(s.ExitStatus(), 0);
    }
};

TEST_F(ManualPrint, OnThePrinterWithEpsonCodes)
{
    Run({{"<P>rinter or <F>ile", "p"},
         {"<W>hole manuscript", "w"},
         {"Printing page length:", "\r"},
         {"Pause after each page", "n"},
         {"Epson printer codes", "y"}});
    const std::string out = ReadAll(dir / "lpt1");
    const std::string header1 = std::string(72, ' ') + "1.\r\n\r\n\r\n\r\n\r\n\r\n";
    ASSERT_EQ(out.substr(0, 3 + header1.size()), "\x1b" "C" "\x42" + header1);
    // The manual's highlights reach the printer as emphasised print.
    EXPECT_NE(out.find("\x1b" "E"), std::string::npos);
    EXPECT_NE(out.find("\x1b" "F"), std::string::npos);
    // Full pages of 54 lines and a last page filled to 60.
    const long lines = ManualLines();
    const long pages = (lines + 53) / 54;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\x0c'), pages - 1);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), pages * 6 + (pages - 1) * 54 + 60);
    EXPECT_EQ(out.find('\x0f'), std::string::npos) << "menu markers never print";
}

TEST_F(ManualPrint, ToAFileWithStyleCharacters)
{
    Run({{"<P>rinter or <F>ile", "f"},
         {"<W>hole manuscript", "w"},
         {"style characters to file", "y"},
         {"Send to file:", "manual.out\r"}});
    const std::string out = ReadAll(dir / "manual.out");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), ManualLines());
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    EXPECT_EQ(out.find('\x0c'), std::string::npos);
    EXPECT_EQ(out.find('\x0f'), std::string::npos);
    EXPECT_NE(out.find('\x06'), std::string::npos) << "the highlight codes stay as raw bytes";
    EXPECT_FALSE(fs::exists(dir / "lpt1"));
}

}  // namespace

namespace {

// The banner must reach the terminal while the output runs: the program only
// polls the keyboard then, so the look at the keyboard is what shows it.
TEST(ManualPrintBanner, ShowsWhileThePrinterHoldsTheOutput)
{
    char name[] = "/tmp/vtr-e2e-banner-XXXXXX";
    const fs::path dir = mkdtemp(name);
    const fs::path fifo = dir / "lpt1";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fcntl(reader, F_SETPIPE_SZ, 4096);
    PtyOptions options;
    options.env = {"VTRMAN_PRINTER=" + fifo.string()};
    options.cwd = dir.string();
    PtySession s({VTR_BUILD_DIR "/vtrman"}, 80, 25, options);
    ASSERT_TRUE(s.WaitForText("More..")) << s.ScreenText();
    s.Send("p");
    for (auto [prompt, key] : {std::pair{"<P>rinter or <F>ile", "p"}, {"<W>hole manuscript", "w"},
                               {"Printing page length:", "\r"}, {"Pause after each page", "n"},
                               {"Epson printer codes", "n"}}) {
        ASSERT_TRUE(s.WaitForText(prompt)) << s.ScreenText();
        s.Send(key);
    }
    const bool banner = s.WaitForText("PRINTING (press Esc to cancel)", 3000);
    EXPECT_TRUE(banner) << s.ScreenText();
    char buf[4096];
    while (!s.WaitUntil([&] { return s.RowText(25).find("<F>ind") != std::string::npos; }, 50))
        while (read(reader, buf, sizeof buf) > 0) {
        }
    s.Send("\x1b");
    EXPECT_TRUE(s.WaitForExit());
    close(reader);
    fs::remove_all(dir);
}

}  // namespace
