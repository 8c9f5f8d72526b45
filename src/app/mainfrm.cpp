/*
 * Builds the main window's frame around the view: a toolbar that can dock and a status bar.
 * OnCreate works in a fixed order, base window and view, toolbar, status bar, then docking, and a
 * failure at one of the first three returns -1, which makes creation of the whole window fail.
 */
#include "mainfrm.h"

#include "diag.h"
#include "messages.h"
#include "resource.h"
#include "resources.h"

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

const UINT g_StatusIndicators[4] = {
    ID_SEPARATOR,
    ID_INDICATOR_CAPS,
    ID_INDICATOR_NUM,
    ID_INDICATOR_SCRL,
};

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() = default;

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    // The base makes the view first, from the template's creation context.
    if (CFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;

    // The bar's window must exist before its buttons load, so the || tries LoadToolBar only once
    // CreateEx has succeeded.
    if (!m_toolBar.CreateEx(this, TBSTYLE_FLAT,
                            WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY |
                                CBRS_SIZE_DYNAMIC,
                            CRect(0, 0, 0, 0), AFX_IDW_TOOLBAR) ||
        !m_toolBar.LoadToolBar(IDR_MAINFRAME)) {
        // Passed as an argument to "%s", so a percent sign in the loaded text is not read as a
        // format.
        ATLTRACE2(traceGeneral, 0, "%s", AfxLoadText(IDS_TOOLBAR_NOT_CREATED).ToUtf8().c_str());
        return -1;
    }

    // The pane count follows the array: four UINTs give 4.
    if (!m_statusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
        !m_statusBar.SetIndicators(g_StatusIndicators, sizeof(g_StatusIndicators) / sizeof(UINT))) {
        // The toolbar made above goes with the frame's window.
        ATLTRACE2(traceGeneral, 0, "%s", AfxLoadText(IDS_STATUSBAR_NOT_CREATED).ToUtf8().c_str());
        return -1;
    }

    // The toolbar may dock on any edge; it starts along the top.
    m_toolBar.EnableDocking(CBRS_ALIGN_ANY);
    // The frame must accept docking before DockControlBar can place the bar.
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_toolBar);

    return 0;
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    return TRUE;
}

#ifdef _DEBUG
void CMainFrame::AssertValid() const
{
    CFrameWnd::AssertValid();
}

void CMainFrame::Dump(CDumpContext& dc) const
{
    CFrameWnd::Dump(dc);
}
#endif
