#include "binder/program_run.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "binder/temporary_file.h"
#include "binder/viewer_file.h"

namespace {

// Exit status of a child that could not run the program, as the shell has it.
constexpr int kCannotRun = 127;
// memfd_create's flag for an executable memory file, where the system's
// headers predate it; older kernels refuse it with EINVAL.
constexpr unsigned kMemfdExec = 0x0010U;

TerminalKeeper g_keeper;

// Read by the signal handler.
volatile pid_t g_child = 0;
volatile std::sig_atomic_t g_forwarded = 0;

// The signals vtrbind handles while the program runs: ignored (SIGINT and
// SIGQUIT reach the program from the terminal, as they reach vtrbind) or
// passed on.
constexpr int kIgnored[] = {SIGINT, SIGQUIT};
constexpr int kPassedOn[] = {SIGTERM, SIGHUP, SIGTSTP};

struct SavedActions {
    struct sigaction ignored[std::size(kIgnored)];
    struct sigaction passed_on[std::size(kPassedOn)];
};

void PassOn(int sig)
{
    const pid_t child = g_child;
    if (child <= 0)
        return;
    kill(child, sig);
    if (sig != SIGTSTP)
        g_forwarded = sig;
}

void InstallActions(SavedActions& saved)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (std::size_t i = 0; i < std::size(kIgnored); ++i)
        sigaction(kIgnored[i], &ignore, &saved.ignored[i]);
    struct sigaction pass {};
    pass.sa_handler = PassOn;
    sigfillset(&pass.sa_mask);
    for (std::size_t i = 0; i < std::size(kPassedOn); ++i) {
        sigaction(kPassedOn[i], nullptr, &saved.passed_on[i]);
        // A signal the caller's shell set to be ignored stays ignored.
        if (saved.passed_on[i].sa_handler != SIG_IGN)
            sigaction(kPassedOn[i], &pass, nullptr);
    }
}

void RestoreActions(const SavedActions& saved)
{
    for (std::size_t i = 0; i < std::size(kIgnored); ++i)
        sigaction(kIgnored[i], &saved.ignored[i], nullptr);
    for (std::size_t i = 0; i < std::size(kPassedOn); ++i)
        sigaction(kPassedOn[i], &saved.passed_on[i], nullptr);
}

// The program's bytes where exec can find them.
struct Image {
    int fd = -1;           // the memory file
    std::string dir, path;  // the private file
};

std::string SystemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

bool MakeMemoryImage(std::span<const std::uint8_t> bytes, Image& image, std::string& error)
{
    const unsigned flags = MFD_CLOEXEC | MFD_ALLOW_SEALING;
    image.fd = memfd_create("vtrbind-view", flags | kMemfdExec);
    if (image.fd < 0 && errno == EINVAL)
        image.fd = memfd_create("vtrbind-view", flags);
    if (image.fd < 0) {
        error = SystemError("cannot make the viewer's memory file");
        return false;
    }
    if (!WriteAll(image.fd, bytes) ||
        fcntl(image.fd, F_ADD_SEALS, F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE) != 0) {
        error = SystemError("cannot write the viewer's memory file");
        close(image.fd);
        image.fd = -1;
        return false;
    }
    return true;
}

void DropImage(Image& image)
{
    if (image.fd >= 0)
        close(image.fd);
    image.fd = -1;
    if (!image.path.empty())
        unlink(image.path.c_str());
    if (!image.dir.empty())
        rmdir(image.dir.c_str());
    image.path.clear();
    image.dir.clear();
}

