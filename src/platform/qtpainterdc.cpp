/*
 * Carries out GDI-style drawing calls on the QPainter it is given. Brush, font and background go
 * to the painter as soon as they are set. Outlines and text need different pens while a QPainter
 * has one, so both are stored and put in place just before drawing; m_painterPen records which is
 * there and is reset when that pen changes. Once a repaint area is set, shapes and text wholly
 * outside it are skipped.
 */
#include "qtpainterdc_p.h"

#include "fontmap_p.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
} // namespace

CQtPainterBackend::CQtPainterBackend(QPainter* pPainter, int nLogPixelsY)
    : m_pPainter(pPainter), m_nLogPixelsY(nLogPixelsY)
{
    m_pPainter->setRenderHint(QPainter::Antialiasing, false);
    m_pPainter->setRenderHint(QPainter::TextAntialiasing, true);
}

void CQtPainterBackend::SetRepaintArea(const QRect& rc)
{
    m_bHasArea = true;
    m_area = rc;
}

void CQtPainterBackend::SetPen(const LOGPEN& lp)
{
    m_bNullPen = lp.lopnStyle == PS_NULL;
    // Zero and negative widths count as 1, which keeps the inset arithmetic in Rectangle valid.
    m_nPenWidth = lp.lopnWidth < 1 ? 1 : lp.lopnWidth;
    Qt::PenStyle style = Qt::SolidLine;
    if (lp.lopnStyle == PS_DASH)
        style = Qt::DashLine;
    else if (lp.lopnStyle == PS_DOT)
        style = Qt::DotLine;
    m_outlinePen = m_bNullPen ? QPen(Qt::NoPen) : QPen(QBrush(ToQColor(lp.lopnColor)), m_nPenWidth, style);
    // A cosmetic pen stays one device pixel wide whatever the painter's scale.
    if (lp.lopnWidth <= 1)
        m_outlinePen.setCosmetic(true);
    // The painter still holds the old outline pen; forgetting it makes UseOutlinePen set the new
    // one.
    if (m_painterPen == PainterPen::Outline)
        m_painterPen = PainterPen::None;
}

void CQtPainterBackend::SetBrush(const LOGBRUSH& lb)
{
    m_fillBrush = lb.lbStyle == BS_NULL ? QBrush(Qt::NoBrush) : QBrush(ToQColor(lb.lbColor));
    m_pPainter->setBrush(m_fillBrush);
}

void CQtPainterBackend::SetFont(const LOGFONT& lf)
{
    if (m_bFontSet && lf.lfHeight == m_logFont.lfHeight && lf.lfWeight == m_logFont.lfWeight &&
        lf.lfItalic == m_logFont.lfItalic && lf.lfFaceName == m_logFont.lfFaceName) {
        m_pPainter->setFont(m_font); // the same font again: keep the metrics
        return;
    }
    m_bFontSet = true;
    m_logFont = lf;
    m_font = AfxQFontFromLogFont(lf);
    m_pPainter->setFont(m_font);
    const QFontMetrics fm(m_font, m_pPainter->device());
    m_nAscent = fm.ascent();
    // pixelSize() is -1 for a font sized in points, so the line height stands in.
    const int nPixel = m_font.pixelSize() > 0 ? m_font.pixelSize() : fm.height();
    // Generous bounds for TextOut's test, cheaper than measuring: at 16 pixels each character is
    // allowed 34.
    m_nCharWidthBound = 2 * nPixel + 2;
    m_nLineBound = 2 * fm.height() + 2;
}

void CQtPainterBackend::SetTextAttributes(COLORREF crText, COLORREF crBk, int nBkMode)
{
    m_textPen = QPen(ToQColor(crText));
    m_pPainter->setBackground(QBrush(ToQColor(crBk)));
    m_pPainter->setBackgroundMode(nBkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
    if (m_painterPen == PainterPen::Text)
        m_painterPen = PainterPen::None;
}

void CQtPainterBackend::UseOutlinePen()
{
    if (m_painterPen != PainterPen::Outline) {
        m_pPainter->setPen(m_outlinePen);
        m_painterPen = PainterPen::Outline;
    }
}

void CQtPainterBackend::UseTextPen()
{
    if (m_painterPen != PainterPen::Text) {
        m_pPainter->setPen(m_textPen);
        m_painterPen = PainterPen::Text;
    }
}

void CQtPainterBackend::Rectangle(const RECT& rc)
{
    // RECT leaves out its right and bottom edges while QRect's corners are inclusive: 0 to 10
    // becomes 0 to 9.
    const QRect box(QPoint(rc.left, rc.top), QPoint(rc.right - 1, rc.bottom - 1));
    if (m_bHasArea && !box.intersects(m_area))
        return;
    UseOutlinePen();
    if (m_bNullPen) {
        m_pPainter->fillRect(box, m_fillBrush);
        return;
    }
    // The outline lies inside the rectangle: a one-unit pen covers its
    // first and last rows and columns, as in Windows.
    const int nInset = m_nPenWidth / 2;
    // The far edges move in one more because drawRect's outline reaches a pixel past the QRect.
    // For a box of 0 to 9 and a pen of 3, nInset is 1 and the rectangle 1 to 7; its stroke,
    // centred on 1 and 8, covers 0 to 9.
    m_pPainter->drawRect(box.adjusted(nInset, nInset, -(m_nPenWidth - 1 - nInset) - 1, -(m_nPenWidth - 1 - nInset) - 1));
}

void CQtPainterBackend::TextOut(int x, int y, const CString& text)
{
    if (text.IsEmpty())
        return;
    if (m_bHasArea) {
        const QRect bound(x, y, text.GetLength() * m_nCharWidthBound, m_nLineBound);
        if (!bound.intersects(m_area))
            return;
    }
    // Without a font m_nAscent would not be set, so the default LOGFONT is used.
    if (!m_bFontSet)
        SetFont(LOGFONT{});
    UseTextPen();
    // y is the top of the text, but drawText wants the baseline, hence the ascent.
    m_pPainter->drawText(QPoint(x, y + m_nAscent), AfxToQString(text));
}

void CQtPainterBackend::FillSolidRect(const RECT& rc, COLORREF cr)
{
    const QRect box(QPoint(rc.left, rc.top), QPoint(rc.right - 1, rc.bottom - 1));
    if (m_bHasArea && !box.intersects(m_area))
        return;
    m_pPainter->fillRect(box, ToQColor(cr));
}

BOOL CQtPainterBackend::GetClipBox(RECT& rc) const
{
    if (!m_bHasArea)
        return FALSE;
    // Back to exclusive edges, the reverse of the step in Rectangle. Without an area rc is left
    // untouched.
    rc = RECT{m_area.left(), m_area.top(), m_area.right() + 1, m_area.bottom() + 1};
    return TRUE;
}
