/*
 * Starts a program on a fresh pseudo-terminal and feeds everything it writes into a libvterm
 * screen, so tests can query text, colours, cursor and bells. Start opens the master/slave pair,
 * records `stty -g`, and forks the child into its own session, optionally under a small
 * job-control leader (RunAsJob). Pump is the single wait point: it polls the master, the stderr
 * pipe and a pidfd, then DrainOutput appends bytes to output_ and the emulator, and CheckExit
 * reaps the child. Every WaitFor method loops over Pump until its own condition or deadline, and
 * the libvterm callbacks write cursor and bell state back into the session.
 */
#include "pty_harness.h"

#include "pc/cp437.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern "C" {
#include <vterm.h>
}

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Rounds down to whole milliseconds and clamps a passed deadline to 0, which callers treat as
// "time is up" and which poll also accepts as a non-blocking timeout.
int MsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

[[noreturn]] void Fail(const std::string& what)
{
    // Reads errno, so it must be called straight after the failing call and before anything else
    // can overwrite it.
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// The variables that change how the programs look are the test's to set.
bool InheritedVariable(const char* entry)
{
    // Each name includes its '=', so only exact names match: for "LANGUAGE=x" the first five bytes
    // "LANGU" differ from "LANG=", and the variable is kept.
    for (const char* name : {"TERM=", "NO_COLOR=", "VTR_DISPLAY=", "COLUMNS=", "LINES=", "LC_ALL=",
                             "LC_CTYPE=", "LANG="})
        if (std::strncmp(entry, name, std::strlen(name)) == 0)
            return false;
    return true;
}

// Sets NAME=value in env, replacing an earlier value of NAME.
void PutVariable(std::vector<std::string>& env, const std::string& entry)
{
    // Entries are expected to hold '='; name_end counts the '=', so "TERM=" matches "TERM=..." but
    // not "TERMINAL=...".
    const std::size_t name_end = entry.find('=') + 1;
    for (std::string& e : env)
        if (e.compare(0, name_end, entry, 0, name_end) == 0) {
            e = entry;
            return;
        }
    env.push_back(entry);
}

// The test's environment, in a UTF-8 locale unless the options say otherwise.
std::vector<std::string> ChildEnvironment(const PtyOptions& options)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (InheritedVariable(*e))
            env.emplace_back(*e);
    // The test's overrides come last so that options.env can replace TERM or LC_ALL, which are set
    // just before.
    PutVariable(env, "TERM=" + options.term);
    PutVariable(env, "LC_ALL=C.UTF-8");
    for (const std::string& extra : options.env)
        PutVariable(env, extra);
    return env;
}

// The pointers refer into the strings' own buffers, so the vector of strings must outlive the
// result and must not be changed while it is used; the trailing nullptr is the terminator execve
// needs.
std::vector<char*> CStrings(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

int ColorIndex(const VTermColor& c, bool is_fg)
{
    // -1 means the terminal's default colour, an indexed colour keeps its palette index (0-255),
    // and anything else becomes -2.
    if (is_fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c))
        return -1;
    if (VTERM_COLOR_IS_INDEXED(&c))
        return c.indexed.idx;
    return -2;  // an RGB colour: the programs never send one
}

