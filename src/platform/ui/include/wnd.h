// CWnd: the base of every window. A CWnd is a thin wrapper of one widget:
// the platform's private seam (wnd_p.h) gives it that widget, and every
// message for the window goes through the one dispatcher WindowProc.
#pragma once

#include "cmdtarget.h"
#include "cstring.h"
#include "messages.h"

class CFrameWnd;
struct CCreateContext;
class CWndLink;

// Handles the events that wait (repaints, input, timers) and returns: for
// long work on the user-interface thread, between its pieces, so that the
// windows stay responsive (a window-modal dialog keeps the user's input
// from the others meanwhile).
void AfxPumpMessages();

class CWnd : public CCmdTarget {
    DECLARE_DYNCREATE(CWnd)
public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Lets a class change the creation parameters before its window exists.
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Makes the window (a plain child widget here; derived classes make
    // their own kind) and sends it WM_CREATE. FALSE when PreCreateWindow
    // or OnCreate refused; the window is then gone again.
    virtual BOOL Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr);
    // Sends WM_DESTROY to the window and its child windows, destroys the
    // widget and calls PostNcDestroy. FALSE when there was no window.
    virtual BOOL DestroyWindow();

    // The one dispatcher of every message of this window.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Queues the message for this window; it is dispatched once the event
    // in progress is finished, and dropped if the window is gone by then.
    // FALSE when there is no window.
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    BOOL ShowWindow(int nCmdShow);
    void UpdateWindow();
    // Marks the whole window for repainting; nothing to do without a window.
    virtual void Invalidate(BOOL bErase = TRUE);
    void GetClientRect(LPRECT lpRect) const;
    void SetWindowText(LPCWSTR lpszString);
    void GetWindowText(CString& rString) const;
    BOOL IsWindowVisible() const;
    BOOL IsWindowEnabled() const;
    void SetFocus();

    int GetDlgCtrlID() const { return static_cast<int>(m_nID); }
    void SetDlgCtrlID(int nID) { m_nID = static_cast<UINT>(nID); }
    // The CWnd of the nearest parent widget that has one.
    CWnd* GetParent() const;
    // The nearest frame window among the parents.
    CFrameWnd* GetParentFrame() const;
    // This window as a frame window: null but for a CFrameWnd, which gives
    // itself.
    virtual CFrameWnd* AsFrameWnd() { return nullptr; }
    CWnd* GetDescendantWindow(int nID) const;
    // Client coordinates (those of the area the window paints) to the screen's.
    void ClientToScreen(LPRECT lpRect) const;

    // Accessibility: what a screen reader learns of the window. A window
    // that draws parts of its own (things that are not windows) calls
    // EnableActiveAccessibility in its constructor and overrides the hooks
    // below. Child CHILDID_SELF is the window itself, children 1 to
    // get_accChildCount() its parts in reading order; roles are the
    // ROLE_SYSTEM_ values of oleacc.h.
    void EnableActiveAccessibility() { m_bActiveAccessibility = TRUE; }
    BOOL IsActiveAccessibilityEnabled() const { return m_bActiveAccessibility; }
    virtual long get_accChildCount() const;
    // The window's own name is its text.
    virtual CString get_accName(long idChild) const;
    virtual CString get_accDescription(long idChild) const;
    virtual long get_accRole(long idChild) const;
    // The child's rectangle in screen coordinates; FALSE when it has none.
    virtual BOOL accLocation(LPRECT lpRect, long idChild) const;
    // The first part in reading order whose rectangle holds the point of the
    // screen, or CHILDID_SELF for none. By default each part's accLocation is
    // looked at in turn; a window of many parts finds them by its layout.
    virtual long accHitTest(long xLeft, long yTop) const;
    // The part that a reader is on while the window has the focus, or CHILDID_SELF.
    virtual long get_accFocus() const;
    // A reader asks for a part (SELFLAG_TAKEFOCUS: to move onto it); FALSE when refused.
    virtual BOOL accSelect(long flagsSelect, long idChild);
    // Tells readers that an object of the window changed (EVENT_OBJECT_...;
    // idObjectType OBJID_CLIENT, idObject a child id). Nothing to do while no reader listens.
    void NotifyWinEvent(DWORD event, LONG idObjectType, LONG idObject);
    // Whether anyone hears those events now (a screen reader, or a test):
    // work done only to tell readers can be left while nobody does.
    static BOOL IsAccessibilityHeard();

    HWND GetSafeHwnd() const { return m_hWnd; }

    // Stands for the widget; null without a window.
    HWND m_hWnd = nullptr;
    // Windows made on the heap by the platform (views) delete themselves
    // once their window is gone.
    BOOL m_bAutoDelete = FALSE;
    // While set, PostNcDestroy reports here that it deleted the object.
    bool* m_pbGone = nullptr;

protected:
    // Window messages go to the map's entries; WM_COMMAND goes to OnCommand.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Routes a command (LOWORD(wParam) the id) through OnCmdMsg.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // What a message without a handler does.
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Called after the window is gone; frames and views delete themselves here.
    virtual void PostNcDestroy();
    // Makes the widget for Create (a plain widget here); the handle stands
    // for the widget. Null fails the creation.
    virtual HWND CreateHandle(CREATESTRUCT& cs, CWnd* pParentWnd);

public:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnClose();

private:
    friend class CWndLink;
    friend void AfxAttachWidgetHandle(CWnd* pWnd, HWND hWnd);
    friend void AfxDetachWidget(CWnd* pWnd);
    CWndLink* m_pLink = nullptr;
    UINT m_nID = 0;
    BOOL m_bActiveAccessibility = FALSE;

    DECLARE_MESSAGE_MAP()
};
