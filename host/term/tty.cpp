/*
 * Holds the process's one terminal in a global TtyState that both the public calls and the signal
 * handlers use. SaveTtyModes must come before EnterRawMode, which fails otherwise;
 * SetTerminalStrings and SetExitCursorRow supply what the handlers write when they give the
 * terminal back. InstallSignalHandlers creates a non-blocking self-pipe, and the resize, continue
 * and stop handlers write a byte into it so that a main loop polling ResizeFd wakes up and calls
 * TakeResize. Code the handlers reach writes with write(2) from fixed buffers only.
 */
#include "host/term/tty.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "pc/files/replace_file.h"
#include "pc/printer/print_job.h"

namespace {

// Read by signal handlers, so fixed buffers and plain types only.
struct TtyState {
    // The terminal whose modes SetModes changes, set by SaveTtyModes.
    int fd = -1;
    int out_fd = -1;
    bool saved = false;
    // The handlers give the terminal back only while this is set.
    bool raw = false;
    termios saved_modes{};
    termios raw_modes{};
    std::array<char, 1024> give_back{};
    std::size_t give_back_len = 0;
    std::array<char, 1024> take_again{};
    std::size_t take_again_len = 0;
    // Self-pipe: [0] is the read end returned by ResizeFd, [1] is written by NotifyResize.
    int resize_pipe[2] = {-1, -1};
    bool handlers = false;
    // Where the cursor goes when a program that leaves its last screen in
    // the terminal gives it back; 0: where it is. Set outside the handlers.
    volatile sig_atomic_t exit_row = 0;
    volatile sig_atomic_t exit_newline = 0;
};

TtyState g_tty;

// Each of these goes to OnFatalSignal.
constexpr std::array<int, 4> kFatalSignals = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// Retries after EINTR and short writes, and gives up silently on any other error or a zero-length
// write, because handlers have nowhere to report one.
void RawWrite(int fd, const char* bytes, std::size_t len)
{
    while (len > 0) {
        const ssize_t n = write(fd, bytes, len);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        bytes += n;
        len -= static_cast<std::size_t>(n);
    }
}

// A terminal taken by a background process sends it SIGTTOU, and the
// continue that follows interrupts the call: it is made again until it holds.
int SetModes(const termios& modes)
{
    int result;
    do {
        // TCSADRAIN lets output already written, such as the give-back bytes, reach the terminal
        // before the modes change.
        result = tcsetattr(g_tty.fd, TCSADRAIN, &modes);
    } while (result != 0 && errno == EINTR);
    return result;
}

// CSI row H, and a line feed when the row is the terminal's last, written
// without the C library's formatting since signal handlers call it.
void WriteExitCursor()
{
    // Row 24 with newline set gives ESC [ 2 4 H, then a line feed. Digits are gathered lowest
    // first and copied back in reverse.
    const int row = g_tty.exit_row;
    if (row <= 0)
        return;
    std::array<char, 16> bytes{};
    std::size_t len = 0;
    bytes[len++] = '\x1b';
    bytes[len++] = '[';
    std::array<char, 8> digits{};
    std::size_t n = 0;
    for (int r = row; r > 0 && n < digits.size(); r /= 10)
        digits[n++] = static_cast<char>('0' + r % 10);
    while (n > 0)
        bytes[len++] = digits[--n];
    bytes[len++] = 'H';
    if (g_tty.exit_newline)
        bytes[len++] = '\n';
    RawWrite(g_tty.out_fd, bytes.data(), len);
}

// Order matters: the screen strings and the cursor move go out in raw mode, then the saved modes
// come back.
void GiveBack()
{
    RawWrite(g_tty.out_fd, g_tty.give_back.data(), g_tty.give_back_len);
    WriteExitCursor();
    if (g_tty.saved)
        SetModes(g_tty.saved_modes);
}

// The pipe is non-blocking, so a full pipe drops this byte instead of blocking the handler; the
// bytes already in it wake the reader anyway.
void NotifyResize()
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_tty.resize_pipe[1], &byte, 1);
}

void SetHandler(int sig, void (*handler)(int))
{
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART, so calls the signal interrupts fail with EINTR; RawWrite and SetModes retry
    // for that reason.
    sa.sa_flags = 0;
    sigaction(sig, &sa, nullptr);
}

void OnFatalSignal(int sig)
{
    const int saved_errno = errno;
    RemoveUnfinishedFile();
    EndPrintCommand();
    if (g_tty.raw)
        GiveBack();
    // With the default action back in place, the raised signal is delivered once the handler
    // returns, and the process dies of that signal.
    SetHandler(sig, SIG_DFL);
    raise(sig);
    errno = saved_errno;
}

