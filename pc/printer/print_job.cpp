#include "pc/printer/print_job.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "pc/keyboard.h"
#include "pc/printer/printer.h"

extern char** environ;

namespace {

constexpr std::string_view kPrinterNotReady = "   PRINTER NOT READY   ";
constexpr std::size_t kRowWidth = 80;
constexpr std::uint8_t kEscKey = 27;
// While the command's standard error is open its output or end wakes the
// wait; after that its exit is looked for this often.
constexpr int kErrorWaitMs = 500;
constexpr int kExitLookMs = 20;
constexpr int kReadsPerLook = 64;

// Signals the command gets with their default action whatever this program
// does with them: SIGPIPE is ignored here, and an ignored signal would stay
// ignored across the exec.
constexpr int kDefaultSignals[] = {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP,
                                   SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD, SIGWINCH};

// The process group of the command that runs, for the handlers of the
// signals that end the program; 0 while none runs.
volatile std::sig_atomic_t g_running_group = 0;

// A started command, killed with everything it started and waited for when
// it is left before it ended: on Esc, and on Ctrl-C, which ends the program.
// A signal that ends the program kills it through g_running_group.
struct CommandChild {
    pid_t pid = -1;
    CommandChild() = default;
    CommandChild(const CommandChild&) = delete;
    CommandChild& operator=(const CommandChild&) = delete;
    ~CommandChild()
    {
        if (pid <= 0)
            return;
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        g_running_group = 0;
    }
    void Started(pid_t started)
    {
        pid = started;
        g_running_group = started > 0 ? started : 0;
    }
    // Waited for already, or never started: nothing is left to kill.
    void Gone()
    {
        pid = -1;
        g_running_group = 0;
    }
};

struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { Close(); }
    void Close()
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
};

// The first line of the command's standard error that has something to
// show; the rest is read and dropped so that the command never blocks on it.
struct ErrorCapture {
    std::array<char, 4 * kRowWidth> line{};
    std::size_t length = 0;
    bool complete = false;
};

bool HasVisible(const ErrorCapture& c)
{
    for (std::size_t i = 0; i < c.length; ++i) {
        const auto b = static_cast<unsigned char>(c.line[i]);
        if (b > ' ' && b != 0x7F)
            return true;
    }
    return false;
}

void TakeErrorBytes(ErrorCapture& c, const char* bytes, std::size_t n)
{
    for (std::size_t i = 0; i < n && !c.complete; ++i) {
        if (bytes[i] == '\n') {
            if (HasVisible(c))
                c.complete = true;
            else
                c.length = 0;
        } else if (c.length < c.line.size()) {
            c.line[c.length++] = bytes[i];
        }
    }
}

// Reads what the command wrote to its standard error; false at its end.
// A command that never stops writing there is read a piece at a time, so
// that the keyboard is still looked at.
bool ReadErrors(int fd, ErrorCapture& c)
{
    std::array<char, 512> buf{};
    for (int reads = 0; reads < kReadsPerLook; ++reads) {
        const ssize_t n = read(fd, buf.data(), buf.size());
        if (n > 0)
            TakeErrorBytes(c, buf.data(), static_cast<std::size_t>(n));
        else if (n == 0 || (errno != EINTR))
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

PrintJobOutcome Failed(const ErrorCapture& c)
{
    PrintJobOutcome outcome;
    outcome.result = PrintJobOutcome::Result::kFailed;
    if (HasVisible(c))
        outcome.message = ErrorLineForScreen({c.line.data(), c.length}, kRowWidth);
    if (outcome.message.Empty())
        outcome.message = kPrinterNotReady;
    return outcome;
}

// Starts /bin/sh -c command in a session of its own, away from the terminal:
// the job on its standard input, standard output thrown away, standard
// error into err_fd. Returns the process id or -1.
pid_t StartCommand(std::string_view command, int job_fd, int err_fd)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    posix_spawn_file_actions_adddup2(&actions, job_fd, STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, err_fd, STDERR_FILENO);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
    sigset_t mask;
    sigemptyset(&mask);
    posix_spawnattr_setsigmask(&attr, &mask);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int sig : kDefaultSignals)
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    flags |= POSIX_SPAWN_SETSID;
#else
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attr, 0);
#endif
    posix_spawnattr_setflags(&attr, flags);
    PathText shell_command = command;
    std::array<char*, 4> argv = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                                 const_cast<char*>(shell_command.CStr()), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : -1;
}

