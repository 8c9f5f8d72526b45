#include "endsignals.h"

#include "atomicfile.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_fdPipe[2] = {-1, -1};
volatile sig_atomic_t g_bLoopRunning = 0;
volatile sig_atomic_t g_bEnding = 0;      // an event loop took a signal: the program is on its way out
volatile sig_atomic_t g_nHolds = 0;       // CEndSignalsHeld scopes open
volatile sig_atomic_t g_nHeldSignal = 0;  // what arrived meanwhile
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// What is being written goes, and the program ends as the signal would end
// it (from a handler, once the handler returns and the signal is let through).
void EndBySignal(int nSignal)
{
    AfxRemoveTempFilesNow();
    ::signal(nSignal, SIG_DFL);
    ::raise(nSignal);
}

void OnSignal(int nSignal)
{
    if (g_bLoopRunning && g_fdPipe[1] >= 0) {
        const int nSavedErrno = errno;
        const char ch = static_cast<char>(nSignal);
        (void)!::write(g_fdPipe[1], &ch, 1);
        errno = nSavedErrno;
        g_bEnding = 1;
        return;
    }
    // The program ends the way the first signal asked (it writes its
    // settings on the way): another one, a second Ctrl+C or a service
    // manager's repeat, does not cut that short.
    if (g_bEnding)
        return;
    if (g_nHolds > 0) {
        g_nHeldSignal = nSignal;
        return;
    }
    EndBySignal(nSignal);
}

// A crash: Qt does not check every allocation of its own (its PDF engine's
// font embedding writes through a null pointer when memory runs out). What
// is being written is removed, and the program ends as the signal ends it
// (with its core dump).
void OnCrash(int nSignal)
{
    AfxRemoveTempFilesNow();
    ::signal(nSignal, SIG_DFL);
    ::raise(nSignal);
}

} // namespace

void AfxInstallEndSignalHandlers()
{
    static bool s_bHandlers = false;
    if (s_bHandlers)
        return;
    s_bHandlers = true;
    if (::pipe2(g_fdPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_fdPipe[0] = g_fdPipe[1] = -1;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (const int nSignal : kSignals) {
        struct sigaction old {};
        // A signal the program was started to ignore (nohup) stays ignored.
        if (::sigaction(nSignal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        ::sigaction(nSignal, &sa, nullptr);
    }
    struct sigaction crash {};
    crash.sa_handler = OnCrash;
    sigemptyset(&crash.sa_mask);
    crash.sa_flags = SA_RESETHAND;
    ::sigaction(SIGABRT, &crash, nullptr);
#ifndef __SANITIZE_ADDRESS__
    // (The address sanitizer reports these itself.)
    ::sigaction(SIGSEGV, &crash, nullptr);
    ::sigaction(SIGBUS, &crash, nullptr);
#endif
}

CEndSignalsHeld::CEndSignalsHeld() noexcept
{
    g_nHolds = g_nHolds + 1;
}

CEndSignalsHeld::~CEndSignalsHeld()
{
    g_nHolds = g_nHolds - 1;
    if (g_nHolds == 0 && g_nHeldSignal != 0 && !g_bEnding) {
        const int nSignal = g_nHeldSignal;
        g_nHeldSignal = 0;
        EndBySignal(nSignal);
    }
}

int AfxGetEndSignalPipe()
{
    return g_fdPipe[0];
}

void AfxSetEndSignalLoopRunning(bool bRunning)
{
    g_bLoopRunning = bRunning ? 1 : 0;
}
