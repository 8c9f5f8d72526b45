#include "qtpainterdc_p.h"

#include "fontmap_p.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QStaticText>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

// The tables of kept texts and images are the standard library's: an
// insertion that runs out of memory throws, and the drawing ends as one that
// ran out of memory does (Qt's own tables would end the program there).

// An opaque text's pixels, painted once into an image of their own and then
// copied where the text goes: its background rectangle with the glyphs on
// it, which no pixel beneath shows through. A text whose glyphs reach past
// that rectangle (their pixels there blend with what lies beneath) gets a
// null image and is painted as text every time.
struct CQtKeptTextImage {
    QImage image;
    QPoint offset; // of the image's top-left corner from the text's position
};

// The kept images of one style of texts (KeptImages, below).
struct CQtKeptImageStyle {
    std::unordered_map<QString, CQtKeptTextImage> recent;
    std::unordered_map<QString, CQtKeptTextImage> older;
};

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
        const auto it = texts.find(text);
        if (it != texts.end())
            return it->second;
        if (++m_nCount > kMaxTexts) {
            m_byFont.clear();
            m_nCount = 1;
            return Add(m_byFont[fontKey], font, pDevice, text);
        }
        return Add(texts, font, pDevice, text);
    }

    // The text laid out in the font, kept or not.
    static KeptText LayOut(const QFont& font, QPaintDevice* pDevice, const QString& text)
    {
        const QString owned(text.constData(), text.size()); // the text may be raw data of the caller's
        KeptText laidOut;
        laidOut.text = QStaticText(owned);
        laidOut.text.setTextFormat(Qt::PlainText);
        laidOut.text.setPerformanceHint(QStaticText::AggressiveCaching);
        laidOut.text.prepare(QTransform(), font);
        laidOut.dWidth = QFontMetricsF(font, pDevice).horizontalAdvance(owned);
        return laidOut;
    }

private:
    static constexpr int kMaxTexts = 20000;

    using Texts = std::unordered_map<QString, KeptText>;

    static const KeptText& Add(Texts& texts, const QFont& font, QPaintDevice* pDevice, const QString& text)
    {
        KeptText kept = LayOut(font, pDevice, text);
        const QString owned = kept.text.text();
        return texts.insert_or_assign(owned, std::move(kept)).first->second;
    }

    std::unordered_map<QString, Texts> m_byFont;
    int m_nCount = 0;
};

KeptTexts& TheKeptTexts()
{
    static KeptTexts texts;
    return texts;
}

// The images of the texts in use, by font, colours and pixel format, kept
// from paint to paint within a bound on their bytes.
//
// An image costs several paints of its text to make and pays only when the
// text is drawn again, as a repaint draws the texts of its viewport. A
// picture of a large tree draws most of its texts once or twice (a key in
// its leaf and in an index node): once the images have outgrown their bound,
// a text gets an image only when it comes a third time while it is still
// among those recently seen (Admits); before that it is drawn from a layout
// made for that once, the same pixels.
//
// The images are let go a half at a time: those made or used since the last
// turn are recent, the others older; once the recent ones fill half the
// bound, the older ones go and the recent ones become older. An older image
// used again is recent again, so the texts in use outlive every turn.
//
// A backend holds on to its style's tables between texts; the generation
// tells it when they may have gone.
class KeptImages {
public:
    using Images = std::unordered_map<QString, CQtKeptTextImage>;
    using Style = CQtKeptImageStyle;

