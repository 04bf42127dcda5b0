// Faults from the world outside the programs: the terminal going away, a
// printer whose reader leaves, a file system that fills up.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pty_harness.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// A program in a pseudo-terminal whose far end the test closes, reaped with
// wait4 so that the processor time it used is known. The pty harness keeps
// its end open to the last, so this case has its own small runner.
class HangupRun {
public:
    HangupRun(std::string program, bool controlling_terminal)
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return;
        std::array<char, 128> name{};
        if (ptsname_r(master_, name.data(), name.size()) != 0)
            return;
        const int slave = open(name.data(), O_RDWR | O_NOCTTY);
        winsize ws{};
        ws.ws_col = 80;
        ws.ws_row = 25;
        ioctl(master_, TIOCSWINSZ, &ws);
        std::vector<std::string> env_strings = {"TERM=xterm-256color", "LC_ALL=C.UTF-8"};
        std::vector<char*> argv = {program.data(), nullptr};
        std::vector<char*> envp;
        for (std::string& e : env_strings)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            // Without this the terminal is not the session's, and its loss
            // reaches the program only as failing reads and writes.
            if (controlling_terminal)
                ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, STDIN_FILENO);
            dup2(slave, STDOUT_FILENO);
            dup2(slave, STDERR_FILENO);
            closefrom(3);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(slave);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    }
    ~HangupRun()
    {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : {master_, pidfd_})
            if (fd >= 0)
                close(fd);
    }
    HangupRun(const HangupRun&) = delete;
    HangupRun& operator=(const HangupRun&) = delete;

    bool Started() const { return pid_ > 0 && pidfd_ >= 0; }

    // Waits until the program's output holds text.
    bool WaitForOutput(std::string_view text, int timeout_ms = 10000)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (output_.find(text) == std::string::npos) {
            pollfd fd{master_, POLLIN, 0};
            if (MsLeft(deadline) == 0 || poll(&fd, 1, MsLeft(deadline)) <= 0)
                return false;
            std::array<char, 4096> buf{};
            const ssize_t n = read(master_, buf.data(), buf.size());
            if (n <= 0)
                return false;
            output_.append(buf.data(), static_cast<std::size_t>(n));
        }
        return true;
    }
    void Send(std::string_view bytes)
    {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void CloseTerminal()
    {
        close(master_);
        master_ = -1;
    }
    // Waits for the end of the program and reaps it with its resource use.
    bool WaitForExit(int timeout_ms = 10000)
    {
        pollfd fd{pidfd_, POLLIN, 0};
        if (poll(&fd, 1, timeout_ms) <= 0)
            return false;
        reaped_ = wait4(pid_, &status_, 0, &usage_) == pid_;
        return reaped_;
    }
    int Status() const { return status_; }
    double CpuSeconds() const
    {
        const auto seconds = [](const timeval& t) {
            return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
        };
        return seconds(usage_.ru_utime) + seconds(usage_.ru_stime);
    }

private:
    int master_ = -1;
    int pidfd_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    rusage usage_{};
    std::string output_;
};

// Where a program waits when its terminal goes: each key reader the viewer
// has, and vtrprint's two questions.
struct WaitingCase {
    const char* program;
    const char* where;
    const char* ready;  // output of the first screen
    const char* keys;
    const char* shown;  // output that says the program is there
};
const WaitingCase kWaitingCases[] = {
    {"vtrman", "key loop", "Esc: quit", "", "Esc: quit"},
    {"vtrman", "Find field", "Esc: quit", "f", "Find: "},
    {"vtrman", "help panel", "Esc: quit", "\x1bOP", "exit help"},
    {"vtrman", "Yes/No question", "Esc: quit", "pfw", "(Y/N)"},
    {"vtrprint", "printer menu", "Choice (1..9):", "", "Choice (1..9):"},
    {"vtrprint", "save question", "Choice (1..9):", "1", "(Y/N)"},
};

std::string ProgramPath(const char* program) { return std::string(VTR_BUILD_DIR) + "/" + program; }

// A program spinning on a dead terminal would use the processor for the
// whole wait; ending cleanly takes a small part of a second.
constexpr double kCpuLimitSeconds = 1.0;

