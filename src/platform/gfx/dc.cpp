/*
 * Keeps a device context's drawing state (selected pen, brush and font, text attributes, current
 * position, origins) and passes drawing on to a backend. Coordinates are turned into device units
 * before the backend gets them, so a change of origin needs no message to it. With no backend,
 * drawing calls draw nothing but the state still changes, and AttachBackend sends on what was
 * selected and set meanwhile. The context deletes no selected object; it only counts its selection
 * in the object's m_nSelected, starting with stock objects of its own.
 */
#include "dc.h"

#include "diag.h"

#include <climits>

IMPLEMENT_DYNAMIC(CDC, CObject)

CDC::CDC() : m_pPen(&m_stockPen), m_pBrush(&m_stockBrush), m_pFont(&m_stockFont)
{
    for (CGdiObject* p : {static_cast<CGdiObject*>(&m_stockPen), static_cast<CGdiObject*>(&m_stockBrush),
                          static_cast<CGdiObject*>(&m_stockFont)})
        p->m_bStock = true;
    m_stockPen.CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    m_stockBrush.CreateSolidBrush(RGB(255, 255, 255));
    LOGFONT lf;
    lf.lfHeight = -16; // the system font: 12 points on the screen
    m_stockFont.CreateFontIndirect(lf);
    // The first selection is counted like a later one, so the destructor can take one off whatever
    // is selected then.
    for (CGdiObject* p : {static_cast<CGdiObject*>(m_pPen), static_cast<CGdiObject*>(m_pBrush),
                          static_cast<CGdiObject*>(m_pFont)})
        ++p->m_nSelected;
}

// The default constructor runs first, so the stock objects exist when AttachBackend reads their
// records.
CDC::CDC(CDCBackend* pBackend) : CDC()
{
    AttachBackend(pBackend);
}

CDC::~CDC()
{
    // The backend hears of the end while the selected objects are still in place and counted.
    if (m_pBackend)
        m_pBackend->OnDetach(*this);
    // Whatever the program left selected is deselected with the context.
    --m_pPen->m_nSelected;
    --m_pBrush->m_nSelected;
    --m_pFont->m_nSelected;
}

// Goes back to the stock objects without touching the ones selected until now: their counts are
// not lowered, and the backend is dropped without OnDetach. A stock object lost its count when it
// was replaced, so it gets it back here for the destructor to take off.
void CDC::AbandonSelection() noexcept
{
    m_pBackend = nullptr;
    if (m_pPen != &m_stockPen) {
        m_pPen = &m_stockPen;
        ++m_stockPen.m_nSelected;
    }
    if (m_pBrush != &m_stockBrush) {
        m_pBrush = &m_stockBrush;
        ++m_stockBrush.m_nSelected;
    }
    if (m_pFont != &m_stockFont) {
        m_pFont = &m_stockFont;
        ++m_stockFont.m_nSelected;
    }
}

void CDC::AttachBackend(CDCBackend* pBackend)
{
    m_pBackend = pBackend;
    SendState();
}

void CDC::SendState()
{
    if (!m_pBackend)
        return;
    m_pBackend->SetPen(m_pPen->GetLogPen());
    m_pBackend->SetBrush(m_pBrush->GetLogBrush());
    m_pBackend->SetFont(m_pFont->GetLogFont());
    m_pBackend->SetTextAttributes(m_crText, m_crBk, m_nBkMode);
}

// Needs a backend: Select calls it only after checking for one.
void CDC::SendObject(const CGdiObject* p)
{
    switch (p->GetKind()) {
    case CGdiObject::Kind::Pen:
        m_pBackend->SetPen(static_cast<const CPen*>(p)->GetLogPen());
        break;
    case CGdiObject::Kind::Brush:
        m_pBackend->SetBrush(static_cast<const CBrush*>(p)->GetLogBrush());
        break;
    case CGdiObject::Kind::Font:
        m_pBackend->SetFont(static_cast<const CFont*>(p)->GetLogFont());
        break;
    }
}

template <class T>
T* CDC::Select(T* pNew, T*& pCurrent)
{
    // A null object, or one with no handle, leaves the selection and the counts alone; the backend
    // is still told of the attempt, with a null old object.
    if (!pNew || !pNew->GetSafeHandle()) {
        if (m_pBackend)
            m_pBackend->OnSelectObject(*this, pNew, nullptr);
        return nullptr;
    }
    T* pOld = pCurrent;
    if (pNew != pOld) {
        --pOld->m_nSelected;
        ++pNew->m_nSelected;
        pCurrent = pNew;
    }
    if (m_pBackend) {
        m_pBackend->OnSelectObject(*this, pNew, pOld);
        // Selecting the current object again is reported above, but its record is not sent a
        // second time.
        if (pNew != pOld)
            SendObject(pNew);
    }
    return pOld;
}

CPen* CDC::SelectObject(CPen* pPen)
{
    return Select(pPen, m_pPen);
}

CBrush* CDC::SelectObject(CBrush* pBrush)
{
    return Select(pBrush, m_pBrush);
}

CFont* CDC::SelectObject(CFont* pFont)
{
    return Select(pFont, m_pFont);
}