// Reads what fd has without waiting; appends it to out. False at end of file.
bool ReadSome(int fd, std::string& out)
{
    std::array<char, 4096> buf{};
    for (;;) {
        const ssize_t n = read(fd, buf.data(), buf.size());
        if (n > 0) {
            out.append(buf.data(), static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // true only when the descriptor would block (all that is available has been read); end of
        // file and any other read error give false.
        return n < 0 && errno == EAGAIN;
    }
}

}  // namespace

struct PtyCallbacks {
    // Only cursor visibility is recorded; returning 1 for every property tells libvterm it was
    // handled.
    static int SetTermProp(VTermProp prop, VTermValue* value, void* user)
    {
        if (prop == VTERM_PROP_CURSORVISIBLE)
            static_cast<PtySession*>(user)->cursor_visible_ = value->boolean != 0;
        return 1;
    }
    static int MoveCursor(VTermPos pos, VTermPos, int, void* user)
    {
        auto* s = static_cast<PtySession*>(user);
        // libvterm positions are 0-based; the session reports 1-based rows and columns like the
        // rest of its interface.
        s->cursor_row_ = pos.row + 1;
        s->cursor_col_ = pos.col + 1;
        return 1;
    }
    static int Bell(void* user)
    {
        ++static_cast<PtySession*>(user)->bells_;
        return 1;
    }
    static void Output(const char* bytes, std::size_t len, void* user)
    {
        // Answers to the program's queries (device attributes, cursor reports).
        auto* s = static_cast<PtySession*>(user);
        [[maybe_unused]] const ssize_t n = write(s->master_, bytes, len);
    }
};

namespace {
// Positional initialiser, so the entries must stay in the field order of VTermScreenCallbacks; a
// null entry leaves that event unhandled.
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr,                     // damage
    nullptr,                     // moverect
    PtyCallbacks::MoveCursor,    // movecursor
    PtyCallbacks::SetTermProp,   // settermprop
    PtyCallbacks::Bell,          // bell
    nullptr,                     // resize
    nullptr,                     // sb_pushline
    nullptr,                     // sb_popline
};
}  // namespace

PtySession::PtySession(std::vector<std::string> argv, int cols, int rows, PtyOptions options)
    : cols_(cols), rows_(rows)
{
    // libvterm takes rows before columns, the reverse of this constructor's argument order.
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, PtyCallbacks::Output, this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
    // With the alternate screen enabled, a program that switches to it is shown there and its
    // return restores the main screen, as in a real terminal.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
    // Started last, so the emulator and every callback are in place before the child can write
    // anything.
    Start(argv, options);
}

PtySession::~PtySession()
{
    // Only an unreaped child is killed and waited for, so no zombie is left behind; for a job the
    // SIGKILL reaches the leader's pid only.
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {master_, slave_, stderr_pipe_, pidfd_})
        if (fd >= 0)
            close(fd);
    if (vt_ != nullptr)
        vterm_free(vt_);
}

