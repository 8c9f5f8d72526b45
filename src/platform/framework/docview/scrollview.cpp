/*
 * Keeps a scrolling view's sizes both in logical units and in device pixels at the current zoom,
 * and converts points between the drawing and the client area. A change of sizes or zoom first
 * recomputes the device sizes and then calls OnScrollSizesChanged, so the bars are set from fresh
 * values. The scroll position is not stored here: the methods ask for it through
 * GetDeviceScrollPosition and move it through ScrollToDevicePosition.
 */
#include "scrollview.h"

#include "dc.h"
#include "diag.h"
#include "dumpcontext.h"

#include <algorithm>
#include <iterator>

IMPLEMENT_DYNAMIC(CScrollView, CView)

BEGIN_MESSAGE_MAP(CScrollView, CView)
END_MESSAGE_MAP()

const SIZE CScrollView::sizeDefault = {0, 0};

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine)
{
    ASSERT(nMapMode == MM_TEXT);
    ASSERT(sizeTotal.cx >= 0 && sizeTotal.cy >= 0);
    m_nMapMode = nMapMode;
    m_totalLog = sizeTotal;
    // Kept in logical units, because each zoom change computes the device sizes anew from these
    // and not from values already rounded.
    m_pageLog = sizePage;
    m_lineLog = sizeLine;
    ComputeDeviceSizes();
    OnScrollSizesChanged();
}

namespace {
// Logical units to pixels at a zoom; sizes round up, so that the last
// pixel of the drawing can still be scrolled to.
int ZoomedUp(int nLog, int nZoom)
{
    // 101 units at 33 percent are 3333; with 99 added, the division gives 34 pixels. The product
    // is 64 bits wide because a large drawing at 400 percent could overflow an int.
    return static_cast<int>((static_cast<long long>(nLog) * nZoom + 99) / 100);
}
int Zoomed(int nLog, int nZoom)
{
    const long long v = static_cast<long long>(nLog) * nZoom;
    // Nearest pixel, halves away from zero. Division truncates toward zero, so negatives are
    // mirrored: -5 at 50 percent gives -3, as 5 gives 3.
    return static_cast<int>(v >= 0 ? (v + 50) / 100 : -((-v + 50) / 100));
}
int Unzoomed(int nDev, int nZoom)
{
    const long long v = static_cast<long long>(nDev) * 100;
    // Undoes Zoomed only up to rounding: at 33 percent both 100 and 101 become pixel 33, which
    // comes back as 100.
    return static_cast<int>(v >= 0 ? (v + nZoom / 2) / nZoom : -((-v + nZoom / 2) / nZoom));
}

// Must stay ascending: ZoomIn takes the first larger entry, ZoomOut the first smaller one from the
// end. From 120, which SetZoom allows, they go to 125 and 110.
constexpr int kZoomSteps[] = {25, 33, 50, 67, 75, 90, 100, 110, 125, 150, 175, 200, 250, 300, 400};
} // namespace

void CScrollView::ComputeDeviceSizes()
{
    // MM_TEXT: one logical unit is one device pixel, times the zoom.
    m_totalDev = CSize(ZoomedUp(m_totalLog.cx, m_nZoom), ZoomedUp(m_totalLog.cy, m_nZoom));
    m_pageDev = CSize(ZoomedUp(m_pageLog.cx, m_nZoom), ZoomedUp(m_pageLog.cy, m_nZoom));
    m_lineDev = CSize(ZoomedUp(m_lineLog.cx, m_nZoom), ZoomedUp(m_lineLog.cy, m_nZoom));
    if (m_pageDev.cx == 0)
        m_pageDev.cx = m_totalDev.cx / 10;
    if (m_pageDev.cy == 0)
        m_pageDev.cy = m_totalDev.cy / 10;
    if (m_lineDev.cx == 0)
        m_lineDev.cx = m_pageDev.cx / 10;
    if (m_lineDev.cy == 0)
        m_lineDev.cy = m_pageDev.cy / 10;
}

int CScrollView::SetZoom(int nPercent)
{
    nPercent = std::clamp(nPercent, kMinZoom, kMaxZoom);
    if (nPercent == m_nZoom)
        return m_nZoom;
    // The logical point at the centre of the window stays there.
    CRect rcClient;
    GetClientRect(&rcClient);
    CPoint ptCentre(rcClient.Width() / 2, rcClient.Height() / 2);
    // Must run before m_nZoom changes, since ClientToDoc uses the old zoom and scroll position.
    ClientToDoc(&ptCentre);
    m_nZoom = nPercent;
    ComputeDeviceSizes();
    OnScrollSizesChanged();
    // Follows the update of the bars, whose old range could cut the new position short. A 400
    // pixel wide window scrolled to 100 has its centre at 300; at 200 percent that is 600, so the
    // scroll becomes 400.
    ScrollToDevicePosition(CPoint(Zoomed(ptCentre.x, m_nZoom) - rcClient.Width() / 2,
                                  Zoomed(ptCentre.y, m_nZoom) - rcClient.Height() / 2));
    Invalidate();
    OnZoomChanged();
    return m_nZoom;
}