// Closes the terminal in each place the programs wait for a key; expect_end
// judges the wait status each run ended with.
template <typename ExpectEnd>
void LoseTheTerminalInEachWait(bool controlling_terminal, ExpectEnd expect_end)
{
    for (const WaitingCase& c : kWaitingCases) {
        SCOPED_TRACE(std::string(c.program) + " in the " + c.where);
        HangupRun run(ProgramPath(c.program), controlling_terminal);
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitForOutput(c.ready));
        run.Send(c.keys);
        ASSERT_TRUE(run.WaitForOutput(c.shown));
        run.CloseTerminal();
        ASSERT_TRUE(run.WaitForExit()) << "still running 10 s after the terminal went";
        expect_end(run.Status());
        EXPECT_LT(run.CpuSeconds(), kCpuLimitSeconds);
    }
}

TEST(TerminalGoesAway, AsTheControllingTerminalItsLossEndsTheProgramByTheHangup)
{
    LoseTheTerminalInEachWait(true, [](int status) {
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), SIGHUP);
    });
}

// No hangup signal comes to a program whose terminal is not its session's:
// it sees reads fail with EIO and must end on the first of them.
TEST(TerminalGoesAway, OutsideItsSessionTheProgramEndsOnTheFailedRead)
{
    LoseTheTerminalInEachWait(false, [](int status) {
        ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 1);
    });
}

// A hangup with the terminal still there: the terminal gets its modes and
// main screen back before the program dies of the signal.
TEST(TerminalGoesAway, SighupGivesTheTerminalBack)
{
    PtySession s({VTR_BUILD_DIR "/vtrman"});
    ASSERT_TRUE(s.WaitForText("Esc: quit")) << s.ScreenText();
    const std::size_t before = s.BytesReceived();
    s.Signal(SIGHUP);
    ASSERT_TRUE(s.WaitForExit());
    EXPECT_EQ(s.ExitStatus(), 128 + SIGHUP);
    EXPECT_NE(s.Output().find("\x1b[?1049l", before), std::string::npos) << "main screen not restored";
    EXPECT_EQ(s.SttyAfter(), s.SttyBefore());
}

struct TempDir {
    fs::path path;
    TempDir()
    {
        char name[] = "/tmp/vtr-faults-XXXXXX";
        path = mkdtemp(name);
    }
    ~TempDir()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

// Drives the manual's print command with one key for each prompt as it comes.
void Answer(PtySession& s, std::initializer_list<std::pair<const char*, const char*>> prompts_and_keys)
{
    for (const auto& [prompt, key] : prompts_and_keys) {
        ASSERT_TRUE(s.WaitForText(prompt)) << prompt << "\n" << s.ScreenText();
        s.Send(key);
    }
}

// After a failed output the viewer still answers keys and ends normally.
void ExpectViewerGoesOn(PtySession& s)
{
    ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(25).find("<F>ind") != std::string::npos; }))
        << s.ScreenText();
    s.Send("\x1b[F");  // End
    EXPECT_TRUE(s.WaitUntil([&] { return s.RowText(25).rfind(" End", 0) == 0; })) << s.ScreenText();
    s.Send("\x1b");
    ASSERT_TRUE(s.WaitForExit());
    EXPECT_EQ(s.ExitStatus(), 0);
}

TEST(PrinterGoesAway, AFifoWhoseReaderLeavesMidRunNeitherKillsNorStopsTheViewer)
{
    TempDir dir;
    const fs::path fifo = dir.path / "lpt1";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // A small pipe that the manual's pages overfill, so the reader leaves
    // while the viewer still has most of the output to write.
    fcntl(reader, F_SETPIPE_SZ, 4096);
    PtyOptions options;
    options.env = {"VTRMAN_PRINTER=" + fifo.string()};
    options.cwd = dir.path.string();
    PtySession s({VTR_BUILD_DIR "/vtrman"}, 80, 25, options);
    ASSERT_TRUE(s.WaitForText("Esc: quit")) << s.ScreenText();
    s.Send("p");
    Answer(s, {{"<P>rinter or <F>ile", "p"}, {"<W>hole manuscript", "w"}, {"Printing page length:", "\r"},
               {"Pause after each page", "n"}, {"Epson printer codes", "n"}});
    // The banner goes up once the printer is open; before that the FIFO had
    // only the ready test's brief open, which reads as an end of file.
    ASSERT_TRUE(s.WaitForText("PRINTING")) << s.ScreenText();
    pollfd fd{reader, POLLIN, 0};
    ASSERT_EQ(poll(&fd, 1, 10000), 1) << "nothing reached the printer";
    std::array<char, 64> first{};
    ASSERT_EQ(read(reader, first.data(), first.size()), 64);
    EXPECT_EQ(std::string(first.data(), 3), "\x1b" "C" "\x42") << "the page length comes first";
    close(reader);
    // The printer's failure is not reported, as on the real port: the run
    // goes to its end and the viewer is back in its key loop.
    ExpectViewerGoesOn(s);
    EXPECT_EQ(s.ScreenText().find("Out of disk space"), std::string::npos);
}

