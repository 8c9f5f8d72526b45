/*
 * Gives a view its default behaviour: an update repaints the whole window, printing goes through
 * OnDraw, and destruction takes the view off its document. The print commands are carried out by a
 * table of function pointers shared by the whole program, which AfxSetViewPrinting must install
 * before they have any effect.
 */
#include "view.h"

#include "dc.h"
#include "diag.h"
#include "document.h"
#include "dumpcontext.h"

namespace {
const AFX_VIEW_PRINTING* g_pPrinting = nullptr;
} // namespace

void AfxSetViewPrinting(const AFX_VIEW_PRINTING* pPrinting)
{
    // Only the pointer is kept, so the table must outlive its use here; null switches printing off
    // again.
    g_pPrinting = pPrinting;
}

BOOL CView::DoPreparePrinting(CPrintInfo* pInfo)
{
    return g_pPrinting ? g_pPrinting->pfnDoPreparePrinting(this, pInfo) : FALSE;
}

void CView::OnFilePrint()
{
    if (g_pPrinting)
        g_pPrinting->pfnOnFilePrint(this);
}

void CView::OnFilePrintPreview()
{
    if (g_pPrinting)
        g_pPrinting->pfnOnFilePrintPreview(this);
}

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
END_MESSAGE_MAP()

CView::~CView()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint)
{
    (void)pSender;
    (void)lHint;
    (void)pHint;
    // An override that does not call this version loses both the repaint and the preview hook.
    Invalidate(TRUE);
    if (m_lpfnPreviewUpdate)
        m_lpfnPreviewUpdate(this);
}

void CView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo)
{
    (void)pDC;
    (void)pInfo;
}

BOOL CView::OnPreparePrinting(CPrintInfo* pInfo)
{
    (void)pInfo;
    return TRUE;
}

void CView::OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo)
{
    (void)pDC;
    (void)pInfo;
}

void CView::OnPrint(CDC* pDC, CPrintInfo* pInfo)
{
    (void)pInfo;
    OnDraw(pDC);
}

void CView::OnEndPrinting(CDC* pDC, CPrintInfo* pInfo)
{
    (void)pDC;
    (void)pInfo;
}

void CView::AssertValid() const
{
    CWnd::AssertValid();
}

void CView::Dump(CDumpContext& dc) const
{
    CWnd::Dump(dc);
    dc << "m_pDocument = " << static_cast<const void*>(m_pDocument) << "\n";
}
