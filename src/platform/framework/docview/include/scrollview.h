// CScrollView: a view whose drawing is larger than its window. It keeps the
// mapping mode and the scrollable sizes; the window layer moves the scroll
// position and reports it through GetDeviceScrollPosition.
#pragma once

#include "geometry.h"
#include "view.h"

class CScrollView : public CView {
    DECLARE_DYNAMIC(CScrollView)
public:
    // Asks for the default page size (a tenth of the total) or line size (a tenth of the page).
    static const SIZE sizeDefault;

    void SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage = sizeDefault,
                        const SIZE& sizeLine = sizeDefault);
    CSize GetTotalSize() const { return m_totalLog; }
    void GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const;
    int GetMapMode() const { return m_nMapMode; }

    // The top-left corner of what the window shows, in device units; (0, 0) without a window.
    virtual CPoint GetDeviceScrollPosition() const;
    CPoint GetScrollPosition() const { return GetDeviceScrollPosition(); }

    // Applies the mapping mode and, on the screen, the scroll position.
    void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr) override;

    void AssertValid() const override;
    void Dump(CDumpContext& dc) const override;

protected:
    CScrollView() = default;
    // Told after every SetScrollSizes, so that the window layer can update its bars.
    virtual void OnScrollSizesChanged();
    // The window: a scrolling widget (scrollviewwidget.cpp).
    HWND CreateHandle(CREATESTRUCT& cs, CWnd* pParentWnd) override;

    int m_nMapMode = 0; // none until SetScrollSizes
    CSize m_totalLog;
    CSize m_totalDev;
    CSize m_pageDev;
    CSize m_lineDev;

    DECLARE_MESSAGE_MAP()
};