// A FIFO typed as the export file, with nobody reading it, must not hold the
// viewer in the open for good: it cannot be written, as a missing directory
// cannot. With a reader that leaves during the export, the run fails as a
// full disk does.
TEST(PrinterGoesAway, ExportIntoAFifo)
{
    TempDir dir;
    const fs::path fifo = dir.path / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    PtyOptions options;
    options.cwd = dir.path.string();
    PtySession s({VTR_BUILD_DIR "/vtrman"}, 80, 25, options);
    ASSERT_TRUE(s.WaitForText("Esc: quit")) << s.ScreenText();
    s.Send("p");
    Answer(s, {{"<P>rinter or <F>ile", "f"}, {"<W>hole manuscript", "w"}, {"style characters to file", "n"},
               {"Send to file:", "pipe\r"}, {"Overwrite", "y"}});
    ASSERT_TRUE(s.WaitForText("File not found")) << s.ScreenText();
    ASSERT_TRUE(s.WaitUntil([&] { return s.RowText(25).find("<F>ind") != std::string::npos; }))
        << s.ScreenText();

    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fcntl(reader, F_SETPIPE_SZ, 4096);
    s.Send("p");
    Answer(s, {{"<P>rinter or <F>ile", "f"}, {"<W>hole manuscript", "w"}, {"style characters to file", "n"},
               {"Send to file:", "pipe\r"}, {"Overwrite", "y"}});
    ASSERT_TRUE(s.WaitForText("SENDING TO FILE")) << s.ScreenText();
    pollfd fd{reader, POLLIN, 0};
    ASSERT_EQ(poll(&fd, 1, 10000), 1);
    close(reader);
    ASSERT_TRUE(s.WaitForText("Out of disk space")) << s.ScreenText();
    ExpectViewerGoesOn(s);
}

// A file system that is full after a few kilobytes, made in a mount
// namespace of its own: a new user namespace where the system allows one
// (no privileges needed), or a mount namespace alone for root. Returns the
// command prefix that runs a shell script there, or empty with the reason.
std::vector<std::string> SmallFileSystemShell(const fs::path& mount_point, std::string& why_not)
{
    std::string unshare;
    for (const char* p : {"/usr/bin/unshare", "/bin/unshare"})
        if (access(p, X_OK) == 0)
            unshare = p;
    if (unshare.empty()) {
        why_not = "no unshare program";
        return {};
    }
    const std::string probe =
        " sh -c 'mount -t tmpfs -o size=8k tmpfs " + mount_point.string() + "' 2>/dev/null";
    using Flags = std::vector<std::string>;
    for (const Flags& flags : {Flags{"--user", "--map-root-user", "--mount"}, Flags{"--mount"}}) {
        std::string command = unshare;
        for (const std::string& f : flags)
            command += " " + f;
        if (std::system((command + probe).c_str()) == 0) {
            std::vector<std::string> prefix = {unshare};
            prefix.insert(prefix.end(), flags.begin(), flags.end());
            prefix.insert(prefix.end(), {"/bin/sh", "-c"});
            return prefix;
        }
    }
    why_not = "this system allows no mount namespace for a small tmpfs "
              "(unshare --user --mount and unshare --mount both failed)";
    return {};
}

constexpr const char* kFullAfter = "8k";  // the manual's export is half as long again

TEST(FileSystemFills, ExportReportsOutOfDiskSpaceAndTheViewerGoesOn)
{
    TempDir dir;
    const fs::path mount_point = dir.path / "fs";
    fs::create_directory(mount_point);
    std::string why_not;
    std::vector<std::string> argv = SmallFileSystemShell(mount_point, why_not);
    if (argv.empty())
        GTEST_SKIP() << why_not;
    argv.push_back("mount -t tmpfs -o size=" + std::string(kFullAfter) + " tmpfs fs && cd fs && " +
                   VTR_BUILD_DIR "/vtrman; echo \"after: exit=$? size=$(wc -c < manual.out)\"");
    PtyOptions options;
    options.cwd = dir.path.string();
    PtySession s(argv, 80, 25, options);
    ASSERT_TRUE(s.WaitForText("Esc: quit")) << s.ScreenText() << s.StderrText();
    s.Send("p");
    Answer(s, {{"<P>rinter or <F>ile", "f"}, {"<W>hole manuscript", "w"}, {"style characters to file", "n"},
               {"Send to file:", "manual.out\r"}});
    ASSERT_TRUE(s.WaitForText("Out of disk space")) << s.ScreenText();
    EXPECT_GE(s.Bells(), 1);
    ExpectViewerGoesOn(s);
    // The partly written file stays, as much of it as the file system held.
    EXPECT_NE(s.ScreenText().find("after: exit=0 size=8192"), std::string::npos) << s.ScreenText();
}

