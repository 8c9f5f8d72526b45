// The reliability tests' program start and memory figures (see
// reliability_support.h).
#include "reliability_support.h"

#include "app_fixture.h"
#include "win32.h"
#include "wnd_p.h"

#include <QAction>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace reliability {

// Runs the application inside the test process from a chosen first key, and supplies its frame,
// document and insert command along with memory and entry counts. The accessors go through the
// main window, so they need a start that succeeded. The memory figure is -1 when the status file
// cannot be opened or has no matching line.
long ResidentKiB()
{
    long nKiB = -1;
    if (std::FILE* pFile = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, pFile))
            if (std::sscanf(line, "VmRSS: %ld kB", &nKiB) == 1)
                break;
        std::fclose(pFile);
    }
    return nKiB;
}

CStartedProgram::CStartedProgram(int nFirstKey)
{
    static WCHAR szEmpty[1] = {0};
    AfxWinInit(nullptr, nullptr, szEmpty, SW_SHOWNORMAL);
    // Fixed only while InitInstance runs, because the first key comes from the tick count. The
    // reset follows at once, whether or not the start succeeded.
    AfxFixTickCount(SeedForFirstKey(nFirstKey));
    m_bStarted = theApp.InitInstance() != FALSE;
    AfxResetTickCount();
    // The window becomes the active one, so that its keys reach it.
    if (m_bStarted) {
        QWidget* pWindow = AfxWidgetOf(Frame());
        pWindow->activateWindow();
        m_bStarted = QTest::qWaitForWindowActive(pWindow);
    }
}

CStartedProgram::~CStartedProgram() { theApp.ExitInstance(); }

CFrameWnd* CStartedProgram::Frame() const { return static_cast<CFrameWnd*>(theApp.m_pMainWnd); }

CKorvalithDoc* CStartedProgram::Doc() const { return static_cast<CKorvalithDoc*>(Frame()->GetActiveDocument()); }

// Matches the shortcut as well as the command, so another action with the same command is passed
// over.
QAction* CStartedProgram::InsertRandomKey() const
{
    for (QAction* pAction : AfxWidgetOf(Frame())->actions())
        if (pAction->property("korvalithCommand").toUInt() == ID_EDIT_INSERT_RANDOM &&
            pAction->shortcut() == QKeySequence(Qt::ControlModifier | Qt::Key_I))
            return pAction;
    return nullptr;
}

int CountEntries(const Tree& tree)
{
    int n = 0;
    // Follows the chain of leaves, so keys repeated in index nodes are not counted. A null first
    // leaf gives 0.
    for (auto* pLeaf = tree.m_pFirstLeaf; pLeaf != nullptr; pLeaf = pLeaf->m_pNext)
        n += pLeaf->m_nCount;
    return n;
}

}  // namespace reliability
