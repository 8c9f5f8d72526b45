// CControlBar: the base of the bars a frame carries (toolbar, status bar).
// A bar is a window of its own, registered with its parent frame when it is
// created; the frame docks it, shows and hides it, and updates its items'
// states when the program is idle.
#pragma once

#include "stdids.h"
#include "wnd.h"

#include <memory>

class CFrameWnd;

class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    CControlBar();
    // Leaves the frame's list of bars while the frame's window still exists.
    ~CControlBar() override;

    // The CBRS_* part of the bar's style (alignment, borders, tooltips, fly-by...).
    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }

    // The frame sides (CBRS_ALIGN_*) the bar may be docked on; 0 keeps it where
    // it was put. Any side also lets the bar float.
    void EnableDocking(DWORD dwDockStyle);
    DWORD GetDockStyle() const { return m_dwDockStyle; }

    // Puts the bar into pFrame's window: on the side nDockBarID names
    // (AFX_IDW_DOCKBAR_*), or with 0 on the side of its own CBRS_ALIGN_* style.
    virtual void DockInto(CFrameWnd* pFrame, UINT nDockBarID);

    // Brings the bar's items up to date through pTarget's command routing;
    // with bDisableIfNoHndler, items whose command nobody handles are disabled.
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler);

    // Whether the bar has a window that is not hidden (its frame may not be shown yet).
    BOOL IsVisible() const;

    // The frame the bar registered with, or null.
    CFrameWnd* m_pDockSite = nullptr;

protected:
    // Registers the bar with pParentWnd when that is a frame; called by the
    // derived bars' creation once their window exists.
    void RegisterWithFrame(CWnd* pParentWnd);

    DWORD m_dwStyle = 0;
    DWORD m_dwDockStyle = 0;

private:
    // Watches the frame's window: once it is gone, so may the frame be.
    struct DockSiteWatch;
    std::unique_ptr<DockSiteWatch> m_pDockSiteWatch;

    DECLARE_MESSAGE_MAP()
};

// Test hooks: makes one step of making the bars fail, to exercise a frame's
// failure paths. Returns the previous setting.
enum class AfxBarFailure {
    None,
    ToolBarCreate,     // CToolBar::CreateEx
    ToolBarLoad,       // CToolBar::LoadToolBar
    StatusBarCreate,   // CStatusBar::Create
    StatusBarIndicators, // CStatusBar::SetIndicators
};
AfxBarFailure AfxSetBarFailureForTesting(AfxBarFailure eFailure);
// Whether the hook asks step eStep to fail.
bool AfxBarStepFails(AfxBarFailure eStep);