// Under a file-size limit the write that passes it fails as a full disk
// does; the signal that comes with it neither kills the viewer nor leaves
// the terminal raw.
TEST(FileSystemFills, AFileSizeLimitReportsOutOfDiskSpace)
{
    TempDir dir;
    PtyOptions options;
    options.cwd = dir.path.string();
    PtySession s({"/bin/sh", "-c", "ulimit -f 4 && exec " VTR_BUILD_DIR "/vtrman"}, 80, 25, options);
    ASSERT_TRUE(s.WaitForText("Esc: quit")) << s.ScreenText() << s.StderrText();
    s.Send("p");
    Answer(s, {{"<P>rinter or <F>ile", "f"}, {"<W>hole manuscript", "w"}, {"style characters to file", "n"},
               {"Send to file:", "manual.out\r"}});
    ASSERT_TRUE(s.WaitForText("Out of disk space")) << s.ScreenText();
    ExpectViewerGoesOn(s);
    EXPECT_EQ(s.SttyAfter(), s.SttyBefore());
    EXPECT_GT(fs::file_size(dir.path / "manual.out"), 0u);
    EXPECT_LE(fs::file_size(dir.path / "manual.out"), 4096u);
}

// The path that needs no namespace: /dev/full fails every write with ENOSPC.
TEST(FileSystemFills, ExportToDevFullReportsOutOfDiskSpace)
{
    PtySession s({VTR_BUILD_DIR "/vtrman"});
    ASSERT_TRUE(s.WaitForText("Esc: quit")) << s.ScreenText();
    s.Send("p");
    Answer(s, {{"<P>rinter or <F>ile", "f"}, {"<W>hole manuscript", "w"}, {"style characters to file", "y"},
               {"Send to file:", "/dev/full\r"}, {"Overwrite", "y"}});
    ASSERT_TRUE(s.WaitForText("Out of disk space")) << s.ScreenText();
    ExpectViewerGoesOn(s);
}

TEST(FileSystemFills, VtrprintKeepsTheEarlierPrinterFile)
{
    TempDir dir;
    const fs::path mount_point = dir.path / "fs";
    fs::create_directory(mount_point);
    std::string why_not;
    std::vector<std::string> argv = SmallFileSystemShell(mount_point, why_not);
    if (argv.empty())
        GTEST_SKIP() << why_not;
    // The product directory holds the editor and its earlier configuration;
    // a filler then takes every block that is left.
    argv.push_back(std::string("mount -t tmpfs -o size=") + kFullAfter + " tmpfs fs && cd fs && "
                   "printf earlier > vantor.prn && : > vantor.exe && "
                   "{ head -c 1000000 /dev/zero > fill 2>/dev/null; true; } && " +
                   std::string(VTR_BUILD_DIR) + "/vtrprint; "
                   "echo \"prn=[$(cat vantor.prn)] files=[$(ls | tr '\\n' ' ')]\"");
    PtyOptions options;
    options.cwd = dir.path.string();
    PtySession s(argv, 80, 25, options);
    ASSERT_TRUE(s.WaitForText("Choice (1..9):")) << s.ScreenText() << s.StderrText();
    s.Send("1");
    ASSERT_TRUE(s.WaitForText("(Y/N)")) << s.ScreenText();
    s.Send("Y");
    ASSERT_TRUE(s.WaitForExit()) << s.ScreenText();
    EXPECT_EQ(s.ExitStatus(), 0);
    const std::string screen = s.ScreenText();
    EXPECT_NE(screen.find("Out of disk space"), std::string::npos) << screen;
    EXPECT_NE(screen.find("prn=[earlier] files=[fill vantor.exe vantor.prn ]"), std::string::npos) << screen;
}

}  // namespace
