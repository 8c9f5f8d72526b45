#include "qtpainterdc_p.h"

#include "fontmap_p.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QStaticText>

#include <algorithm>

namespace {
QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

bool SamePen(const LOGPEN& a, const LOGPEN& b)
{
    return a.lopnStyle == b.lopnStyle && a.lopnWidth == b.lopnWidth && a.lopnColor == b.lopnColor;
}

// A string laid out once for one font, with its advance for the opaque
// background behind it.
struct KeptText {
    QStaticText text;
    qreal dWidth = 0;
};

// The laid-out strings of the fonts in use, kept from paint to paint. The
// program draws a bounded set of strings; a cap keeps any other use bounded.
class KeptTexts {
public:
    const KeptText& Get(const QString& fontKey, const QFont& font, QPaintDevice* pDevice, const QString& text)
    {
        auto& texts = m_byFont[fontKey];
        auto it = texts.constFind(text);
        if (it != texts.constEnd())
            return *it;
        if (++m_nCount > kMaxTexts) {
            m_byFont.clear();
            m_nCount = 1;
            return Add(m_byFont[fontKey], font, pDevice, text);
        }
        return Add(texts, font, pDevice, text);
    }

private:
    static constexpr int kMaxTexts = 20000;

    static const KeptText& Add(QHash<QString, KeptText>& texts, const QFont& font, QPaintDevice* pDevice,
                               const QString& text)
    {
        const QString owned(text.constData(), text.size()); // the key may be raw data of the caller's
        KeptText kept;
        kept.text = QStaticText(owned);
        kept.text.setTextFormat(Qt::PlainText);
        kept.text.setPerformanceHint(QStaticText::AggressiveCaching);
        kept.text.prepare(QTransform(), font);
        kept.dWidth = QFontMetricsF(font, pDevice).horizontalAdvance(owned);
        return *texts.insert(owned, std::move(kept));
    }

    QHash<QString, QHash<QString, KeptText>> m_byFont;
    int m_nCount = 0;
};

KeptTexts& TheKeptTexts()
{
    static KeptTexts texts;
    return texts;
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
    if (m_bOutlinePenMade && SamePen(lp, m_logPen))
        return;
    m_logPen = lp;
    m_bOutlinePenMade = false; // made when a box is drawn
    m_bNullPen = lp.lopnStyle == PS_NULL;
    m_nPenWidth = lp.lopnWidth < 1 ? 1 : lp.lopnWidth;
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
        if (!m_bFontPending)
            m_pPainter->setFont(m_font); // the same font again: keep the metrics
        return;
    }
    // Looked up only when a text is drawn: a context's own default font is
    // usually replaced before any text, and finding a font costs.
    m_bFontSet = true;
    m_bFontPending = true;
    m_logFont = lf;
}

void CQtPainterBackend::RealizeFont()
{
    m_bFontPending = false;
    m_font = AfxQFontFromLogFont(m_logFont);
    m_pPainter->setFont(m_font);
    const QFontMetrics fm(m_font, m_pPainter->device());
    m_nAscent = fm.ascent();
    const QFontMetricsF fmf(m_font, m_pPainter->device());
    m_dAscent = fmf.ascent();
    m_dDescent = fmf.descent();
    m_fontKey = m_font.key() + QLatin1Char('@') + QString::number(m_pPainter->device()->logicalDpiY());
    const int nPixel = m_font.pixelSize() > 0 ? m_font.pixelSize() : fm.height();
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
    if (!m_bOutlinePenMade) {
        int i = 0;
        while (i < m_nMadePens && !SamePen(m_madePens[i].logPen, m_logPen))
            ++i;
        if (i == m_nMadePens) {
            const LOGPEN& lp = m_logPen;
            Qt::PenStyle style = Qt::SolidLine;
            if (lp.lopnStyle == PS_DASH)
                style = Qt::DashLine;
            else if (lp.lopnStyle == PS_DOT)
                style = Qt::DotLine;
            QPen pen = m_bNullPen ? QPen(Qt::NoPen) : QPen(QBrush(ToQColor(lp.lopnColor)), m_nPenWidth, style);
            if (lp.lopnWidth <= 1)
                pen.setCosmetic(true);
            i = m_nMadePens < static_cast<int>(std::size(m_madePens)) ? m_nMadePens++ : 0;
            m_madePens[i] = MadePen{lp, pen};
        }
        m_outlinePen = m_madePens[i].pen;
        m_bOutlinePenMade = true;
        m_painterPen = PainterPen::None;
    }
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
    m_pPainter->drawRect(box.adjusted(nInset, nInset, -(m_nPenWidth - 1 - nInset) - 1, -(m_nPenWidth - 1 - nInset) - 1));
}

void CQtPainterBackend::TextOut(int x, int y, const CString& text)
{
    if (text.IsEmpty())
        return;
    if (!m_bFontSet)
        SetFont(LOGFONT{});
    if (m_bFontPending)
        RealizeFont();
    // Most texts of a large drawing lie outside the repainted area: this test
    // is all they cost.
    if (m_bHasArea && (y > m_area.bottom() || y + m_nLineBound <= m_area.top() || x > m_area.right() ||
                       x + text.GetLength() * m_nCharWidthBound <= m_area.left()))
        return;
    UseTextPen();
    if (CanReuseLayout())
        DrawKeptText(x, y, text);
    else if (const QPaintEngine* pEngine = m_pPainter->paintEngine();
             pEngine && pEngine->type() == QPaintEngine::Pdf && text.View().find(u' ') != std::u16string_view::npos)
        DrawDocumentText(x, y, AfxToQString(text));
    else
        m_pPainter->drawText(QPoint(x, y + m_nAscent), AfxToQString(text));
}

