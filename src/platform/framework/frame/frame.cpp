/*
 * Runs a frame from creation to destruction on top of a QMainWindow, and routes its commands.
 * LoadFrame creates the window; during that call OnCreate loads the menu and keys and has
 * CreateView build the view, and InitialUpdateFrame later fills and shows the result. The active
 * view is the shared link: the title, the current document and the command route all follow it.
 * The frame deletes itself in PostNcDestroy, so it must live on the heap, and m_pbGone tells a
 * caller still on the stack that this has happened.
 */
#include "frame.h"
#include "framestate_p.h"
#include "icoicon_p.h"
#include "menu_p.h"
#include "qtstring_p.h"
#include "wnd_p.h"

#include "appstate.h"
#include "controlbar.h"
#include "diag.h"
#include "doctemplate.h"
#include "document.h"
#include "resources.h"
#include "statusbar.h"
#include "stdids.h"
#include "view.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace {
// The frame's window: its close and resize go to the CFrameWnd.
class CFrameWidget : public QMainWindow {
public:
    CFrameWidget() = default;

protected:
    // An event that AfxForwardEvent reports as handled stops here; QMainWindow sees only the rest.
    bool event(QEvent* e) override { return AfxForwardEvent(this, e) || QMainWindow::event(e); }
};

} // namespace

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_SETMESSAGESTRING, &CFrameWnd::OnSetMessageString)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, &CFrameWnd::OnIdleUpdateCmdUIMessage)
    ON_WM_INITMENUPOPUP()
    ON_WM_MENUSELECT()
    ON_COMMAND_EX(ID_VIEW_STATUS_BAR, &CFrameWnd::OnBarCheck)
    ON_UPDATE_COMMAND_UI(ID_VIEW_STATUS_BAR, &CFrameWnd::OnUpdateControlBarMenu)
    ON_COMMAND_EX(ID_VIEW_TOOLBAR, &CFrameWnd::OnBarCheck)
    ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, &CFrameWnd::OnUpdateControlBarMenu)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() : m_pState(std::make_unique<CFrameWndState>()) {}

CFrameWnd::~CFrameWnd()
{
    // The window goes first, while the frame's state is still whole.
    if (QWidget* w = AfxWidgetOf(this)) {
        AfxDetachWidget(this);
        delete w;
    }
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    (void)cs;
    return TRUE;
}