// In the session leader: what a job-control shell does for a command, or
// for `program &` and a later `fg`. Ends with the job's status.
[[noreturn]] static void RunAsJob(std::vector<char*>& args, std::vector<char*>& env, bool background)
{
    // The job gets its own process group, and the leader also calls setpgid on it, so the group
    // exists whichever process runs first.
    const pid_t job = fork();
    if (job == 0) {
        setpgid(0, 0);
        if (!background) {
            // tcsetpgrp from a process that is not yet in the foreground raises SIGTTOU; ignoring
            // it for the call lets a foreground job take the terminal itself.
            signal(SIGTTOU, SIG_IGN);
            tcsetpgrp(STDIN_FILENO, getpid());
            signal(SIGTTOU, SIG_DFL);
        }
        execve(args[0], args.data(), env.data());
        _exit(127);
    }
    setpgid(job, job);
    bool waiting_for_fg = background;
    int status = 0;
    // WUNTRACED also reports stops. For a background start, the first stop is the job's attempt to
    // use the terminal: the leader hands it the terminal and continues it. Any later stop makes
    // the leader stop itself, so that the test sees a stop on pid_; once the leader is continued,
    // it passes SIGCONT on to the whole job group.
    while (waitpid(job, &status, WUNTRACED) == job) {
        if (WIFSTOPPED(status)) {
            if (waiting_for_fg) {
                waiting_for_fg = false;
                tcsetpgrp(STDIN_FILENO, job);
            } else {
                raise(SIGSTOP);
            }
            kill(-job, SIGCONT);
            continue;
        }
        // The leader exits with the job's status, mapping a signal death to 128 + signal; 126 is
        // used only if waitpid fails.
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    _exit(126);
}

void PtySession::Start(const std::vector<std::string>& argv, const PtyOptions& options)
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        Fail("posix_openpt");
    std::array<char, 128> name{};
    if (ptsname_r(master_, name.data(), name.size()) != 0)
        Fail("ptsname_r");
    // The parent keeps its own slave descriptor open, which RunStty needs to inspect the terminal
    // both before the child starts and after it ends.
    slave_ = open(name.data(), O_RDWR | O_NOCTTY);
    if (slave_ < 0)
        Fail("open slave");
    winsize ws{};
    if (!options.no_size) {
        ws.ws_col = static_cast<unsigned short>(cols_);
        ws.ws_row = static_cast<unsigned short>(rows_);
    }
    // When no_size is set, the winsize stays all zero, so the program sees a 0x0 terminal while
    // the emulator keeps cols_ x rows_.
    ioctl(master_, TIOCSWINSZ, &ws);
    stty_before_ = RunStty();

    int err_pipe[2] = {-1, -1};
    if (!options.stderr_to_terminal && pipe(err_pipe) != 0)
        Fail("pipe");
    // argv is copied because CStrings needs mutable strings, and both pointer vectors are built
    // before fork, so the child only makes system calls until execve.
    std::vector<std::string> args = argv;
    job_ = options.as_job || options.start_in_background;
    std::vector<std::string> env = ChildEnvironment(options);
    std::vector<char*> c_args = CStrings(args);
    std::vector<char*> c_env = CStrings(env);

    pid_ = fork();
    if (pid_ < 0)
        Fail("fork");
    if (pid_ == 0) {
        // setsid puts the child in a new session with no controlling terminal, and TIOCSCTTY then
        // makes the slave its controlling terminal, so job-control signals and tcgetpgrp on the
        // master refer to it.
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        const int in = options.stdin_from_null ? open("/dev/null", O_RDONLY) : slave_;
        dup2(in, STDIN_FILENO);
        dup2(slave_, STDOUT_FILENO);
        dup2(options.stderr_to_terminal ? slave_ : err_pipe[1], STDERR_FILENO);
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0)
            _exit(126);
        // Closes the master, the slave's original descriptor and the pipe's read end in the child,
        // leaving only the standard descriptors for the program.
        closefrom(3);
        if (options.as_job || options.start_in_background)
            RunAsJob(c_args, c_env, options.start_in_background);
        execve(c_args[0], c_args.data(), c_env.data());
        _exit(127);
    }
    // Without the parent's write end, the pipe reaches end of file once the program and its
    // children have closed theirs.
    if (err_pipe[1] >= 0)
        close(err_pipe[1]);
    stderr_pipe_ = err_pipe[0];
    if (stderr_pipe_ >= 0)
        fcntl(stderr_pipe_, F_SETFL, fcntl(stderr_pipe_, F_GETFL) | O_NONBLOCK);
    // Non-blocking reads let ReadSome empty the master without waiting, and let Send see EAGAIN
    // when the terminal's input queue is full.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // If pidfd_open fails, pidfd_ stays -1; poll skips negative descriptors and Pump then waits in
    // short slices.
    pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