    // The style's tables, which stay where they are until a turn.
    Style& OfStyle(const QString& styleKey) { return m_byStyle[styleKey]; }
    // The text's image in the style, or null.
    const CQtKeptTextImage* Find(Style& style, const QString& text)
    {
        const auto it = style.recent.find(text);
        if (it != style.recent.end())
            return &it->second;
        const auto old = style.older.find(text);
        if (old == style.older.end())
            return nullptr;
        const qsizetype nBytes = BytesOf(old->second);
        m_nOlderBytes -= nBytes; // gone from there whether it gets here or not
        const auto moved = style.recent.insert(style.older.extract(old));
        m_nRecentBytes += nBytes;
        return &moved.position->second;
    }
    // Whether a text without an image gets one now: always while the images
    // have never outgrown their bound; after that, when the text (its hash
    // in its style) came twice before, among the last few thousand texts
    // without an image (this time is counted).
    bool Admits(size_t nHash) { return m_nGeneration == 0 || SeenTwice(nHash); }

private:
    bool SeenTwice(size_t nHash)
    {
        const quint64 nMark = quint64(nHash) & ~quint64(3); // the low bits count
        if (m_seen.empty())
            m_seen.assign(size_t(1) << kSeenBits, 0); // made when first needed
        quint64& slot = m_seen[(nMark * 0x9E3779B97F4A7C15ull) >> (64 - kSeenBits)];
        if ((slot & ~quint64(3)) != nMark || (slot & 3) == 0) {
            slot = nMark | 1;
            return false;
        }
        if ((slot & 3) == 1) {
            slot = nMark | 2;
            return false;
        }
        return true;
    }

public:
    // Keeps the text's image among the style's recent ones (looked up again,
    // as a turn may have let the styles go first).
    const CQtKeptTextImage& Add(const QString& styleKey, const QString& text, CQtKeptTextImage kept)
    {
        const qsizetype nBytes = BytesOf(kept);
        if (m_nRecentBytes + nBytes > kMaxBytes / 2)
            Turn();
        const QString owned(text.constData(), text.size()); // the key may be raw data of the caller's
        const CQtKeptTextImage& added =
            OfStyle(styleKey).recent.insert_or_assign(owned, std::move(kept)).first->second;
        m_nRecentBytes += nBytes;
        return added;
    }
    quint64 Generation() const { return m_nGeneration; }
    qsizetype Bytes() const { return m_nRecentBytes + m_nOlderBytes; }

private:
    static constexpr qsizetype kMaxBytes = qsizetype(32) << 20;
    static constexpr int kSeenBits = 14;

    static qsizetype BytesOf(const CQtKeptTextImage& kept) { return kept.image.sizeInBytes() + 64; }

    // The older images go, the recent ones become older; a style left with
    // none goes too, which a backend holding on to it learns from the
    // generation.
    void Turn()
    {
        for (auto& [key, style] : m_byStyle) {
            style.older = std::move(style.recent);
            style.recent = Images();
        }
        std::erase_if(m_byStyle, [](const auto& entry) { return entry.second.older.empty(); });
        m_nOlderBytes = m_nRecentBytes;
        m_nRecentBytes = 0;
        ++m_nGeneration;
    }

    std::unordered_map<QString, Style> m_byStyle;
    qsizetype m_nRecentBytes = 0;
    qsizetype m_nOlderBytes = 0;
    quint64 m_nGeneration = 0;
    std::vector<quint64> m_seen;
};

KeptImages& TheKeptImages()
{
    static KeptImages images;
    return images;
}

// The image a raster painter paints into, when it is one.
const QImage* TargetImage(const QPainter& painter)
{
    const QPaintEngine* pEngine = painter.paintEngine();
    const QPaintDevice* pDevice = pEngine ? pEngine->paintDevice() : nullptr;
    return pDevice && pDevice->devType() == QInternal::Image ? static_cast<const QImage*>(pDevice) : nullptr;
}
} // namespace

qsizetype AfxKeptTextImageBytes()
{
    return TheKeptImages().Bytes();
}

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
    m_pStyleImages = nullptr;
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
    m_pStyleImages = nullptr;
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
            // Square corners, as the screen's: Qt's bevelled joins leave a
            // box's corner units half drawn in a PDF.
            if (!DrawsPixels())
                pen.setJoinStyle(Qt::MiterJoin);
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
    if (m_nPenWidth == 1 && m_logPen.lopnStyle == PS_SOLID && box.width() >= 3 && box.height() >= 3 &&
        CanFillBoxes()) {
        // Those rows and columns, and the inside with the brush, filled as
        // the rectangles they are: the pixels the raster engine strokes and
        // fills for drawRect, without its general path for a stroke.
        const QColor pen = m_outlinePen.color();
        if (m_fillBrush.style() == Qt::SolidPattern)
            m_pPainter->fillRect(box.adjusted(1, 1, -1, -1), m_fillBrush.color());
        m_pPainter->fillRect(QRect(box.left(), box.top(), box.width(), 1), pen);
        m_pPainter->fillRect(QRect(box.left(), box.bottom(), box.width(), 1), pen);
        m_pPainter->fillRect(QRect(box.left(), box.top() + 1, 1, box.height() - 2), pen);
        m_pPainter->fillRect(QRect(box.right(), box.top() + 1, 1, box.height() - 2), pen);
        return;
    }
    const int nInset = m_nPenWidth / 2;
    const QRect outline =
        box.adjusted(nInset, nInset, -(m_nPenWidth - 1 - nInset) - 1, -(m_nPenWidth - 1 - nInset) - 1);
    if (DrawsPixels())
        m_pPainter->drawRect(outline);
    else
        m_pPainter->drawRect(QRectF(outline).translated(kToPixelMiddle, kToPixelMiddle));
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
    if (CanReuseLayout() || CanCopyTextImages())
        DrawKeptText(x, y, text);
    else if (const QPaintEngine* pEngine = m_pPainter->paintEngine();
             pEngine && pEngine->type() == QPaintEngine::Pdf && text.View().find(u' ') != std::u16string_view::npos)
        DrawDocumentText(x, y, AfxToQString(text));
    else if (!DrawsPixels() && m_pPainter->backgroundMode() == Qt::OpaqueMode)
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
        FillTextBackground(
            QRectF(baseline.x(), baseline.y() - m_dAscent, fm.horizontalAdvance(text), m_dAscent + m_dDescent));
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

