#include "binder/temporary_file.h"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "pc/files/replace_file.h"

namespace {

// Read by the signal handler, so plain storage and sig_atomic_t flags only.
char g_path[PATH_MAX + 1];
volatile std::sig_atomic_t g_armed = 0;
volatile pid_t g_child = 0;
volatile std::sig_atomic_t g_forwarded = 0;
bool g_installed = false;
sigset_t g_held_mask;  // the mask before HoldSignals

constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

void OnEndingSignal(int sig)
{
    const pid_t child = g_child;
    if (child > 0) {
        if (sig == SIGTERM || sig == SIGHUP) {
            kill(child, sig);
            g_forwarded = sig;
        }
        return;
    }
    if (g_armed)
        unlink(g_path);
    RemoveUnfinishedFile();
    signal(sig, SIG_DFL);
    raise(sig);
}

void InstallHandlers()
{
    if (g_installed)
        return;
    g_installed = true;
    struct sigaction sa {};
    sa.sa_handler = OnEndingSignal;
    sigfillset(&sa.sa_mask);
    for (int sig : kEndingSignals) {
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        // A signal the caller's shell set to be ignored stays ignored.
        if (old.sa_handler != SIG_IGN)
            sigaction(sig, &sa, nullptr);
    }
    signal(SIGXFSZ, SIG_IGN);
}

}  // namespace

void GuardTemporaryFile(const char* path)
{
    g_armed = 0;
    std::strncpy(g_path, path, PATH_MAX);
    g_path[PATH_MAX] = '\0';
    InstallHandlers();
    g_armed = 1;
}

void GuardAgainstEndingSignals() { InstallHandlers(); }

void RemoveTemporaryFile()
{
    if (g_armed)
        unlink(g_path);
    g_armed = 0;
}

void HoldSignals()
{
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &g_held_mask);
}

void ReleaseSignals() { sigprocmask(SIG_SETMASK, &g_held_mask, nullptr); }

void SetGuardedChild(pid_t child) { g_child = child; }

int ForwardedSignal() { return g_forwarded; }

void EndBySignal(int sig)
{
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    std::_Exit(128 + sig);
}