// Takes the keys typed while the command runs; true when Esc was among them.
bool EscTyped(Pc& pc)
{
    bool esc = false;
    while (KeyWaiting(pc)) {
        const std::uint8_t c = ReadKeyChar(pc);
        if (c == 0)
            ReadKeyChar(pc);
        else if (c == kEscKey)
            esc = true;
    }
    return esc;
}

// Takes keys up to and including the first Esc.
void TakeKeysThroughEsc(Pc& pc)
{
    while (EscWaiting(pc)) {
        const std::uint8_t c = ReadKeyChar(pc);
        if (c == 0)
            ReadKeyChar(pc);
        else if (c == kEscKey)
            return;
    }
}

// Runs the command on the job in job_fd, from its start, and waits for its end.
PrintJobOutcome RunJobCommand(Pc& pc, int job_fd, std::string_view command)
{
    ErrorCapture errors;
    std::array<int, 2> pipe_fds{};
    if (pipe2(pipe_fds.data(), O_CLOEXEC) != 0)
        return Failed(errors);
    Descriptor err_read, err_write;
    err_read.fd = pipe_fds[0];
    err_write.fd = pipe_fds[1];
    fcntl(err_read.fd, F_SETFL, fcntl(err_read.fd, F_GETFL) | O_NONBLOCK);
    // The exit status is this program's to collect, whatever it inherited.
    std::signal(SIGCHLD, SIG_DFL);
    CommandChild child;
    child.Started(StartCommand(command, job_fd, err_write.fd));
    err_write.Close();
    if (child.pid < 0)
        return Failed(errors);
    int status = 0;
    for (;;) {
        if (err_read.fd >= 0 && !ReadErrors(err_read.fd, errors))
            err_read.Close();
        const pid_t done = waitpid(child.pid, &status, WNOHANG);
        if (done == child.pid) {
            child.Gone();
            break;
        }
        if (done < 0 && errno != EINTR) {
            child.Gone();
            return Failed(errors);
        }
        if (EscTyped(pc))
            return PrintJobOutcome{PrintJobOutcome::Result::kCancelled, {}};
        if (pc.active && pc.dirty)
            Present(pc);
        pc.host->WaitForFdOrKey(pc, err_read.fd, POLLIN, err_read.fd >= 0 ? kErrorWaitMs : kExitLookMs);
    }
    if (err_read.fd >= 0)
        ReadErrors(err_read.fd, errors);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {};
    return Failed(errors);
}

// A device or file has taken the run's bytes as they came.
PrintJobOutcome EndDeviceRun(Pc& pc, TextFile& f)
{
    const bool cancelled = f.cancelled;
    CloseFile(pc, f);
    LastIoError(pc);
    if (!cancelled)
        return {};
    TakeKeysThroughEsc(pc);
    return PrintJobOutcome{PrintJobOutcome::Result::kCancelled, {}};
}

}  // namespace

void EndPrintCommand()
{
    const pid_t group = g_running_group;
    if (group <= 0)
        return;
    const int saved_errno = errno;
    kill(-group, SIGKILL);
    kill(group, SIGKILL);
    errno = saved_errno;
}

int OpenJobSpool()
{
    const char* tmp = std::getenv("TMPDIR");
    PathText dir = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
    int fd = open(dir.CStr(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // A file system without unnamed files: a named one, gone from the
    // directory as soon as it is open.
    PathText name = dir;
    name += "/vtrman-job-XXXXXX";
    if (dir.Cut() || name.Cut()) {
        errno = ENAMETOOLONG;
        return -1;
    }
    fd = mkostemp(const_cast<char*>(name.CStr()), O_CLOEXEC);
    if (fd >= 0)
        unlink(name.CStr());
    return fd;
}

PrintJobOutcome SubmitPrintJob(Pc& pc, TextFile& f)
{
    if (!f.is_job)
        return EndDeviceRun(pc, f);
    FlushFile(pc, f);
    const bool whole = f.fd >= 0 && !f.lost && LastIoError(pc) == 0;
    PrintJobOutcome outcome = Failed(ErrorCapture{});
    if (whole && lseek(f.fd, 0, SEEK_SET) == 0)
        outcome = RunJobCommand(pc, f.fd, pc.dos.job_command.View());
    CloseFile(pc, f);
    LastIoError(pc);
    return outcome;
}