bool CQtPainterBackend::CanCopyTextImages() const
{
    // A translation by whole pixels (a child widget in its window's backing
    // store) moves every pixel of a text alike. The painter is the backend's
    // for the whole drawing: asked once.
    if (m_nCanCopyTextImages < 0) {
        const QPaintEngine* pEngine = m_pPainter->paintEngine();
        const QTransform transform = m_pPainter->deviceTransform();
        m_nCanCopyTextImages =
            pEngine && pEngine->type() == QPaintEngine::Raster && TargetImage(*m_pPainter) &&
            m_pPainter->compositionMode() == QPainter::CompositionMode_SourceOver && m_pPainter->opacity() == 1.0 &&
            (transform.type() == QTransform::TxNone ||
             (transform.type() == QTransform::TxTranslate && transform.dx() == std::floor(transform.dx()) &&
              transform.dy() == std::floor(transform.dy())));
    }
    return m_nCanCopyTextImages == 1;
}

bool CQtPainterBackend::CanFillBoxes() const
{
    // Opaque colours on a raster device without antialiasing, moved by whole
    // pixels at most: a one-pixel outline is its four edges.
    if (m_nCanFillBoxes < 0)
        m_nCanFillBoxes = CanCopyTextImages() && !m_pPainter->testRenderHint(QPainter::Antialiasing);
    return m_nCanFillBoxes == 1 && m_outlinePen.color().alpha() == 255 &&
           (m_fillBrush.style() == Qt::NoBrush ||
            (m_fillBrush.style() == Qt::SolidPattern && m_fillBrush.color().alpha() == 255 &&
             m_fillBrush.transform().isIdentity()));
}

bool CQtPainterBackend::CanReuseLayout() const
{
    if (m_nCanReuseLayout < 0) {
        const QPaintEngine* pEngine = m_pPainter->paintEngine();
        m_nCanReuseLayout = pEngine && pEngine->type() == QPaintEngine::Raster &&
                            m_pPainter->deviceTransform().type() == QTransform::TxNone;
    }
    return m_nCanReuseLayout == 1;
}

