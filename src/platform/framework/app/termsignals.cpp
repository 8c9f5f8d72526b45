#include "termsignals.h"

#include "endsignals.h"
#include "stdids.h"
#include "winapp.h"
#include "wnd.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

namespace {

int g_nEndingSignal = 0; // set by the event loop, not by a handler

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
    AfxInstallEndSignalHandlers();
    // The event loop's side, once there is an application (and again for a new one).
    static QPointer<QSocketNotifier> s_pNotifier;
    QCoreApplication* pApp = QCoreApplication::instance();
    if (AfxGetEndSignalPipe() < 0 || !qobject_cast<QApplication*>(pApp))
        return false;
    if (s_pNotifier && s_pNotifier->parent() == pApp)
        return true;
    s_pNotifier = new QSocketNotifier(AfxGetEndSignalPipe(), QSocketNotifier::Read, pApp);
    QObject::connect(s_pNotifier.data(), &QSocketNotifier::activated, s_pNotifier.data(), [] {
        char buf[64];
        for (ssize_t n; (n = ::read(AfxGetEndSignalPipe(), buf, sizeof buf)) > 0;)
            g_nEndingSignal = static_cast<unsigned char>(buf[n - 1]);
        ExitAsFileExit();
    });
    // The loop runs once this fires; after the loop, signals end the program directly.
    QTimer::singleShot(0, pApp, [] { AfxSetEndSignalLoopRunning(true); });
    QObject::connect(pApp, &QCoreApplication::aboutToQuit, [] { AfxSetEndSignalLoopRunning(false); });
    return true;
}

int AfxEndingSignal() { return g_nEndingSignal; }
