// The reliability tests' program start and memory figures (see
// reliability_support.h).
#include "reliability_support.h"

#include "app_fixture.h"
#include "dc.h"
#include "korvalithview.h"
#include "toolkitrenderfile.h"
#include "win32.h"
#include "wnd_p.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace reliability {

// Scans the status lines until one matches; the blank in the format skips any run of spaces or
// tabs, so "VmRSS:   51200 kB" gives 51200. The result is -1 when the file cannot be opened or has
// no such line.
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
    static const CString strEmpty;
    m_bStarted = StartProgram(strEmpty, SeedForFirstKey(nFirstKey)) != FALSE;
    // The window becomes the active one, so that its keys reach it.
    if (m_bStarted) {
        QWidget* pWindow = AfxWidgetOf(Frame());
        pWindow->activateWindow();
        // A window that opens but does not become active before the wait times out counts as not
        // started.
        m_bStarted = QTest::qWaitForWindowActive(pWindow);
    }
}

CStartedProgram::~CStartedProgram() { Exit(); }

int CStartedProgram::Exit()
{
    if (m_bEnded)
        return 0;
    // Set before the call, so ExitInstance runs once: a test may call Exit() for the status, and
    // the destructor's call then just returns 0.
    m_bEnded = true;
    return theApp.ExitInstance();
}

CFrameWnd* CStartedProgram::Frame() const { return static_cast<CFrameWnd*>(theApp.m_pMainWnd); }

// Goes through Frame() without a null check, so the main window must exist.
CKorvalithDoc* CStartedProgram::Doc() const { return static_cast<CKorvalithDoc*>(Frame()->GetActiveDocument()); }

QAction* CStartedProgram::InsertRandomKey() const
{
    for (QAction* pAction : AfxWidgetOf(Frame())->actions())
        if (pAction->property("afxCommand").toUInt() == ID_EDIT_INSERT_RANDOM &&
            pAction->shortcut() == QKeySequence(Qt::ControlModifier | Qt::Key_I))
            return pAction;
    return nullptr;
}

// Follows the chain of leaves and adds up their counts, without visiting index nodes; with no
// first leaf the sum is 0.
int CountEntries(const Tree& tree)
{
    int n = 0;
    for (auto* pLeaf = tree.m_pFirstLeaf; pLeaf != nullptr; pLeaf = pLeaf->m_pNext)
        n += pLeaf->m_nCount;
    return n;
}

// Gives the share of differing pixels, from 0 to 1: 50 pixels of a 200 x 100 view give 0.0025. It
// is -1 when the picture cannot be made or its size differs.
double ScreenDiffersFromDrawing(const CStartedProgram& program, const char* pszPictureName)
{
    CView* pView = program.Frame()->GetActiveView();
    auto* pArea = static_cast<QAbstractScrollArea*>(AfxWidgetOf(pView));
    // OnDraw is called directly below, so the screen is scrolled to its origin to show the same
    // part.
    pArea->horizontalScrollBar()->setValue(0);
    pArea->verticalScrollBar()->setValue(0);
    // The view's part of the whole window, painted as the screen paints it
    // (the view lies inside the window, below the menu and the toolbar).
    QWidget* pWindow = AfxWidgetOf(program.Frame());
    QWidget* pViewport = pArea->viewport();
    const QRect rcView(pViewport->mapTo(pWindow, QPoint(0, 0)), pViewport->size());
    const QImage screen = pWindow->grab().toImage().copy(rcView).convertToFormat(QImage::Format_RGB32);
    const QString strPath = QString::fromUtf8(KORVALITH_BINARY_DIR "/") + QString::fromUtf8(pszPictureName);
    CString strError;
    if (!AfxRenderPicture(CString::FromUtf8(strPath.toStdString()), CSize(screen.width(), screen.height()),
                          [&](CDC& dc) { static_cast<CKorvalithView*>(pView)->OnDraw(&dc); }, strError))
        return -1;
    const QImage drawn = QImage(strPath).convertToFormat(QImage::Format_RGB32);
    // The loop reads both images at the same coordinates, so the sizes must agree. A picture that
    // failed to load has no size and ends here too.
    if (drawn.size() != screen.size())
        return -1;
    long long nDiffer = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            nDiffer += screen.pixel(x, y) != drawn.pixel(x, y) ? 1 : 0;
    return static_cast<double>(nDiffer) / (static_cast<double>(screen.width()) * screen.height());
}

}  // namespace reliability
