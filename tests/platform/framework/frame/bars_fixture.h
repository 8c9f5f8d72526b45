// A frame with a toolbar and a status bar made as the program's main frame
// makes them, for the bar tests.
#pragma once

#include "bars_test_support.h"
#include "frame.h"
#include "statusbar.h"
#include "toolbar.h"
#include "wnd_p.h"

#include <QMainWindow>
#include <QToolBar>

#include <gtest/gtest.h>

inline constexpr DWORD kToolBarStyle = WS_CHILD | WS_VISIBLE | CBRS_GRIPPER | CBRS_TOP | CBRS_FLYBY | CBRS_TOOLTIPS |
                                       CBRS_SIZE_DYNAMIC;
inline constexpr DWORD kStatusBarStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM;
inline constexpr UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};

// Handles New and About, so that those buttons are enabled and their clicks counted.
class CBarsTestFrame : public CFrameWnd {
public:
    CStatusBar m_statusBar;
    CToolBar m_toolBar;
    int m_nNew = 0;
    int m_nAbout = 0;

    void OnNew() { ++m_nNew; }
    void OnAbout() { ++m_nAbout; }

    // The bars as the main frame makes them; FALSE at the first step that fails.
    BOOL MakeBars()
    {
        if (!m_toolBar.CreateEx(this, TBSTYLE_FLAT, kToolBarStyle, CRect(0, 0, 0, 0), AFX_IDW_TOOLBAR) ||
            !m_toolBar.LoadToolBar(IDR_MAINFRAME))
            return FALSE;
        if (!m_statusBar.Create(this, kStatusBarStyle, AFX_IDW_STATUS_BAR) ||
            !m_statusBar.SetIndicators(kIndicators, 4))
            return FALSE;
        m_toolBar.EnableDocking(CBRS_ALIGN_ANY);
        EnableDocking(CBRS_ALIGN_ANY);
        DockControlBar(&m_toolBar);
        return TRUE;
    }

    DECLARE_MESSAGE_MAP()
};

// A new frame window from resource 128 (menu, keys, title); it deletes
// itself when its window is destroyed.
inline CBarsTestFrame* NewBarsTestFrame()
{
    auto* pFrame = new CBarsTestFrame;
    if (!pFrame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW))
        return nullptr;
    return pFrame;
}

// A test with such a frame, its bars made; the frame goes with the test.
class BarsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pFrame = NewBarsTestFrame();
        ASSERT_NE(nullptr, m_pFrame);
        ASSERT_TRUE(m_pFrame->MakeBars());
        m_pMain = qobject_cast<QMainWindow*>(AfxWidgetOf(m_pFrame));
        m_pToolBar = qobject_cast<QToolBar*>(AfxWidgetOf(&m_pFrame->m_toolBar));
        ASSERT_NE(nullptr, m_pMain);
        ASSERT_NE(nullptr, m_pToolBar);
    }
    void TearDown() override
    {
        if (m_pFrame)
            m_pFrame->DestroyWindow(); // the frame deletes itself
    }

    CBarsTestFrame* m_pFrame = nullptr;
    QMainWindow* m_pMain = nullptr;
    QToolBar* m_pToolBar = nullptr;
};
