// CFrameWnd: a main window around one view, with the menu and keys of its
// resource, its control bars and a status-bar message pane. Commands are
// routed frame, then active view (which passes them to its document), then
// application.
#pragma once

#include "menu.h"
#include "wnd.h"

#include <memory>
#include <vector>

class CControlBar;
class CDocument;
class CDocTemplate;
class CView;
class CFrameWndState;

// What a frame needs to build its view: the view's class and its document.
struct CCreateContext {
    CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;
    CFrameWnd* AsFrameWnd() override { return this; }

    // Makes the window with the title (first field of string nIDResource),
    // the menu, the accelerators and the icon of resource nIDResource. FALSE
    // when the window could not be made; the frame object is then gone too.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = AFX_WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    virtual CDocument* GetActiveDocument();
    // The view's first update, the title, and showing the frame.
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    // "<document title> - <frame title>" when FWS_ADDTOTITLE is set.
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    const CString& GetTitle() const { return m_strTitle; }
    void SetTitle(LPCWSTR lpszTitle) { m_strTitle = lpszTitle; }

    // Control bars: each bar registers itself when it is created.
    void AddControlBar(CControlBar* pBar);
    void RemoveControlBar(CControlBar* pBar);
    CControlBar* GetControlBar(UINT nID);
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
    void EnableDocking(DWORD dwDockStyle);
    DWORD GetDockStyle() const { return m_dwDockStyle; }
    void DockControlBar(CControlBar* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr);
    void RecalcLayout(BOOL bNotify = TRUE);

    // For print preview: pWnd's window takes the place of the view (which is
    // kept, hidden) and every control bar is hidden; a null pWnd puts the
    // view back and shows again the bars that were showing. pWnd stays its
    // caller's: the frame never destroys it. TRUE when the area changed.
    BOOL SetPreviewClient(CWnd* pWnd);
    CWnd* GetPreviewClient() const { return m_pPreviewClient; }

    // The status bar's message pane: a text, or the prompt of string nID
    // (its first part; an empty pane when there is no such string).
    virtual void SetMessageText(LPCWSTR lpszText);
    void SetMessageText(UINT nID);

    // Brings every menu item, key and bar up to date through the route:
    // what has no handler is disabled. Bars are updated on idle; menus when
    // they open.
    void OnIdleUpdateCmdUI();
    // The state of command nID as its items would show it: enabled (and
    // checked) after the update handlers ran.
    BOOL IsCommandEnabled(UINT nID, int* pnCheck = nullptr);

    // The resource the frame was loaded from.
    UINT m_nIDHelp = 0;
    // Set while a print preview shows in the frame: closes it. Closing or
    // destroying the frame calls it first, so the view is back in its place.
    void (*m_lpfnCloseProc)(CFrameWnd* pFrame) = nullptr;

protected:
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    CWnd* CreateView(CCreateContext* pContext, UINT nID = 59648 /* AFX_IDW_PANE_FIRST */);
    HWND CreateHandle(CREATESTRUCT& cs, CWnd* pParentWnd) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

public:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnClose();
    afx_msg void OnDestroy();
    afx_msg LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnIdleUpdateCmdUIMessage(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnBarCheck(UINT nID);
    afx_msg void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
    // A drop-down or pop-up menu is about to show: each item is brought up
    // to date through the command route (what has no handler is disabled).
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    // The user moved onto an item: the message pane shows its prompt, and
    // the idle text once the menu closed.
    afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);

    CString m_strTitle;

private:
    friend class CFrameWndState;
    BOOL LoadMenuAndKeys(UINT nIDResource);

    CView* m_pViewActive = nullptr;
    CWnd* m_pPreviewClient = nullptr;
    std::vector<CControlBar*> m_listBarsHiddenForPreview;
    DWORD m_dwDockStyle = 0;
    std::vector<CControlBar*> m_listControlBars;
    std::unique_ptr<CFrameWndState> m_pState;

    DECLARE_MESSAGE_MAP()
};

// Shows the recent-file entries in the menu of pCmdUI's item: the item takes
// the first text and the others follow it, with the ids after its own.
void AfxUpdateRecentFileMenu(CCmdUI* pCmdUI, const std::vector<CString>& texts);
