// CToolBar: a row of flat image buttons, one per command of a toolbar
// resource, with a gripper to move it to another edge of its frame or out
// of it, tooltips and status-bar prompts.
#pragma once

#include "controlbar.h"
#include "geometry.h"

#include <vector>

// Button styles, as GetButtonStyle reports them.
constexpr UINT TBBS_BUTTON = 0x0000;
constexpr UINT TBBS_SEPARATOR = 0x0001;
constexpr UINT TBBS_CHECKED = 0x0400;
constexpr UINT TBBS_DISABLED = 0x4000;

class CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
public:
    CToolBar() = default;
    ~CToolBar() override;
    using CWnd::Create;

    // Makes the bar's window in pParentWnd and registers it with the frame.
    // dwCtrlStyle: TBSTYLE_*; dwStyle: WS_* and CBRS_* (alignment, gripper,
    // tooltips, fly-by prompts). FALSE without a parent window.
    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT,
                  DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect rcBorders = CRect(0, 0, 0, 0),
                  UINT nID = AFX_IDW_TOOLBAR);
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_TOOLBAR);

    // Takes the buttons from toolbar resource nIDResource and their images
    // from bitmap nIDResource, light grey being transparent. FALSE (and no
    // buttons) when either is missing or the bitmap has too few images.
    BOOL LoadToolBar(UINT nIDResource);

    // The buttons and separators, in bar order.
    int GetCount() const;
    UINT GetItemID(int nIndex) const;
    UINT GetButtonStyle(int nIndex) const;
    int CommandToIndex(UINT nIDFind) const;
    // The tooltip of a button (empty for separators or without tooltips).
    CString GetButtonToolTip(int nIndex) const;
    CSize GetButtonImageSize() const { return m_sizeImage; }
    DWORD GetToolBarCtrlStyle() const { return m_dwCtrlStyle; }

    void DockInto(CFrameWnd* pFrame, UINT nDockBarID) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

    // Called by the buttons: the command goes to the frame, the prompt to its status bar.
    void OnButtonClicked(UINT nID);
    void OnButtonHover(UINT nID, bool bEnter);

private:
    // One entry per button or separator, in the order of the widget's actions.
    struct Item {
        UINT nID = 0;
        UINT nStyle = TBBS_BUTTON;
        CString strTip;
    };
    std::vector<Item> m_items;
    DWORD m_dwCtrlStyle = 0;
    CSize m_sizeImage = CSize(16, 15);
    void ClearItems();

    DECLARE_MESSAGE_MAP()
};
