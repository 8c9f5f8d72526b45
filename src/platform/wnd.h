// CWnd: the base of every window. This is its window-less core, enough for
// views to derive from; the window layer gives it its widget.
#pragma once

#include "cmdtarget.h"

class CWnd : public CCmdTarget {
    DECLARE_DYNCREATE(CWnd)
public:
    CWnd() = default;
    ~CWnd() override = default;

    // Lets a class change the creation parameters before its window exists.
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Marks the whole window for repainting; nothing to do without a window.
    virtual void Invalidate(BOOL bErase = TRUE);

    HWND GetSafeHwnd() const { return m_hWnd; }

    HWND m_hWnd = nullptr;

    DECLARE_MESSAGE_MAP()
};