void CQtPainterBackend::DrawKeptText(int x, int y, const CString& text)
{
    // Looked up without copying the string; copied only when first kept.
    const QString raw = QString::fromRawData(reinterpret_cast<const QChar*>(text.GetString()), text.GetLength());
    if (!m_bNoTextImages && m_pPainter->backgroundMode() == Qt::OpaqueMode && CanCopyTextImages() &&
        m_pPainter->background().style() == Qt::SolidPattern) {
        KeptImages& kept = TheKeptImages();
        if (!m_pStyleImages || m_nStyleGeneration != kept.Generation()) {
            // The style of the texts that follow, named once for all of them.
            const QImage* pTarget = TargetImage(*m_pPainter);
            m_styleKey = m_fontKey + QLatin1Char('|') +
                         QString::number(m_pPainter->background().color().rgba(), 16) + QLatin1Char('|') +
                         QString::number(m_textPen.color().rgba(), 16) + QLatin1Char('|') +
                         QString::number(static_cast<int>(pTarget->format())) + QLatin1Char('|') +
                         QString::number(pTarget->dotsPerMeterX()) + QLatin1Char('x') +
                         QString::number(pTarget->dotsPerMeterY());
            m_nStyleHash = qHash(m_styleKey);
            m_pStyleImages = &kept.OfStyle(m_styleKey);
            m_nStyleGeneration = kept.Generation();
        }
        const CQtKeptTextImage* pImage = kept.Find(*m_pStyleImages, raw);
        if (!pImage) {
            if (!kept.Admits(qHash(raw, m_nStyleHash))) {
                // Not yet seen often: laid out for this once and drawn as a
                // kept layout is, the pixels its image would have.
                const KeptText once = KeptTexts::LayOut(m_font, m_pPainter->device(), raw);
                DrawLayout(x, y, once.text, once.dWidth);
                return;
            }
            const KeptText& layout = TheKeptTexts().Get(m_fontKey, m_font, m_pPainter->device(), raw);
            CQtKeptTextImage made;
            made.image = MakeTextImage(layout.text, layout.dWidth, *TargetImage(*m_pPainter),
                                       m_pPainter->background().color(), m_textPen.color(), made.offset);
            pImage = &kept.Add(m_styleKey, raw, std::move(made));
            m_pStyleImages = &kept.OfStyle(m_styleKey);
            m_nStyleGeneration = kept.Generation();
        }
        if (!pImage->image.isNull()) {
            m_pPainter->drawImage(QPoint(x, y) + pImage->offset, pImage->image);
            return;
        }
    }
    if (!CanReuseLayout()) {
        m_pPainter->drawText(QPoint(x, y + m_nAscent), AfxToQString(text));
        return;
    }
    const KeptText& kept = TheKeptTexts().Get(m_fontKey, m_font, m_pPainter->device(), raw);
    DrawLayout(x, y, kept.text, kept.dWidth);
}

void CQtPainterBackend::DrawLayout(int x, int y, const QStaticText& text, qreal dWidth)
{
    const QPointF baseline(x, y + m_nAscent);
    const QPointF topLeft(baseline.x(), baseline.y() - m_dAscent);
    if (m_pPainter->backgroundMode() != Qt::OpaqueMode) {
        m_pPainter->drawStaticText(topLeft, text);
        return;
    }
    // The background is filled here; the text itself goes on transparently.
    // An opaque painter would also misplace it: in a child widget painted
    // into its window's backing store, Qt drops the child's offset from
    // static text drawn over an opaque background.
    FillTextBackground(QRectF(topLeft.x(), topLeft.y(), dWidth, m_dAscent + m_dDescent));
    m_pPainter->setBackgroundMode(Qt::TransparentMode);
    m_pPainter->drawStaticText(topLeft, text);
    m_pPainter->setBackgroundMode(Qt::OpaqueMode);
}

// Paints the text at (x, y) = (nPad, nPad) of images like the target (its
// pixel format and resolution), as DrawKeptText paints it: its background
// rectangle filled, the glyphs over it. Where the glyphs fall is found with
// white glyphs on black (every pixel a glyph covers at all turns non-black),
// where the background falls by filling it over its opposite colour. The
// text is painted over two different colours: the pixels of its rectangle
// must come out the same over both, and no glyph pixel may lie outside it.
QImage CQtPainterBackend::PaintTextImage(const QStaticText& text, qreal dWidth, const QImage& like, const QColor& under,
                                         const QColor& bk, const QColor& fg, bool bFill, int nPad) const
{
    const int cx = qCeil(dWidth) + 2 * nPad;
    const int cy = m_nLineBound + 2 * nPad;
    QImage image(cx, cy, like.format());
    if (image.isNull())
        return image;
    image.setDotsPerMeterX(like.dotsPerMeterX());
    image.setDotsPerMeterY(like.dotsPerMeterY());
    image.fill(under);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(m_font);
    painter.setPen(QPen(fg));
    const QPointF topLeft(nPad, nPad + m_nAscent - m_dAscent);
    if (bFill)
        painter.fillRect(QRectF(topLeft.x(), topLeft.y(), dWidth, m_dAscent + m_dDescent), bk);
    if (!text.text().isEmpty() && fg.isValid())
        painter.drawStaticText(topLeft, text);
    painter.end();
    return image;
}