BOOL CScrollView::ZoomIn()
{
    for (int nStep : kZoomSteps)
        if (nStep > m_nZoom) {
            SetZoom(nStep);
            return TRUE;
        }
    return FALSE;
}

BOOL CScrollView::ZoomOut()
{
    for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
        if (*it < m_nZoom) {
            SetZoom(*it);
            return TRUE;
        }
    return FALSE;
}

void CScrollView::DocToClient(LPPOINT lpPoint) const
{
    const CPoint ptScroll = GetDeviceScrollPosition();
    lpPoint->x = Zoomed(lpPoint->x, m_nZoom) - ptScroll.x;
    lpPoint->y = Zoomed(lpPoint->y, m_nZoom) - ptScroll.y;
}

void CScrollView::DocToClient(LPRECT lpRect) const
{
    CPoint ptTopLeft(lpRect->left, lpRect->top);
    CPoint ptBottomRight(lpRect->right, lpRect->bottom);
    DocToClient(&ptTopLeft);
    DocToClient(&ptBottomRight);
    *lpRect = CRect(ptTopLeft.x, ptTopLeft.y, ptBottomRight.x, ptBottomRight.y);
}

void CScrollView::ClientToDoc(LPPOINT lpPoint) const
{
    const CPoint ptScroll = GetDeviceScrollPosition();
    lpPoint->x = Unzoomed(lpPoint->x + ptScroll.x, m_nZoom);
    lpPoint->y = Unzoomed(lpPoint->y + ptScroll.y, m_nZoom);
}

void CScrollView::ScrollToPosition(POINT pt)
{
    ScrollToDevicePosition(CPoint(Zoomed(pt.x, m_nZoom), Zoomed(pt.y, m_nZoom)));
}

void CScrollView::EnsureVisible(const RECT& rcLogical)
{
    CRect rc(rcLogical);
    DocToClient(&rc);
    CRect rcClient;
    GetClientRect(&rcClient);
    CPoint ptScroll = GetDeviceScrollPosition();
    // The edges are in client pixels. In a window of 300, an item from 250 to 340 adds 40, one
    // from -20 to 50 takes off 20, and one already inside adds nothing.
    auto axis = [](LONG& nScroll, int nLow, int nHigh, int nExtent) {
        if (nHigh - nLow > nExtent || nLow < 0)
            nScroll += nLow;
        else if (nHigh > nExtent)
            nScroll += nHigh - nExtent;
    };
    axis(ptScroll.x, rc.left, rc.right, rcClient.Width());
    axis(ptScroll.y, rc.top, rc.bottom, rcClient.Height());
    ScrollToDevicePosition(ptScroll);
}

void CScrollView::GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const
{
    nMapMode = m_nMapMode;
    sizeTotal = m_totalDev;
    sizePage = m_pageDev;
    sizeLine = m_lineDev;
}

CSize CScrollView::GetKeyLineSize() const
{
    return CSize(m_keyLineLog.cx > 0 ? ZoomedUp(m_keyLineLog.cx, m_nZoom) : m_lineDev.cx,
                 m_keyLineLog.cy > 0 ? ZoomedUp(m_keyLineLog.cy, m_nZoom) : m_lineDev.cy);
}

void CScrollView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo)
{
    ASSERT(pDC != nullptr);
    if (m_nMapMode > 0)
        pDC->SetMapMode(m_nMapMode);
    CPoint ptVpOrg(0, 0);
    // Scrolled down by 50, the origin is -50 and logical row 50 lands at the top. At another zoom
    // the painter already carries the scroll, and applying it here too would shift the drawing
    // twice.
    if (!pDC->IsPrinting() && m_nZoom == 100)
        ptVpOrg = -GetDeviceScrollPosition();
    pDC->SetViewportOrg(ptVpOrg);
    CView::OnPrepareDC(pDC, pInfo);
}

void CScrollView::AssertValid() const
{
    CView::AssertValid();
}

void CScrollView::Dump(CDumpContext& dc) const
{
    CView::Dump(dc);
    dc << "m_nMapMode = " << m_nMapMode << "\nm_totalLog = " << static_cast<int>(m_totalLog.cx) << " x "
       << static_cast<int>(m_totalLog.cy) << "\nm_nZoom = " << m_nZoom << "\n";
}