bool MakePrivateImage(std::span<const std::uint8_t> bytes, Image& image, std::string& error)
{
    const char* tmp = std::getenv("TMPDIR");
    image.dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vtrbind-view-XXXXXX";
    if (mkdtemp(image.dir.data()) == nullptr) {
        error = SystemError("cannot make a private directory in " +
                            image.dir.substr(0, image.dir.rfind('/')));
        image.dir.clear();
        return false;
    }
    image.path = image.dir + "/viewer";
    const int fd = open(image.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    // The file is closed before exec: a file open for writing cannot run.
    const bool ok = fd >= 0 && WriteAll(fd, bytes) && close(fd) == 0;
    if (!ok) {
        error = SystemError("cannot write " + image.path);
        if (fd >= 0)
            close(fd);
        DropImage(image);
    }
    return ok;
}

[[noreturn]] void ExecChild(const Image& image, const std::string& name,
                            const std::vector<std::string>& args, const SavedActions& saved,
                            const sigset_t& old_mask, int report_fd)
{
    RestoreActions(saved);
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(name.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (image.fd >= 0) {
        fexecve(image.fd, argv.data(), environ);
        // A script is read by its interpreter through /dev/fd, which needs
        // the file to stay open across exec.
        if (errno == ENOENT && fcntl(image.fd, F_SETFD, 0) == 0)
            fexecve(image.fd, argv.data(), environ);
    } else {
        execv(image.path.c_str(), argv.data());
    }
    const int code = errno;
    [[maybe_unused]] const ssize_t n = write(report_fd, &code, sizeof code);
    _exit(kCannotRun);
}

// Stops vtrbind as the program stopped, so that the shell takes the terminal
// back, and continues the program once vtrbind is continued.
void StopWithTheProgram(pid_t child)
{
    struct sigaction stop {}, passing {};
    stop.sa_handler = SIG_DFL;
    sigaction(SIGTSTP, &stop, &passing);
    raise(SIGTSTP);
    sigaction(SIGTSTP, &passing, nullptr);
    kill(child, SIGCONT);
}

int WaitForProgram(pid_t child)
{
    int status = 0;
    for (;;) {
        if (waitpid(child, &status, WUNTRACED) < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (!WIFSTOPPED(status))
            return status;
        StopWithTheProgram(child);
    }
}

}  // namespace

void SetTerminalKeeper(const TerminalKeeper& keeper) { g_keeper = keeper; }

int RunProgramFrom(ProgramImage kind, std::span<const std::uint8_t> bytes, const std::string& name,
                   const std::vector<std::string>& args, std::string& error)
{
    // Every signal waits until the image is gone again, so that none leaves
    // a file behind; only SIGKILL can, and only a private file, between its
    // writing and the program's start.
    sigset_t all, old_mask;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old_mask);
    Image image;
    int report[2] = {-1, -1};
    const bool made = kind == ProgramImage::Memory ? MakeMemoryImage(bytes, image, error)
                                                   : MakePrivateImage(bytes, image, error);
    if (made && pipe2(report, O_CLOEXEC) != 0) {
        error = SystemError("cannot start the viewer");
        DropImage(image);
    }
    if (report[0] < 0) {
        sigprocmask(SIG_SETMASK, &old_mask, nullptr);
        return -1;
    }
    if (g_keeper.note != nullptr)
        g_keeper.note();
    SavedActions saved;
    InstallActions(saved);
    g_forwarded = 0;
    const pid_t child = fork();
    if (child == 0)
        ExecChild(image, name, args, saved, old_mask, report[1]);
    const int fork_errno = errno;
    g_child = child > 0 ? child : 0;
    close(report[1]);
    // The pipe closes with a successful exec; a failed one writes its errno.
    int exec_errno = 0;
    const bool exec_failed =
        child > 0 && read(report[0], &exec_errno, sizeof exec_errno) == static_cast<ssize_t>(sizeof exec_errno);
    close(report[0]);
    DropImage(image);
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    const int status = child > 0 ? WaitForProgram(child) : -1;
    g_child = 0;
    RestoreActions(saved);
    if (child < 0 || exec_failed || status < 0) {
        error = "cannot run the viewer " + name + ": " +
                std::strerror(child < 0 ? fork_errno : exec_failed ? exec_errno : ECHILD);
        return -1;
    }
    if (WIFSIGNALED(status) && g_keeper.restore != nullptr)
        g_keeper.restore();
    if (const int sig = g_forwarded)
        EndBySignal(sig);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

int RunProgramBytes(std::span<const std::uint8_t> bytes, const std::string& name,
                    const std::vector<std::string>& args, std::string& error)
{
    const int status = RunProgramFrom(ProgramImage::Memory, bytes, name, args, error);
    if (status >= 0)
        return status;
    error.clear();
    return RunProgramFrom(ProgramImage::PrivateFile, bytes, name, args, error);
}
