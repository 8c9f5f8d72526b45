/*
 * Runs the program's event loop and gives idle time to OnIdle just before the loop would block.
 * Run filters the application's events to note activity; at the next block the mark is cleared and
 * OnIdle repeated until it returns FALSE. With or without a loop, Run ends in ExitInstance and
 * returns its result.
 */
#include "winthread.h"

#include "messages.h"
#include "wnd.h"

#include <QAbstractEventDispatcher>
#include <QApplication>

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::ExitInstance() { return 0; }

namespace {
// Marks the thread as needing an idle pass after input or commands, so
// that the idle work runs once per burst of activity, never in a loop.
class IdleWatcher : public QObject {
public:
    // Starts true, so the first block after start-up gets an idle pass without any input.
    bool m_bDirty = true;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::Shortcut:
        case QEvent::WindowActivate:
        case QEvent::Show:
        case QEvent::Hide:
            m_bDirty = true;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, e);
    }
};
} // namespace

int CWinThread::Run()
{
    if (!QCoreApplication::instance() || !m_pMainWnd)
        return ExitInstance();
    IdleWatcher watcher;
    qApp->installEventFilter(&watcher);
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &watcher,
                     [this, &watcher] {
                         if (!watcher.m_bDirty)
                             return;
                         // Cleared before the idle work, so that activity caused by OnIdle itself
                         // earns another pass.
                         watcher.m_bDirty = false;
                         for (LONG lCount = 0; OnIdle(lCount); ++lCount) {
                         }
                     });
    QApplication::exec();
    qApp->removeEventFilter(&watcher);
    return ExitInstance();
}

BOOL CWinThread::OnIdle(LONG lCount)
{
    // Commands are refreshed on the first call of a pass only.
    if (lCount == 0 && m_pMainWnd && m_pMainWnd->GetSafeHwnd())
        m_pMainWnd->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    return FALSE;
}
