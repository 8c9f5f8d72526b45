#include "scrollview.h"

#include "dc.h"
#include "diag.h"
#include "dumpcontext.h"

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
    // MM_TEXT: one logical unit is one device pixel.
    m_totalDev = sizeTotal;
    m_pageDev = sizePage;
    m_lineDev = sizeLine;
    if (m_pageDev.cx == 0)
        m_pageDev.cx = m_totalDev.cx / 10;
    if (m_pageDev.cy == 0)
        m_pageDev.cy = m_totalDev.cy / 10;
    if (m_lineDev.cx == 0)
        m_lineDev.cx = m_pageDev.cx / 10;
    if (m_lineDev.cy == 0)
        m_lineDev.cy = m_pageDev.cy / 10;
    OnScrollSizesChanged();
}

void CScrollView::GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const
{
    nMapMode = m_nMapMode;
    sizeTotal = m_totalDev;
    sizePage = m_pageDev;
    sizeLine = m_lineDev;
}

void CScrollView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo)
{
    ASSERT(pDC != nullptr);
    if (m_nMapMode > 0)
        pDC->SetMapMode(m_nMapMode);
    CPoint ptVpOrg(0, 0);
    if (!pDC->IsPrinting())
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
       << static_cast<int>(m_totalLog.cy) << "\n";
}