std::string PtySession::RunStty()
{
    int out[2];
    if (pipe(out) != 0)
        Fail("pipe");
    const pid_t pid = fork();
    if (pid == 0) {
        // stty reads the terminal settings from its standard input, so the slave is placed there;
        // the parent reads its output until end of file, which comes when stty exits.
        dup2(slave_, STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        closefrom(3);
        execlp("stty", "stty", "-g", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    std::array<char, 512> buf{};
    ssize_t n;
    while ((n = read(out[0], buf.data(), buf.size())) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            text.append(buf.data(), static_cast<std::size_t>(n));
    close(out[0]);
    waitpid(pid, nullptr, 0);
    // Trailing newlines are stripped so that settings taken before and after can be compared as
    // plain strings.
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

const std::string& PtySession::SttyAfter()
{
    // Taken once, on the first call after exit, and cached; before the exit it stays empty.
    if (stty_after_.empty() && exited_)
        stty_after_ = RunStty();
    return stty_after_;
}

void PtySession::Send(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = write(master_, bytes.data(), bytes.size());
        // EAGAIN means the program is not reading and the terminal input is full; draining its
        // output can unblock a program that is itself stuck writing. Any other error, or a zero
        // write, drops the remaining bytes.
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            Pump(10);  // the program is not reading: take its output meanwhile
            continue;
        }
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void PtySession::Resize(int cols, int rows)
{
    cols_ = cols;
    rows_ = rows;
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    // Changing the size on the master makes the kernel send SIGWINCH to the terminal's foreground
    // group; the emulator is resized to match.
    ioctl(master_, TIOCSWINSZ, &ws);
    vterm_set_size(vt_, rows, cols);
}

void PtySession::Signal(int sig)
{
    if (pid_ <= 0 || exited_)
        return;
    // For a job, pid_ is the leader. Other signals go to the terminal's foreground group, but not
    // while the leader's own group holds it; SIGCONT goes to the leader, which continues the job.
    if (job_ && sig != SIGCONT) {
        const pid_t foreground = tcgetpgrp(master_);
        if (foreground > 0 && foreground != pid_)
            kill(-foreground, sig);
        return;
    }
    kill(pid_, sig);
}

bool PtySession::WaitForStop(int timeout_ms)
{
    // SIGCHLD held back so that the wait can sleep on it; a stop before
    // that is still seen by waitid.
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    sigset_t old;
    pthread_sigmask(SIG_BLOCK, &child, &old);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    bool stopped = false;
    for (;;) {
        siginfo_t info{};
        // WNOWAIT leaves the stop unconsumed, so the same stop can be seen again later, and
        // CheckExit's waitpid still sees only the exit.
        if (waitid(P_PID, static_cast<id_t>(pid_), &info, WSTOPPED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid_) {
            stopped = true;
            break;
        }
        // Output is drained on each pass so that a program blocked writing to a full terminal can
        // go on and reach its stop.
        DrainOutput();
        const int left = MsLeft(deadline);
        if (left == 0)
            break;
        const timespec wait{left / 1000, static_cast<long>(left % 1000) * 1000000L};
        // Returns early when a SIGCHLD is pending; a SIGCHLD that arrived before this call stays
        // pending because the signal is blocked, so no wake-up is lost.
        sigtimedwait(&child, nullptr, &wait);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    DrainOutput();
    return stopped;
}

void PtySession::DrainOutput()
{
    std::string chunk;
    ReadSome(master_, chunk);
    if (!chunk.empty()) {
        output_ += chunk;
        vterm_input_write(vt_, chunk.data(), chunk.size());
    }
    if (stderr_pipe_ >= 0)
        ReadSome(stderr_pipe_, stderr_);
}

void PtySession::CheckExit()
{
    if (exited_ || pid_ <= 0)
        return;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_)
        return;
    exited_ = true;
    exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Reads what the program left behind after it exited, so Output and the screen are complete
    // once Exited is true.
    DrainOutput();
}

bool PtySession::Pump(int timeout_ms)
{
    CheckExit();
    if (exited_)
        return false;
    // A stderr_pipe_ or pidfd_ of -1 is ignored by poll; a readable pidfd means the child has
    // ended.
    std::array<pollfd, 3> fds = {{{master_, POLLIN, 0}, {stderr_pipe_, POLLIN, 0}, {pidfd_, POLLIN, 0}}};
    // Without a process descriptor the exit is noticed at the next slice.
    const int wait = pidfd_ >= 0 ? timeout_ms : std::min(timeout_ms, 20);
    const int n = poll(fds.data(), fds.size(), wait);
    const std::size_t before = output_.size();
    if (n > 0)
        DrainOutput();
    CheckExit();
    // true when new terminal output arrived or the child ended; stderr bytes alone do not count.
    return output_.size() != before || exited_;
}

bool PtySession::WaitUntil(const std::function<bool()>& condition, int timeout_ms)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (condition())
            return true;
        // The condition is checked once more after the exit, since the final output is drained at
        // that point.
        if (exited_ || MsLeft(deadline) == 0)
            return false;
        Pump(MsLeft(deadline));
    }
}

bool PtySession::WaitForText(std::string_view text, int timeout_ms)
{
    return WaitUntil([&] { return ScreenText().find(text) != std::string::npos; }, timeout_ms);
}

bool PtySession::WaitForIdle(int idle_ms, int timeout_ms)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (exited_)
            return true;
        const int left = MsLeft(deadline);
        if (left == 0)
            return false;
        // The quiet window restarts after every piece of output, so the program must stay silent
        // for a full idle_ms before the deadline. For example, with idle_ms 100, output at 60 ms
        // starts a new 100 ms window.
        auto quiet_until = Clock::now() + std::chrono::milliseconds(idle_ms);
        bool got_output = false;
        while (!exited_ && MsLeft(quiet_until) > 0) {
            const std::size_t before = output_.size();
            Pump(std::min(MsLeft(quiet_until), MsLeft(deadline)));
            if (output_.size() != before) {
                got_output = true;
                break;
            }
            if (MsLeft(deadline) == 0)
                return false;
        }
        if (!got_output)
            return true;
    }
}

bool PtySession::WaitForExit(int timeout_ms)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!exited_) {
        if (MsLeft(deadline) == 0)
            return false;
        Pump(MsLeft(deadline));
    }
    return true;
}