BOOL CDC::Rectangle(int x1, int y1, int x2, int y2)
{
    if (m_pBackend)
        m_pBackend->Rectangle(RECT{DeviceX(x1), DeviceY(y1), DeviceX(x2), DeviceY(y2)});
    return TRUE;
}

BOOL CDC::TextOut(int x, int y, const CString& str)
{
    if (m_pBackend)
        m_pBackend->TextOut(DeviceX(x), DeviceY(y), str);
    return TRUE;
}

BOOL CDC::TextOut(int x, int y, LPCWSTR lpszString, int nCount)
{
    return TextOut(x, y, CString(lpszString, nCount));
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr)
{
    if (m_pBackend)
        m_pBackend->FillSolidRect(RECT{DeviceX(lpRect->left), DeviceY(lpRect->top), DeviceX(lpRect->right),
                                       DeviceY(lpRect->bottom)},
                                  clr);
}

CPoint CDC::MoveTo(int x, int y)
{
    const CPoint ptOld = m_ptCurrent;
    m_ptCurrent = CPoint(x, y);
    return ptOld;
}

// The start point is kept in logical units and converted only here, so an origin changed after
// MoveTo moves the start of the line too. The position advances even with no backend.
BOOL CDC::LineTo(int x, int y)
{
    if (m_pBackend)
        m_pBackend->Line(POINT{DeviceX(m_ptCurrent.x), DeviceY(m_ptCurrent.y)}, POINT{DeviceX(x), DeviceY(y)});
    m_ptCurrent = CPoint(x, y);
    return TRUE;
}

COLORREF CDC::SetTextColor(COLORREF crColor)
{
    const COLORREF crOld = m_crText;
    m_crText = crColor;
    if (m_pBackend)
        m_pBackend->SetTextAttributes(m_crText, m_crBk, m_nBkMode);
    return crOld;
}

COLORREF CDC::SetBkColor(COLORREF crColor)
{
    const COLORREF crOld = m_crBk;
    m_crBk = crColor;
    if (m_pBackend)
        m_pBackend->SetTextAttributes(m_crText, m_crBk, m_nBkMode);
    return crOld;
}

int CDC::SetBkMode(int nBkMode)
{
    const int nOld = m_nBkMode;
    m_nBkMode = nBkMode;
    if (m_pBackend)
        m_pBackend->SetTextAttributes(m_crText, m_crBk, m_nBkMode);
    return nOld;
}

int CDC::SetMapMode(int nMapMode)
{
    // With MM_TEXT a logical unit is a device unit, which is why DPtoLP only shifts and never
    // scales.
    ASSERT(nMapMode == MM_TEXT);
    const int nOld = m_nMapMode;
    m_nMapMode = nMapMode;
    return nOld;
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    const CPoint old = m_ptViewportOrg;
    m_ptViewportOrg = CPoint(x, y);
    return old;
}

CPoint CDC::OffsetViewportOrg(int nWidth, int nHeight)
{
    // From (10, 20), an offset of (5, -5) gives (15, 15) and returns (10, 20).
    return SetViewportOrg(m_ptViewportOrg.x + nWidth, m_ptViewportOrg.y + nHeight);
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    const CPoint old = m_ptWindowOrg;
    m_ptWindowOrg = CPoint(x, y);
    return old;
}

void CDC::LPtoDP(LPPOINT lpPoints, int nCount) const
{
    for (int i = 0; i < nCount; ++i)
        lpPoints[i] = POINT{DeviceX(lpPoints[i].x), DeviceY(lpPoints[i].y)};
}

void CDC::DPtoLP(LPPOINT lpPoints, int nCount) const
{
    for (int i = 0; i < nCount; ++i) {
        // With the window origin at 100 and the viewport origin at 10, device x 15 becomes 15 +
        // 100 - 10 = 105.
        lpPoints[i].x += m_ptWindowOrg.x - m_ptViewportOrg.x;
        lpPoints[i].y += m_ptWindowOrg.y - m_ptViewportOrg.y;
    }
}

void CDC::LPtoDP(LPRECT lpRect) const
{
    *lpRect = RECT{DeviceX(lpRect->left), DeviceY(lpRect->top), DeviceX(lpRect->right), DeviceY(lpRect->bottom)};
}

void CDC::DPtoLP(LPRECT lpRect) const
{
    const int dx = m_ptWindowOrg.x - m_ptViewportOrg.x;
    const int dy = m_ptWindowOrg.y - m_ptViewportOrg.y;
    *lpRect = RECT{lpRect->left + dx, lpRect->top + dy, lpRect->right + dx, lpRect->bottom + dy};
}

int CDC::GetClipBox(LPRECT lpRect) const
{
    RECT rc{};
    // With no clip box known, the answer is a huge region; the quarter of the int range keeps its
    // width and height, and moderate shifts by a caller, from overflowing.
    if (!m_pBackend || !m_pBackend->GetClipBox(rc)) {
        *lpRect = RECT{INT_MIN / 4, INT_MIN / 4, INT_MAX / 4, INT_MAX / 4};
        return SIMPLEREGION;
    }
    // The backend's box is in device units, while callers compare it with logical coordinates.
    DPtoLP(&rc);
    *lpRect = rc;
    return CRect(rc).IsRectEmpty() ? NULLREGION : SIMPLEREGION;
}
