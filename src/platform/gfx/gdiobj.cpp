/*
 * Pens, brushes and fonts are held here as plain attribute records plus a flag that says whether
 * the object has been created. A Create call fills the record of an empty object and then goes
 * through MarkCreated, which sets the flag and tells the installed observer. DeleteObject clears
 * the flag again unless the object is still selected. The selection count is only read here; CDC
 * has friend access to it.
 */
#include "gdiobj.h"

#include "dc.h"
#include "diag.h"

#include <cstdio>
#include <exception>

namespace {
CGdiObserver* g_pGdiObserver = nullptr;

const char* PenStyleText(UINT nStyle)
{
    switch (nStyle) {
    case PS_SOLID:
        return "solid";
    case PS_DASH:
        return "dash";
    case PS_DOT:
        return "dot";
    case PS_NULL:
        return "null";
    default:
        return "other";
    }
}
} // namespace

// The observer is not owned: it must outlive its installation, and a temporary one should be
// replaced by the returned pointer when it is done.
CGdiObserver* AfxSetGdiObserver(CGdiObserver* pObserver)
{
    CGdiObserver* pOld = g_pGdiObserver;
    g_pGdiObserver = pObserver;
    return pOld;
}

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)

CGdiObject::~CGdiObject()
{
    // A drawing that an exception (memory running out) unwinds destroys its
    // objects still selected; whoever catches it lets the context go of them
    // (CDC::AbandonSelection). Nothing to report then, and a report needs
    // memory: nothing may throw out of here.
    if (m_nSelected > 0 && std::uncaught_exceptions() == 0) {
        try {
            AfxAssertFailedLine(__FILE__, __LINE__, "a drawing object was destroyed while still selected into a drawing context");
        } catch (...) {
        }
    }
}

void CGdiObject::MarkCreated()
{
    // Set before the observer is told, so that a Describe from its callback does not end in
    // "(empty)". For the same reason callers fill in their record first.
    m_bCreated = true;
    if (g_pGdiObserver && !m_bStock)
        g_pGdiObserver->OnCreateObject(this);
}

BOOL CGdiObject::DeleteObject()
{
    const bool bSelected = m_nSelected > 0;
    if (bSelected)
        AfxAssertFailedLine(__FILE__, __LINE__, "DeleteObject on a drawing object that is still selected into a drawing context");
    const BOOL bDeleted = m_bCreated && !bSelected;
    // Refused deletions are reported too, with bDeleted FALSE. The flag is cleared only
    // afterwards, so the observer can still describe the object as it was.
    if (g_pGdiObserver && !m_bStock)
        g_pGdiObserver->OnDeleteObject(this, bDeleted);
    if (bDeleted)
        m_bCreated = false;
    return bDeleted;
}

std::string AfxColourHex(COLORREF c)
{
    // Exactly "#", six hex digits and the terminating null.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
    return buf;
}

std::string CGdiObject::Describe() const
{
    std::string s = m_bStock ? "stock " : "";
    // The casts hold because each derived constructor passes its own kind to the base.
    switch (m_kind) {
    case Kind::Pen: {
        const LOGPEN& lp = static_cast<const CPen*>(this)->GetLogPen();
        s += "pen(" + std::string(PenStyleText(lp.lopnStyle)) + "," + std::to_string(lp.lopnWidth) + "," +
             AfxColourHex(lp.lopnColor) + ")";
        break;
    }
    case Kind::Brush: {
        const LOGBRUSH& lb = static_cast<const CBrush*>(this)->GetLogBrush();
        s += "brush(" + std::string(lb.lbStyle == BS_NULL ? "null" : "solid") + "," + AfxColourHex(lb.lbColor) + ")";
        break;
    }
    case Kind::Font: {
        const LOGFONT& lf = static_cast<const CFont*>(this)->GetLogFont();
        s += "font(" + lf.lfFaceName.ToUtf8() + "," + std::to_string(lf.lfHeight) + ")";
        break;
    }
    }
    if (!m_bCreated)
        s += "(empty)";
    return s;
}

CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor) : CGdiObject(Kind::Pen)
{
    CreatePen(nPenStyle, nWidth, crColor);
}

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor)
{
    if (GetSafeHandle())
        return FALSE; // already holds a pen
    // A negative width is stored as 0, so -3 becomes 0.
    m_logPen = LOGPEN{static_cast<UINT>(nPenStyle), nWidth < 0 ? 0 : nWidth, crColor};
    MarkCreated();
    return TRUE;
}

CBrush::CBrush(COLORREF crColor) : CGdiObject(Kind::Brush)
{
    CreateSolidBrush(crColor);
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor)
{
    if (GetSafeHandle())
        return FALSE;
    m_logBrush = LOGBRUSH{BS_SOLID, crColor};
    MarkCreated();
    return TRUE;
}

BOOL CBrush::CreateNullBrush()
{
    if (GetSafeHandle())
        return FALSE;
    m_logBrush = LOGBRUSH{BS_NULL, 0};
    MarkCreated();
    return TRUE;
}

BOOL CFont::CreatePointFont(int nPointSize, LPCWSTR lpszFaceName, CDC* pDC)
{
    // The resolution scales the result: size 100 gives 13 pixels at 96 dpi, but (60000 + 360) /
    // 720 = 83 at 600 dpi.
    const int nDpi = pDC ? pDC->GetLogPixelsY() : CDC::kScreenDpi;
    // Tenths of a point to pixels, rounded to nearest: 100 at 96 dpi is 13.
    const int nPixels = (nPointSize * nDpi + 360) / 720;
    LOGFONT lf;
    // Negative because the size is a character height, not a cell height.
    lf.lfHeight = -nPixels;
    lf.lfFaceName = CString(lpszFaceName);
    return CreateFontIndirect(lf);
}

BOOL CFont::CreateFontIndirect(const LOGFONT& lf)
{
    if (GetSafeHandle())
        return FALSE;
    m_logFont = lf;
    MarkCreated();
    return TRUE;
}