void OnStop(int sig)
{
    const int saved_errno = errno;
    if (g_tty.raw)
        GiveBack();
    SetHandler(sig, SIG_DFL);
    // The signal is blocked while its handler runs: raised as it is, it
    // would only come back to this handler once it returns.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);  // stops here until continued
    // Blocked again so the handler returns with the signal mask it started with.
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    SetHandler(sig, OnStop);
    if (g_tty.raw) {
        SetModes(g_tty.raw_modes);
        RawWrite(g_tty.out_fd, g_tty.take_again.data(), g_tty.take_again_len);
        NotifyResize();  // the screen may have changed meanwhile: repaint it
    }
    errno = saved_errno;
}

// Saves errno because the write in NotifyResize can change the errno of the code the signal
// interrupted.
void OnResize(int)
{
    const int saved_errno = errno;
    NotifyResize();
    errno = saved_errno;
}

void CopyBytes(std::array<char, 1024>& to, std::size_t& len, std::string_view from)
{
    // Anything beyond 1024 bytes is silently dropped.
    len = std::min(from.size(), to.size());
    std::memcpy(to.data(), from.data(), len);
}

}  // namespace

bool IsTerminal(int fd) { return isatty(fd) == 1; }

int OpenControllingTerminal()
{
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Anything other than a terminal at that path counts as no controlling terminal.
    if (fd >= 0 && !IsTerminal(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

bool TerminalSize(int fd, int& cols, int& rows)
{
    winsize ws{};
    // A zero dimension counts as a failure, and cols and rows are left untouched.
    if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
        return false;
    cols = ws.ws_col;
    rows = ws.ws_row;
    return true;
}

bool SaveTtyModes(int fd)
{
    if (tcgetattr(fd, &g_tty.saved_modes) != 0)
        return false;
    g_tty.fd = fd;
    g_tty.saved = true;
    return true;
}

bool EnterRawMode()
{
    if (!g_tty.saved)
        return false;
    // Built from the saved modes, so settings not cleared here carry over. VMIN 1 with VTIME 0
    // makes a read wait for at least one byte.
    termios raw = g_tty.saved_modes;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Kept for OnStop, which reapplies it after a continue.
    g_tty.raw_modes = raw;
    if (SetModes(raw) != 0)
        return false;
    g_tty.raw = true;
    return true;
}

void RestoreTtyModes()
{
    if (g_tty.raw && g_tty.saved)
        SetModes(g_tty.saved_modes);
    // Cleared even when nothing was restored, so the handlers stop giving the terminal back.
    g_tty.raw = false;
}

void SetTerminalStrings(int out_fd, std::string_view give_back, std::string_view take_again)
{
    g_tty.out_fd = out_fd;
    CopyBytes(g_tty.give_back, g_tty.give_back_len, give_back);
    CopyBytes(g_tty.take_again, g_tty.take_again_len, take_again);
}

void SetExitCursorRow(int row, bool newline)
{
    g_tty.exit_newline = newline ? 1 : 0;
    g_tty.exit_row = row;
}

void IgnoreFileSizeSignal()
{
    SetHandler(SIGXFSZ, SIG_IGN);
}

void InstallSignalHandlers()
{
    if (g_tty.handlers)
        return;
    // The pipe is made once and kept across Remove and Install. If pipe fails, both ends stay -1:
    // ResizeFd returns -1 and the handler writes fail.
    if (g_tty.resize_pipe[0] < 0 && pipe(g_tty.resize_pipe) == 0) {
        for (int fd : g_tty.resize_pipe) {
            // Non-blocking on both ends: the handler never blocks on write, and the drain in
            // TakeResize stops at an empty pipe instead of waiting.
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    for (int sig : kFatalSignals)
        SetHandler(sig, OnFatalSignal);
    SetHandler(SIGTSTP, OnStop);
    SetHandler(SIGWINCH, OnResize);
    SetHandler(SIGCONT, OnResize);
    g_tty.handlers = true;
}

void RemoveSignalHandlers()
{
    if (!g_tty.handlers)
        return;
    for (int sig : kFatalSignals)
        SetHandler(sig, SIG_DFL);
    SetHandler(SIGTSTP, SIG_DFL);
    SetHandler(SIGWINCH, SIG_DFL);
    SetHandler(SIGCONT, SIG_DFL);
    g_tty.handlers = false;
}

int ResizeFd() { return g_tty.resize_pipe[0]; }

bool TakeResize()
{
    bool any = false;
    std::array<char, 64> buf{};
    // Drains everything, so any number of signals since the last call becomes a single true.
    while (g_tty.resize_pipe[0] >= 0 && read(g_tty.resize_pipe[0], buf.data(), buf.size()) > 0)
        any = true;
    return any;
}

void WriteAll(int fd, std::string_view bytes)
{
    RawWrite(fd, bytes.data(), bytes.size());
}
