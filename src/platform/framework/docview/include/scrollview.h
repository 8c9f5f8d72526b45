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

    // The keyboard's arrows scroll by sizeLine (logical units, zoomed as the
    // drawing is) instead of the scroll bars' line size, which stays what
    // SetScrollSizes made it; a zero part leaves that direction at the bars'
    // line. Page Up and Page Down scroll by the window whatever the sizes.
    void SetKeyLineSize(const SIZE& sizeLine) { m_keyLineLog = sizeLine; }
    // The arrows' step in device units.
    CSize GetKeyLineSize() const;

    // The top-left corner of what the window shows, in device units; (0, 0) without a window.
    virtual CPoint GetDeviceScrollPosition() const;
    CPoint GetScrollPosition() const { return GetDeviceScrollPosition(); }

    // Applies the mapping mode and, on the screen, the scroll position.
    // (A zoomed screen is moved and scaled by the window layer's painter, so
    // the context then keeps its origin.)
    void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr) override;

    // Scrolls so that the logical point pt is the top-left corner of what
    // the window shows, as far as the bars go.
    void ScrollToPosition(POINT pt);
    // Scrolls as little as needed for the logical rectangle to show whole
    // (its top-left corner when it is larger than the window).
    void EnsureVisible(const RECT& rcLogical);

    // Zoom of the screen, in percent of the drawing's own size: from
    // kMinZoom to kMaxZoom, 100 being one logical unit a pixel. Printing
    // and print preview are never zoomed. SetZoom keeps the logical point
    // at the centre of the window where it was; it returns the zoom taken.
    static constexpr int kMinZoom = 25;
    static constexpr int kMaxZoom = 400;
    int SetZoom(int nPercent);
    int GetZoom() const { return m_nZoom; }
    // The next step up or down of the zoom's ladder (25, 33, 50, 67, 75, 90,
    // 100, 110, 125, 150, 175, 200, 250, 300, 400); FALSE at its end.
    BOOL ZoomIn();
    BOOL ZoomOut();
    BOOL CanZoomIn() const { return m_nZoom < kMaxZoom; }
    BOOL CanZoomOut() const { return m_nZoom > kMinZoom; }
    // A view that asks for it is zoomed by Ctrl with the wheel, Ctrl+Plus,
    // Ctrl+Minus and Ctrl+0 (back to 100) in its window; these are keys of
    // the view, not of any accelerator table.
    void EnableZoomKeys(BOOL bEnable = TRUE) { m_bZoomKeys = bEnable; }
    BOOL IsZoomKeysEnabled() const { return m_bZoomKeys; }

    // Logical coordinates of the drawing to the client area's (scroll
    // position and zoom applied), and back.
    void DocToClient(LPRECT lpRect) const;
    void DocToClient(LPPOINT lpPoint) const;
    void ClientToDoc(LPPOINT lpPoint) const;

    void AssertValid() const override;
    void Dump(CDumpContext& dc) const override;

protected:
    CScrollView() = default;
    // Told after every SetScrollSizes and zoom change, so that the window
    // layer can update its bars.
    virtual void OnScrollSizesChanged();
    // Told after the zoom changed (the window is already repainting).
    virtual void OnZoomChanged() {}
    // Moves the bars to the device position (the window layer's).
    virtual void ScrollToDevicePosition(POINT ptDev);
    // The window: a scrolling widget (scrollviewwidget.cpp).
    HWND CreateHandle(CREATESTRUCT& cs, CWnd* pParentWnd) override;

    int m_nMapMode = 0; // none until SetScrollSizes
    CSize m_totalLog;
    CSize m_totalDev;
    CSize m_pageDev;
    CSize m_lineDev;
    int m_nZoom = 100;
    BOOL m_bZoomKeys = FALSE;

private:
    // The device sizes of the logical ones at the zoom.
    void ComputeDeviceSizes();
    SIZE m_pageLog{0, 0};
    SIZE m_lineLog{0, 0};
    SIZE m_keyLineLog{0, 0};

    DECLARE_MESSAGE_MAP()
};
