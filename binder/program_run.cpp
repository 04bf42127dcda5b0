#include "binder/program_run.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "binder/temporary_file.h"

namespace {

// Exit status of a child that could not run the program, as the shell has it.
constexpr int kCannotRun = 127;

[[noreturn]] void ExecChild(const std::string& path, const std::vector<std::string>& args,
                            const sigset_t& old_mask, int report_fd)
{
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGXFSZ})
        signal(sig, SIG_DFL);
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    const int code = errno;
    [[maybe_unused]] const ssize_t n = write(report_fd, &code, sizeof code);
    _exit(kCannotRun);
}

}  // namespace

int RunTemporaryProgram(const std::string& path, const std::vector<std::string>& args,
                        std::string& error)
{
    // The child tells through this pipe why exec failed; on success the
    // pipe closes with exec.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = std::string("cannot start the viewer: ") + std::strerror(errno);
        RemoveTemporaryFile();
        return -1;
    }
    sigset_t all, old_mask;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old_mask);
    const pid_t child = fork();
    if (child == 0)
        ExecChild(path, args, old_mask, report[1]);
    if (child > 0)
        SetGuardedChild(child);
    const int fork_errno = errno;
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    close(report[1]);
    if (child < 0) {
        close(report[0]);
        error = std::string("cannot start the viewer: ") + std::strerror(fork_errno);
        RemoveTemporaryFile();
        return -1;
    }
    int exec_errno = 0;
    ssize_t got;
    do
        got = read(report[0], &exec_errno, sizeof exec_errno);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    SetGuardedChild(0);
    RemoveTemporaryFile();
    if (const int sig = ForwardedSignal())
        EndBySignal(sig);
    if (got == static_cast<ssize_t>(sizeof exec_errno)) {
        error = "cannot run the viewer " + path + ": " + std::strerror(exec_errno);
        return -1;
    }
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
