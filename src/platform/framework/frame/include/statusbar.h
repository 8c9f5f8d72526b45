// CStatusBar: the bar along the bottom of a frame. Pane 0 (ID_SEPARATOR)
// stretches and shows the frame's messages: the idle text "준비" and command
// prompts. The other panes are indicators, each as wide as its string; the
// Caps Lock, Num Lock and Scroll Lock indicators show their text only while
// that lock is on.
#pragma once

#include "controlbar.h"
#include "cstring.h"

#include <vector>

class CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
public:
    CStatusBar() = default;
    ~CStatusBar() override;
    using CWnd::Create;

    // Makes the bar's window in pParentWnd, registers it with the frame and,
    // in a frame, becomes the frame's status bar. FALSE without a parent window.
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT nID = AFX_IDW_STATUS_BAR);

    // Sets the panes from left to right: ID_SEPARATOR for the message pane,
    // otherwise an indicator with the text of string nID. FALSE when the bar
    // has no window or a string is missing (the panes are set all the same).
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);

    int GetCount() const { return static_cast<int>(m_panes.size()); }
    UINT GetItemID(int nIndex) const;
    int CommandToIndex(UINT nIDFind) const;

    BOOL SetPaneText(int nIndex, LPCWSTR lpszNewText, BOOL bUpdate = TRUE);
    CString GetPaneText(int nIndex) const;
    void GetPaneText(int nIndex, CString& rString) const;
    // The text that the pane shows: empty for an indicator that is off.
    CString GetPaneDisplayText(int nIndex) const;
    // Pane widths in pixels, as laid out.
    int GetPaneWidth(int nIndex) const;

    void DockInto(CFrameWnd* pFrame, UINT nDockBarID) override;
    // Asks the routing for each indicator's state; the lock indicators
    // follow the keyboard's locks unless an update handler says otherwise.
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;

    // Enables or disables an indicator pane (a disabled one shows no text).
    void EnablePane(int nIndex, BOOL bEnable);

private:
    struct Pane {
        UINT nID = 0;
        CString strText;
        bool bEnabled = true;
    };
    std::vector<Pane> m_panes;
    void ShowPane(int nIndex);

    DECLARE_MESSAGE_MAP()
};