void CQtPainterBackend::DrawDocumentText(int x, int y, const QString& text)
{
    // In a PDF the space would be stored as the first code the font maps to
    // its glyph, and some fonts map the control characters there too: readers
    // would then find U+0001 where the space is. Each word goes on by itself
    // at the place it has in the whole text, and readers see the gaps as the
    // spaces they are.
    const QFontMetricsF fm(m_font, m_pPainter->device());
    const QPointF baseline(x, y + m_nAscent);
    const bool bOpaque = m_pPainter->backgroundMode() == Qt::OpaqueMode;
    if (bOpaque) {
        m_pPainter->fillRect(QRectF(baseline.x(), baseline.y() - m_dAscent, fm.horizontalAdvance(text),
                                    m_dAscent + m_dDescent),
                             m_pPainter->background());
        m_pPainter->setBackgroundMode(Qt::TransparentMode);
    }
    qsizetype nStart = 0;
    while (nStart < text.size()) {
        while (nStart < text.size() && text[nStart] == QLatin1Char(' '))
            ++nStart;
        qsizetype nEnd = nStart;
        while (nEnd < text.size() && text[nEnd] != QLatin1Char(' '))
            ++nEnd;
        if (nEnd > nStart)
            m_pPainter->drawText(QPointF(baseline.x() + fm.horizontalAdvance(text.left(nStart)), baseline.y()),
                                 text.mid(nStart, nEnd - nStart));
        nStart = nEnd;
    }
    if (bOpaque)
        m_pPainter->setBackgroundMode(Qt::OpaqueMode);
}

bool CQtPainterBackend::CanReuseLayout() const
{
    const QPaintEngine* pEngine = m_pPainter->paintEngine();
    return pEngine && pEngine->type() == QPaintEngine::Raster &&
           m_pPainter->deviceTransform().type() == QTransform::TxNone;
}

void CQtPainterBackend::DrawKeptText(int x, int y, const CString& text)
{
    // Looked up without copying the string; copied only when first kept.
    const QString raw = QString::fromRawData(reinterpret_cast<const QChar*>(text.GetString()), text.GetLength());
    const KeptText& kept = TheKeptTexts().Get(m_fontKey, m_font, m_pPainter->device(), raw);
    const QPointF baseline(x, y + m_nAscent);
    const QPointF topLeft(baseline.x(), baseline.y() - m_dAscent);
    if (m_pPainter->backgroundMode() != Qt::OpaqueMode) {
        m_pPainter->drawStaticText(topLeft, kept.text);
        return;
    }
    // The background is filled here; the text itself goes on transparently.
    // An opaque painter would also misplace it: in a child widget painted
    // into its window's backing store, Qt drops the child's offset from
    // static text drawn over an opaque background.
    m_pPainter->fillRect(QRectF(topLeft.x(), topLeft.y(), kept.dWidth, m_dAscent + m_dDescent), m_pPainter->background());
    m_pPainter->setBackgroundMode(Qt::TransparentMode);
    m_pPainter->drawStaticText(topLeft, kept.text);
    m_pPainter->setBackgroundMode(Qt::OpaqueMode);
}

void CQtPainterBackend::FillSolidRect(const RECT& rc, COLORREF cr)
{
    const QRect box(QPoint(rc.left, rc.top), QPoint(rc.right - 1, rc.bottom - 1));
    if (m_bHasArea && !box.intersects(m_area))
        return;
    m_pPainter->fillRect(box, ToQColor(cr));
}

void CQtPainterBackend::Line(const POINT& from, const POINT& to)
{
    const QRect bounds(QPoint(std::min(from.x, to.x), std::min(from.y, to.y)),
                       QPoint(std::max(from.x, to.x), std::max(from.y, to.y)));
    if (m_bHasArea && !bounds.intersects(m_area))
        return;
    UseOutlinePen();
    if (m_bNullPen)
        return;
    // On an image the pen covers the pixels whose corners the points name;
    // elsewhere (a PDF, a printer) the points are those pixels' middles, so
    // that a reader draws the line on the same pixels.
    const QPaintEngine* pEngine = m_pPainter->paintEngine();
    if (pEngine && pEngine->type() == QPaintEngine::Raster)
        m_pPainter->drawLine(QPoint(from.x, from.y), QPoint(to.x, to.y));
    else
        m_pPainter->drawLine(QPointF(from.x + 0.5, from.y + 0.5), QPointF(to.x + 0.5, to.y + 0.5));
}

BOOL CQtPainterBackend::GetClipBox(RECT& rc) const
{
    if (!m_bHasArea)
        return FALSE;
    rc = RECT{m_area.left(), m_area.top(), m_area.right() + 1, m_area.bottom() + 1};
    return TRUE;
}