HWND CFrameWnd::CreateHandle(CREATESTRUCT& cs, CWnd* pParentWnd)
{
    (void)pParentWnd;
    auto* w = new CFrameWidget;
    // Both sides must be positive for a requested size to count: 640 by 0 falls back to 800 by
    // 600, as do CW_USEDEFAULT values.
    if (cs.cx > 0 && cs.cy > 0 && cs.cx != CW_USEDEFAULT)
        w->resize(cs.cx, cs.cy);
    else
        w->resize(800, 600);
    return AfxHandleOf(w);
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    // Set before Create, because OnCreate reads it to find the menu, keys and icon while Create is
    // still running.
    m_nIDHelp = nIDResource;
    std::u16string strFull;
    AfxLoadString(nIDResource, &strFull);
    // Fields are separated by newlines, so "Editor\nDocument" gives the title "Editor".
    AfxExtractSubString(m_strTitle, CString(strFull), 0);

    const RECT rect = {CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
    bool bGone = false;
    // The flag lives on this stack. PostNcDestroy sets it just before deleting the frame, so after
    // a failed Create no member may be touched until bGone has been checked.
    m_pbGone = &bGone;
    if (!Create(nullptr, m_strTitle, dwDefaultStyle, rect, pParentWnd, 0, pContext)) {
        // A window that existed for a moment took the frame with it in
        // PostNcDestroy; a frame whose window never existed goes here.
        if (!bGone)
            delete this;
        return FALSE;
    }
    // Cleared before bGone goes out of scope, or the frame's PostNcDestroy would later write to a
    // dead stack slot.
    m_pbGone = nullptr;
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    auto* pContext = static_cast<CCreateContext*>(lpcs->lpCreateParams);
    auto* w = static_cast<QMainWindow*>(AfxWidgetOf(this));
    // The window's dress comes first, so that what the client and the bars
    // add finds its menu bar in place.
    if (!LoadMenuAndKeys(m_nIDHelp))
        TRACE("%s", "Frame: no menu or keys for the resource\n");
    const QIcon icon = AfxIconOfResource(m_nIDHelp);
    if (!icon.isNull())
        w->setWindowIcon(icon);
    // Only a failing client makes the creation fail; a missing menu, key table or icon leaves the
    // frame usable.
    if (!OnCreateClient(lpcs, pContext))
        return -1;
    SetMessageText(static_cast<UINT>(AFX_IDS_IDLEMESSAGE));
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext)
{
    (void)lpcs;
    // Having no view class to create counts as success: the frame then simply starts without a
    // view.
    if (pContext && pContext->m_pNewViewClass)
        return CreateView(pContext) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
    CObject* pObject = pContext->m_pNewViewClass->CreateObject();
    auto* pView = AfxDynamicDownCast<CWnd>(RUNTIME_CLASS(CWnd), pObject);
    // An object that is not a window cannot serve as a view, and nobody else owns it yet, so it is
    // deleted here.
    if (!pView) {
        delete pObject;
        return nullptr;
    }
    // The document gets the view before the window is created, so handlers that run during Create
    // already find the two connected.
    if (auto* pDocView = DYNAMIC_DOWNCAST(CView, pView); pDocView && pContext->m_pCurrentDoc)
        pContext->m_pCurrentDoc->AddView(pDocView);
    const RECT rect = {0, 0, 0, 0};
    bool bViewGone = false;
    // Works like the flag in LoadFrame: with m_bAutoDelete set, a failing Create may delete the
    // view, and pView may then not be read.
    pView->m_pbGone = &bViewGone;
    pView->m_bAutoDelete = TRUE;
    const BOOL bCreated = pView->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, rect, this, nID, pContext);
    if (!bViewGone)
        pView->m_pbGone = nullptr;
    if (!bCreated) {
        // A view whose window existed deleted itself in PostNcDestroy.
        if (!bViewGone) {
            // Self-deletion is switched off so that the explicit delete is the only one.
            pView->m_bAutoDelete = FALSE;
            delete pView;
        }
        return nullptr;
    }
    auto* w = static_cast<QMainWindow*>(AfxWidgetOf(this));
    // QMainWindow takes ownership of its central widget and would delete it on replacement, which
    // is why SetPreviewClient takes the old one out first.
    w->setCentralWidget(AfxWidgetOf(pView));
    if (auto* pDocView = DYNAMIC_DOWNCAST(CView, pView))
        SetActiveView(pDocView, FALSE);
    return pView;
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify)
{
    (void)bNotify;
    // Not owned, and the title is not refreshed here; that takes a call to OnUpdateFrameTitle.
    m_pViewActive = pViewNew;
}

CDocument* CFrameWnd::GetActiveDocument() { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
    // Fallback for a frame whose view was never made active: the view is looked up by its pane id,
    // and stays null if that window is not a CView.
    if (!m_pViewActive) {
        if (CWnd* pWnd = GetDescendantWindow(AFX_IDW_PANE_FIRST))
            m_pViewActive = DYNAMIC_DOWNCAST(CView, pWnd);
    }
    if (m_pViewActive)
        m_pViewActive->OnInitialUpdate();
    (void)pDoc;
    OnUpdateFrameTitle(TRUE);
    // The bars exist now: the message pane starts with the idle text.
    SetMessageText(static_cast<UINT>(AFX_IDS_IDLEMESSAGE));
    if (bMakeVisible) {
        // The application shows its main window itself.
        if (AfxGetMainWnd() != this)
            ShowWindow(SW_SHOW);
        if (m_pViewActive)
            m_pViewActive->SetFocus();
    }
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    CDocument* pDoc = GetActiveDocument();
    // Document "Report" in frame "Editor" gives "Report - Editor"; with an empty frame title only
    // "Report" remains. Without a document the frame title stands alone.
    if (bAddToTitle && pDoc) {
        CString title = pDoc->GetTitle();
        if (!m_strTitle.IsEmpty())
            title += CString(u" - ") + m_strTitle;
        SetWindowText(title);
    } else {
        SetWindowText(m_strTitle);
    }
}

