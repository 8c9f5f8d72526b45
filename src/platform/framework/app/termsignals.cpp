#include "termsignals.h"

#include "atomicfile.h"
#include "stdids.h"
#include "winapp.h"
#include "wnd.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_fdPipe[2] = {-1, -1};
volatile sig_atomic_t g_bLoopRunning = 0;
int g_nEndingSignal = 0; // set by the event loop, not by the handler
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void OnSignal(int nSignal)
{
    if (g_bLoopRunning && g_fdPipe[1] >= 0) {
        const int nSavedErrno = errno;
        const char ch = static_cast<char>(nSignal);
        (void)!::write(g_fdPipe[1], &ch, 1);
        errno = nSavedErrno;
        return;
    }
    // No event loop to end through: what is being written goes, and the
    // program ends as the signal would end it.
    AfxRemoveTempFilesNow();
    ::signal(nSignal, SIG_DFL);
    ::raise(nSignal);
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

// File > Exit, once no modal dialog is in the way: an open one is closed
// first (as its Cancel would), and the exit tried again when its own loop
// has returned.
void ExitAsFileExit()
{
    if (QWidget* pModal = QApplication::activeModalWidget()) {
        if (auto* pDialog = qobject_cast<QDialog*>(pModal))
            pDialog->reject();
        else
            pModal->close();
        QTimer::singleShot(0, qApp, ExitAsFileExit);
        return;
    }
    CWinApp* pApp = AfxGetApp();
    CWnd* pMainWnd = pApp ? pApp->m_pMainWnd : nullptr;
    if (pMainWnd && pMainWnd->GetSafeHwnd())
        pMainWnd->SendMessage(WM_COMMAND, ID_APP_EXIT, 0);
    else
        QCoreApplication::exit(0);
}

} // namespace

bool AfxInstallTerminationSignals()
{
    static bool s_bHandlers = false;
    if (!s_bHandlers) {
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
    // The event loop's side, once there is an application (and again for a new one).
    static QPointer<QSocketNotifier> s_pNotifier;
    QCoreApplication* pApp = QCoreApplication::instance();
    if (g_fdPipe[0] < 0 || !qobject_cast<QApplication*>(pApp))
        return false;
    if (s_pNotifier && s_pNotifier->parent() == pApp)
        return true;
    s_pNotifier = new QSocketNotifier(g_fdPipe[0], QSocketNotifier::Read, pApp);
    QObject::connect(s_pNotifier.data(), &QSocketNotifier::activated, s_pNotifier.data(), [] {
        char buf[64];
        for (ssize_t n; (n = ::read(g_fdPipe[0], buf, sizeof buf)) > 0;)
            g_nEndingSignal = static_cast<unsigned char>(buf[n - 1]);
        ExitAsFileExit();
    });
    // The loop runs once this fires; after the loop, signals end the program directly.
    QTimer::singleShot(0, pApp, [] { g_bLoopRunning = 1; });
    QObject::connect(pApp, &QCoreApplication::aboutToQuit, [] { g_bLoopRunning = 0; });
    return true;
}

int AfxEndingSignal() { return g_nEndingSignal; }
