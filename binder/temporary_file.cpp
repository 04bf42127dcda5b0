/*
 * Installs, once per process, handlers that remove the unfinished replacement file when SIGINT,
 * SIGQUIT, SIGTERM or SIGHUP arrives. Each handler then re-raises the signal under its default
 * action, so the process still ends by it. EndBySignal ends the process in the same way from
 * ordinary code.
 */
#include "binder/temporary_file.h"

#include <csignal>
#include <cstdlib>

#include "pc/files/replace_file.h"

namespace {

bool g_installed = false;

constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

void OnEndingSignal(int sig)
{
    RemoveUnfinishedFile();
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

void GuardAgainstEndingSignals()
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

void EndBySignal(int sig)
{
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    // Reached only when the default action of sig does not end the process; the exit status is
    // then the shell's 128 + N form.
    std::_Exit(128 + sig);
}