BOOL CFrameWnd::IsCommandEnabled(UINT nID, int* pnCheck)
{
    // A bare CCmdUI belongs to no menu item, so it serves to collect what the update handlers set.
    // AfxUpdateRecentFileMenu, for one, ignores it.
    CCmdUI state(nID);
    state.DoUpdate(this, TRUE);
    if (pnCheck)
        *pnCheck = state.m_nCheck;
    return state.m_bEnabled;
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    // The low word carries the command id. A dropped command still returns TRUE and so counts as
    // handled.
    const UINT nID = LOWORD(wParam);
    // A command that has become disabled (or never had a handler) is dropped.
    if (!IsCommandEnabled(nID))
        return TRUE;
    return OnCmdMsg(nID, CN_COMMAND, nullptr, nullptr);
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    if (CView* pView = m_pViewActive) {
        // Returns at once on TRUE, since the handler may have closed the view and pView must not
        // be used after that. The document is asked only once the view has declined.
        if (pView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
        if (CDocument* pDoc = pView->GetDocument(); pDoc && pDoc->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    }
    if (CCmdTarget* pApp = AfxGetAppCmdTarget(); pApp && pApp->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return FALSE;
}

void CFrameWnd::OnClose()
{
    if (m_lpfnCloseProc)
        m_lpfnCloseProc(this);
    // Closing the main window closes the documents, which takes the frame
    // with them; any other frame just goes.
    if (AfxGetMainWnd() == this) {
        AfxCloseAllDocuments(FALSE);
        // Closing the documents may have deleted this frame already. OnDestroy resets the main
        // window, so the comparison comes first and keeps GetSafeHwnd from being called on a dead
        // object.
        if (AfxGetMainWnd() == this && GetSafeHwnd())
            DestroyWindow();
        return;
    }
    DestroyWindow();
}

void CFrameWnd::OnDestroy()
{
    // DestroyWindow can be called without OnClose, so the hook gets its call here as well.
    if (m_lpfnCloseProc)
        m_lpfnCloseProc(this);
    // A preview still showing gives its place back, so that the view's
    // window goes with the frame's and the preview's stays its owner's.
    if (m_pPreviewClient)
        SetPreviewClient(nullptr);
    // The view's window goes with the frame's, so commands arriving from now on must not be routed
    // to it.
    m_pViewActive = nullptr;
    if (AfxGetMainWnd() == this) {
        AfxSetMainWnd(nullptr);
        // Queued: Qt's quit first sends every top-level window a close
        // event, which must not reach this frame while it is being destroyed.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    }
}

void CFrameWnd::PostNcDestroy()
{
    // The flag must be written before the delete, because m_pbGone is itself a member.
    if (m_pbGone)
        *m_pbGone = true;
    delete this;
}

void CFrameWnd::AddControlBar(CControlBar* pBar)
{
    // Null and repeated bars are ignored, so a bar is listed, and updated on idle, just once.
    if (pBar && std::find(m_listControlBars.begin(), m_listControlBars.end(), pBar) == m_listControlBars.end())
        m_listControlBars.push_back(pBar);
}

void CFrameWnd::RemoveControlBar(CControlBar* pBar)
{
    // Leaves both lists, so that ending a preview cannot show a bar that has been destroyed.
    std::erase(m_listControlBars, pBar);
    std::erase(m_listBarsHiddenForPreview, pBar);
}

CControlBar* CFrameWnd::GetControlBar(UINT nID)
{
    for (CControlBar* pBar : m_listControlBars)
        if (static_cast<UINT>(pBar->GetDlgCtrlID()) == nID)
            return pBar;
    return nullptr;
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay)
{
    (void)bDelay;
    if (QWidget* w = AfxWidgetOf(pBar))
        w->setVisible(bShow != FALSE);
}

void CFrameWnd::EnableDocking(DWORD dwDockStyle) { m_dwDockStyle = dwDockStyle; }

void CFrameWnd::DockControlBar(CControlBar* pBar, UINT nDockBarID, LPCRECT lpRect)
{
    (void)lpRect;
    // The bar docks itself through its DockInto override; the version in CControlBar does nothing.
    if (pBar)
        pBar->DockInto(this, nDockBarID);
}

void CFrameWnd::RecalcLayout(BOOL bNotify)
{
    (void)bNotify;
    if (QWidget* w = AfxWidgetOf(this))
        w->updateGeometry();
}

BOOL CFrameWnd::SetPreviewClient(CWnd* pWnd)
{
    auto* w = static_cast<QMainWindow*>(AfxWidgetOf(this));
    // Refuses before anything moves. A null pWnd with no preview showing ends here too, because
    // both pointers are then null.
    if (!w || pWnd == m_pPreviewClient || (pWnd && !AfxWidgetOf(pWnd)))
        return FALSE;
    CWnd* pView = GetDescendantWindow(AFX_IDW_PANE_FIRST);
    QWidget* pViewWidget = pView ? AfxWidgetOf(pView) : nullptr;
    // The widget in the middle is taken out, never deleted: both the view and
    // the preview belong to someone else.
    if (QWidget* pOld = w->takeCentralWidget()) {
        pOld->hide();
        // A widget taken out of the centre has no parent; as a hidden child of the frame it does
        // not become a top-level window.
        pOld->setParent(w);
    }
    if (pWnd) {
        // Only the first preview records the bars. When one preview replaces another the bars are
        // already hidden, and a fresh list would come out empty, leaving nothing to show again
        // afterwards.
        if (!m_pPreviewClient) {
            m_listBarsHiddenForPreview.clear();
            for (CControlBar* pBar : m_listControlBars)
                if (QWidget* pBarWidget = AfxWidgetOf(pBar); pBarWidget && !pBarWidget->isHidden()) {
                    m_listBarsHiddenForPreview.push_back(pBar);
                    ShowControlBar(pBar, FALSE, FALSE);
                }
        }
        m_pPreviewClient = pWnd;
        QWidget* pPreview = AfxWidgetOf(pWnd);
        w->setCentralWidget(pPreview);
        pPreview->show();
        pPreview->setFocus();
    } else {
        m_pPreviewClient = nullptr;
        if (pViewWidget) {
            w->setCentralWidget(pViewWidget);
            pViewWidget->show();
            pViewWidget->setFocus();
        }
        // Bars that were hidden before the preview are not in this list and so stay hidden.
        for (CControlBar* pBar : m_listBarsHiddenForPreview)
            if (std::find(m_listControlBars.begin(), m_listControlBars.end(), pBar) != m_listControlBars.end())
                ShowControlBar(pBar, TRUE, FALSE);
        m_listBarsHiddenForPreview.clear();
    }
    return TRUE;
}

BOOL CFrameWnd::OnBarCheck(UINT nID)
{
    // The menu command and its bar share one id. Returning FALSE when there is no such bar lets
    // the command go on along the route.
    CControlBar* pBar = GetControlBar(nID);
    if (!pBar)
        return FALSE;
    const QWidget* w = AfxWidgetOf(pBar);
    // Tests isHidden, not isVisible: in a frame that is not shown yet no bar is visible, and the
    // toggle could then never hide one.
    ShowControlBar(pBar, w && w->isHidden(), FALSE);
    return TRUE;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI)
{
    CControlBar* pBar = GetControlBar(pCmdUI->m_nID);
    if (!pBar) {
        pCmdUI->Enable(FALSE);
        return;
    }
    const QWidget* w = AfxWidgetOf(pBar);
    pCmdUI->SetCheck(w && !w->isHidden() ? 1 : 0);
}

void CFrameWnd::SetMessageText(LPCWSTR lpszText)
{
    // Without a status bar the text is dropped, not stored, so a text set before the bar exists
    // has to be set again.
    if (auto* pBar = DYNAMIC_DOWNCAST(CStatusBar, GetControlBar(AFX_IDW_STATUS_BAR)))
        pBar->SetPaneText(0, lpszText ? lpszText : u"");
}

void CFrameWnd::SetMessageText(UINT nID)
{
    std::u16string strFull;
    CString strPrompt;
    // A string such as "Open a file\nOpen" shows "Open a file"; a missing string leaves strPrompt
    // empty and clears the pane.
    if (AfxLoadString(nID, &strFull))
        AfxExtractSubString(strPrompt, CString(strFull), 0);
    SetMessageText(strPrompt.GetString());
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
    // A nonzero wParam is a string id; with zero, lParam points to the text itself, and a null
    // pointer there empties the pane.
    if (wParam)
        SetMessageText(static_cast<UINT>(wParam));
    else
        SetMessageText(reinterpret_cast<LPCWSTR>(lParam));
    return 0;
}

void CFrameWnd::OnIdleUpdateCmdUI()
{
    // Copied: an update may add or remove bars.
    const std::vector<CControlBar*> bars = m_listControlBars;
    for (CControlBar* pBar : bars)
        pBar->OnUpdateCmdUI(this, TRUE);
}

LRESULT CFrameWnd::OnIdleUpdateCmdUIMessage(WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    (void)lParam;
    OnIdleUpdateCmdUI();
    return 0;
}
