// CMainFrame: the program's main window around the tree view, with a
// dockable toolbar along the top and a status bar along the bottom. Menus,
// the title, the bars' View commands, routing and closing are CFrameWnd's.
#pragma once

#include "frame.h"
#include "statusbar.h"
#include "toolbar.h"

// The status bar's panes, left to right: the message pane, then the Caps
// Lock, Num Lock and Scroll Lock indicators.
extern const UINT g_StatusIndicators[4];

class CMainFrame : public CFrameWnd {
protected:
    // Made only by dynamic creation, through the document template.
    CMainFrame();
    DECLARE_DYNCREATE(CMainFrame)

public:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    ~CMainFrame() override;
#ifdef _DEBUG
    void AssertValid() const override;
    void Dump(CDumpContext& dc) const override;
#endif

protected:
    // Held by value; their windows are made in OnCreate, the toolbar first.
    CStatusBar m_statusBar;
    CToolBar m_toolBar;

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    DECLARE_MESSAGE_MAP()
};