CellInfo PtySession::Cell(int col, int row) const
{
    CellInfo info;
    VTermScreenCell cell{};
    VTermPos pos{row - 1, col - 1};
    // A position off the screen returns 0, and the default CellInfo (" ", default colours) is
    // returned.
    if (vterm_screen_get_cell(screen_, pos, &cell) == 0)
        return info;
    std::string text;
    // A cell can hold a base character plus combining characters; they are all joined as UTF-8,
    // and an empty cell keeps the text " ".
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
        AppendUtf8(text, cell.chars[i]);
    if (!text.empty())
        info.text = std::move(text);
    info.fg = ColorIndex(cell.fg, true);
    info.bg = ColorIndex(cell.bg, false);
    info.bold = cell.attrs.bold != 0;
    info.underline = cell.attrs.underline != 0;
    info.blink = cell.attrs.blink != 0;
    info.reverse = cell.attrs.reverse != 0;
    return info;
}

std::string PtySession::RowText(int row) const
{
    std::string text;
    // Columns are joined in order and empty cells contribute " ", so column positions are kept up
    // to the last trailing blanks, which are then cut.
    for (int col = 1; col <= cols_; ++col)
        text += Cell(col, row).text;
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::string PtySession::ScreenText() const
{
    std::string text;
    for (int row = 1; row <= rows_; ++row)
        text += RowText(row) + '\n';
    return text;
}

bool HasForeground(const CellInfo& c, int pc)
{
    // Maps a PC colour number to its ANSI index: for example, PC 1 (blue) becomes ANSI 4, and PC 9
    // matches fg 12, or fg 4 with bold. A dark colour matches only when the cell is not bold.
    constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int ansi = kAnsi[pc & 7];
    if (pc < 8)
        return c.fg == ansi && !c.bold;
    return c.fg == ansi + 8 || (c.fg == ansi && c.bold);
}

std::string Cells(const PtySession& s, int row, int from, int n)
{
    std::string out;
    // Covers columns from through from + n - 1; columns past the screen give " ".
    for (int col = from; col < from + n; ++col)
        out += s.Cell(col, row).text;
    return out;
}

int RunToEnd(const std::vector<std::string>& argv)
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // execv does no PATH search and passes on the test's own environment unchanged; a failed
        // exec exits with 127.
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    // -1 covers a failed fork, a failed wait, or an end by signal.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