QImage CQtPainterBackend::MakeTextImage(const QStaticText& text, qreal dWidth, const QImage& like, const QColor& bk,
                                       const QColor& fg, QPoint& offset) const
{
    const int nPad = m_nCharWidthBound;
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    const QColor opposite(255 - bk.red(), 255 - bk.green(), 255 - bk.blue());
    const QImage glyphs = PaintTextImage(text, dWidth, like, black, bk, white, false, nPad);
    const QImage filled = PaintTextImage(QStaticText(), dWidth, like, opposite, bk, QColor(), true, nPad);
    const QImage overA = PaintTextImage(text, dWidth, like, QColor(255, 0, 255), bk, fg, true, nPad);
    const QImage overB = PaintTextImage(text, dWidth, like, QColor(0, 255, 0), bk, fg, true, nPad);
    if (glyphs.isNull() || filled.isNull() || overA.isNull() || overB.isNull() || bk == opposite)
        return QImage();
    // The background's rectangle: the pixels the fill changed.
    const QImage filled32 = filled.convertToFormat(QImage::Format_RGB32);
    const QImage glyphs32 = glyphs.convertToFormat(QImage::Format_RGB32);
    if (filled32.isNull() || glyphs32.isNull())
        return QImage();
    const int cx = filled32.width();
    const int cy = filled32.height();
    const QRgb rgbUnder = opposite.rgb() & 0xffffff;
    int nLeft = cx, nTop = cy, nRight = -1, nBottom = -1;
    for (int y = 0; y < cy; ++y) {
        const QRgb* pRow = reinterpret_cast<const QRgb*>(filled32.constScanLine(y));
        for (int x = 0; x < cx; ++x)
            if ((pRow[x] & 0xffffff) != rgbUnder) {
                nLeft = std::min(nLeft, x);
                nRight = std::max(nRight, x);
                nTop = std::min(nTop, y);
                nBottom = std::max(nBottom, y);
            }
    }
    if (nRight < 0)
        return QImage();
    const QRect rcFill(QPoint(nLeft, nTop), QPoint(nRight, nBottom));
    for (int y = 0; y < cy; ++y) {
        const QRgb* pGlyph = reinterpret_cast<const QRgb*>(glyphs32.constScanLine(y));
        const QRgb* pFill = reinterpret_cast<const QRgb*>(filled32.constScanLine(y));
        const bool bRowInRect = y >= nTop && y <= nBottom;
        for (int x = 0; x < cx; ++x) {
            const bool bGlyph = (pGlyph[x] & 0xffffff) != 0;
            const bool bInFill = (pFill[x] & 0xffffff) != rgbUnder;
            if (bGlyph && !bInFill)
                return QImage(); // a glyph reaches past the background
            if (bInFill != (bRowInRect && x >= nLeft && x <= nRight))
                return QImage(); // the background is not one rectangle
        }
    }
    const QImage image = overA.copy(rcFill);
    if (image.isNull() || image != overB.copy(rcFill))
        return QImage();
    offset = rcFill.topLeft() - QPoint(nPad, nPad);
    return image;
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
    if (DrawsPixels())
        m_pPainter->drawLine(QPoint(from.x, from.y), QPoint(to.x, to.y));
    else
        m_pPainter->drawLine(QPointF(from.x + kToPixelMiddle, from.y + kToPixelMiddle),
                             QPointF(to.x + kToPixelMiddle, to.y + kToPixelMiddle));
}

bool CQtPainterBackend::DrawsPixels() const
{
    const QPaintEngine* pEngine = m_pPainter->paintEngine();
    return pEngine && pEngine->type() == QPaintEngine::Raster;
}

void CQtPainterBackend::FillTextBackground(const QRectF& rc)
{
    // The rectangle rounded as the raster engine rounds it (QRectF::toRect):
    // elsewhere the same units are filled, and a text's background never
    // reaches into the outline of the box around it.
    if (DrawsPixels())
        m_pPainter->fillRect(rc, m_pPainter->background());
    else
        m_pPainter->fillRect(rc.toRect(), m_pPainter->background());
}

BOOL CQtPainterBackend::GetClipBox(RECT& rc) const
{
    if (!m_bHasArea)
        return FALSE;
    rc = RECT{m_area.left(), m_area.top(), m_area.right() + 1, m_area.bottom() + 1};
    return TRUE;
}
