#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>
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

namespace {

constexpr const char* kPrinterPrompts[][2] = {{"<P>rinter or <F>ile", "p"},
                                              {"<W>hole manuscript", "w"},
                                              {"Printing page length:", "\r"},
                                              {"Pause after each page", "n"},
                                              {"Epson printer codes", "y"}};

bool StatusBarBack(const PtySession& s) { return s.RowText(25).find("<F>ind") != std::string::npos; }

// The manual printed through stand-in print commands on a PATH of their own.
struct CommandPrint : ::testing::Test {
    fs::path dir, bin;
    void SetUp() override
    {
        char name[] = "/tmp/vtr-e2e-command-XXXXXX";
        dir = mkdtemp(name);
        bin = dir / "bin";
        fs::create_directory(bin);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A stand-in that keeps its arguments, one a line, in <name>.args and
    // its standard input in <name>.job, then runs the shell text tail.
    void StandIn(const std::string& name, const std::string& tail = "")
    {
        const fs::path p = bin / name;
        std::ofstream(p) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << (dir / (name + ".args")) << "\n/bin/cat > "
                         << (dir / (name + ".job")) << "\n" << tail << "\n";
        fs::permissions(p, fs::perms::owner_all);
    }

    std::unique_ptr<PtySession> Start(const std::string& printer)
    {
        PtyOptions options;
        options.env = {"VTRMAN_PRINTER=" + printer, "PATH=" + bin.string()};
        options.cwd = dir.string();
        auto s = std::make_unique<PtySession>(std::vector<std::string>{VTR_BUILD_DIR "/vtrman"}, 80, 25, options);
        EXPECT_TRUE(s->WaitForText("More..")) << s->ScreenText();
        return s;
    }

    // P and the answers of a whole-manuscript printer run, up to the banner.
    static void AskToPrint(PtySession& s)
    {
        s.Send("p");
        for (const auto& [prompt, key] : kPrinterPrompts) {
            ASSERT_TRUE(s.WaitForText(prompt)) << s.ScreenText();
            s.Send(key);
        }
    }

    // A run that goes to its end, then the viewer's end.
    static void PrintAndQuit(PtySession& s)
    {
        AskToPrint(s);
        ASSERT_TRUE(s.WaitUntil([&] { return StatusBarBack(s); })) << s.ScreenText();
        s.Send("\x1b");
        ASSERT_TRUE(s.WaitForExit());
        EXPECT_EQ(s.ExitStatus(), 0);
    }
};

TEST_F(CommandPrint, TheJobIsByteForByteWhatTheDeviceGets)
{
    StandIn("lp");
    PrintAndQuit(*Start((dir / "lpt1").string()));
    PrintAndQuit(*Start("|lp -d office -o raw"));
    const std::string device = ReadAll(dir / "lpt1");
    ASSERT_EQ(device.substr(0, 3), "\x1b" "C" "\x42");
    EXPECT_EQ(ReadAll(dir / "lp.job"), device);
    EXPECT_EQ(ReadAll(dir / "lp.args"), "-d\noffice\n-o\nraw\n");
}

TEST_F(CommandPrint, TheDefaultOrderWithoutAPrinterNamed)
{
    if (fs::exists("/dev/lp0"))
        GTEST_SKIP() << "this machine has /dev/lp0, which comes first";
    struct Case {
        const char* what;
        std::vector<std::string> programs;
        const char* used;  // nullptr: not ready
    };
    for (const Case& c : {Case{"lp and lpr", {"lp", "lpr"}, "lp"}, Case{"only lpr", {"lpr"}, "lpr"},
                          Case{"neither", {}, nullptr}}) {
        for (const auto& e : fs::directory_iterator(bin))
            fs::remove(e.path());
        for (const std::string& p : c.programs)
            StandIn(p);
        auto s = Start("");
        if (c.used != nullptr) {
            PrintAndQuit(*s);
            EXPECT_EQ(ReadAll(dir / (std::string(c.used) + ".job")).substr(0, 3), "\x1b" "C" "\x42") << c.what;
            EXPECT_EQ(ReadAll(dir / (std::string(c.used) + ".args")), "\n") << c.what;
            for (const std::string& p : c.programs)
                fs::remove(dir / (p + ".job"));
            continue;
        }
        s->Send("p");
        ASSERT_TRUE(s->WaitForText("<P>rinter or <F>ile")) << s->ScreenText();
        s->Send("p");
        ASSERT_TRUE(s->WaitForText("<W>hole manuscript")) << s->ScreenText();
        s->Send("w");
        EXPECT_TRUE(s->WaitForText("   PRINTER NOT READY   ")) << c.what << "\n" << s->ScreenText();
        ASSERT_TRUE(s->WaitUntil([&] { return StatusBarBack(*s); })) << s->ScreenText();
        s->Send("\x1b");
        ASSERT_TRUE(s->WaitForExit());
    }
}

TEST_F(CommandPrint, AFailingCommandIsReportedAndTheViewerGoesOn)
{
    StandIn("lp", "echo 'lp: The printer \"office\" is on fire' >&2\necho 'more detail' >&2\nexit 1");
    auto s = Start("|lp -d office");
    AskToPrint(*s);
    ASSERT_TRUE(s->WaitForText("lp: The printer \"office\" is on fire")) << s->ScreenText();
    EXPECT_GE(s->Bells(), 1);
    // The message is written over the start of the status bar.
    EXPECT_EQ(s->RowText(25).rfind("lp: The printer \"office\" is on fire 1: Help,", 0), 0u) << s->RowText(25);
    EXPECT_EQ(s->ScreenText().find("more detail"), std::string::npos);
    ASSERT_TRUE(s->WaitUntil([&] { return StatusBarBack(*s); })) << s->ScreenText();
    s->Send("\x1b[F");  // End
    EXPECT_TRUE(s->WaitUntil([&] { return s->RowText(25).rfind(" End", 0) == 0; })) << s->ScreenText();
    s->Send("\x1b");
    ASSERT_TRUE(s->WaitForExit());
    EXPECT_EQ(s->ExitStatus(), 0);
}

// Whether the process ends within two seconds: a SIGKILL sent is not yet a
// process gone, so the wait is on the process's own descriptor.
bool EndsSoon(int pid)
{
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return errno == ESRCH;
    pollfd p{fd, POLLIN, 0};
    const bool ended = poll(&p, 1, 2000) == 1;
    close(fd);
    return ended;
}

// Ctrl-C, and the signals that end the viewer from outside, end the command
// with it: none is left running on its own.
TEST_F(CommandPrint, EveryWayOutWhileTheCommandRunsEndsTheCommand)
{
    struct WayOut {
        const char* what;
        const char* keys;
        int signal;
        int status;
    };
    for (const WayOut& w : {WayOut{"Ctrl-C", "\x03", 0, 255}, WayOut{"SIGTERM", nullptr, SIGTERM, 128 + SIGTERM},
                            WayOut{"SIGHUP", nullptr, SIGHUP, 128 + SIGHUP}}) {
        SCOPED_TRACE(w.what);
        // The stand-in tells its process id through a FIFO, then never ends.
        const fs::path told = dir / "told";
        fs::remove(told);
        ASSERT_EQ(mkfifo(told.c_str(), 0600), 0);
        const int reader = open(told.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        StandIn("lp", "echo $$ > " + told.string() + "\nexec /bin/sleep 60");
        auto s = Start("|lp");
        AskToPrint(*s);
        pollfd p{reader, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 10000), 1) << s->ScreenText();
        char pid_text[32] = {};
        ASSERT_GT(read(reader, pid_text, sizeof pid_text - 1), 0);
        close(reader);
        EXPECT_TRUE(s->WaitForText("PRINTING (press Esc to cancel)")) << s->ScreenText();
        if (w.keys != nullptr)
            s->Send(w.keys);
        else
            s->Signal(w.signal);
        ASSERT_TRUE(s->WaitForExit(2000));
        EXPECT_EQ(s->ExitStatus(), w.status);
        EXPECT_TRUE(EndsSoon(std::atoi(pid_text))) << "the command was left running";
        EXPECT_EQ(s->SttyBefore(), s->SttyAfter());
    }
}

// A FIFO whose reader stops reading: the viewer waits on it and on the
// keyboard together.
struct StalledPrinter : ::testing::Test {
    fs::path dir;
    int reader = -1;
    void SetUp() override
    {
        char name[] = "/tmp/vtr-e2e-stall-XXXXXX";
        dir = mkdtemp(name);
        ASSERT_EQ(mkfifo((dir / "lpt1").c_str(), 0600), 0);
        reader = open((dir / "lpt1").c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        fcntl(reader, F_SETPIPE_SZ, 4096);
    }
    void TearDown() override
    {
        close(reader);
        fs::remove_all(dir);
    }
    // The viewer started and its run stuck on the full pipe.
    std::unique_ptr<PtySession> StartStalled()
    {
        PtyOptions options;
        options.env = {"VTRMAN_PRINTER=" + (dir / "lpt1").string()};
        options.cwd = dir.string();
        auto s = std::make_unique<PtySession>(std::vector<std::string>{VTR_BUILD_DIR "/vtrman"}, 80, 25, options);
        EXPECT_TRUE(s->WaitForText("More..")) << s->ScreenText();
        CommandPrint::AskToPrint(*s);
        EXPECT_TRUE(s->WaitForText("PRINTING (press Esc to cancel)")) << s->ScreenText();
        EXPECT_TRUE(s->WaitForIdle(200));
        int queued = 0;
        ioctl(reader, FIONREAD, &queued);
        EXPECT_EQ(queued, 4096) << "the pipe is not full: nothing is stalled";
        return s;
    }
};

using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point start)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

TEST_F(StalledPrinter, EscEndsTheRunAtOnce)
{
    auto s = StartStalled();
    const auto start = Clock::now();
    s->Send("\x1b");
    ASSERT_TRUE(s->WaitUntil([&] { return StatusBarBack(*s); }, 2000)) << s->ScreenText();
    EXPECT_LT(MsSince(start), 500);
    // The viewer is in its key loop again, not on its way out.
    s->Send("\x1b[F");
    EXPECT_TRUE(s->WaitUntil([&] { return s->RowText(25).rfind(" End", 0) == 0; })) << s->ScreenText();
    s->Send("\x1b");
    ASSERT_TRUE(s->WaitForExit());
    EXPECT_EQ(s->ExitStatus(), 0);
}

TEST_F(StalledPrinter, CtrlCEndsTheProgramAtOnce)
{
    auto s = StartStalled();
    const auto start = Clock::now();
    s->Send("\x03");
    ASSERT_TRUE(s->WaitForExit(2000)) << s->ScreenText();
    EXPECT_LT(MsSince(start), 500);
    EXPECT_EQ(s->ExitStatus(), 255);
    EXPECT_EQ(s->SttyBefore(), s->SttyAfter());
}

}  // namespace
