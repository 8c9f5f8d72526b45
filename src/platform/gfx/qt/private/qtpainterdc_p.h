// Private to the platform: the drawing-context backend that paints with a
// QPainter, shared by images, PDF files, the screen and printers.
//
// It paints in the painter's own coordinates (device units). Given the area
// being repainted (SetRepaintArea), it skips boxes and texts wholly outside
// it before asking Qt for anything; text extents are estimated generously
// from the font size, without layout.
//
// Repaints draw the same strings again and again (the same keys and names on
// every paint), so on raster devices an opaque text that keeps coming is
// painted once into an image of its own and copied after that, and a string
// drawn from its layout is laid out once per font and kept; a text drawn
// once or twice (a key in a picture of a large tree) is simply drawn. Qt
// pens are made only when a box is drawn, once per pen. Kept texts and their
// images paint the very pixels that QPainter::drawText paints.
#pragma once

#include "dc.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QString>

class QImage;
class QPainter;
class QStaticText;

// The bytes the painter backends keep of opaque texts' images, for all of
// them together (reported beside the repaint's time).
qsizetype AfxKeptTextImageBytes();

class CQtPainterBackend : public CDCBackend {
public:
    explicit CQtPainterBackend(QPainter* pPainter, int nLogPixelsY = CDC::kScreenDpi);

    // The device area that needs painting; without one everything is painted.
    void SetRepaintArea(const QRect& rc);
    void ClearRepaintArea() { m_bHasArea = false; }
    // For a drawing painted once (a picture's bands): its texts are drawn
    // from their layouts and get no images, which pay only for a text that
    // comes again and again, as in repaints. The same pixels.
    void MakeNoTextImages() { m_bNoTextImages = true; }

    void SetPen(const LOGPEN& lp) override;
    void SetBrush(const LOGBRUSH& lb) override;
    void SetFont(const LOGFONT& lf) override;
    void SetTextAttributes(COLORREF crText, COLORREF crBk, int nBkMode) override;
    void Rectangle(const RECT& rc) override;
    void TextOut(int x, int y, const CString& text) override;
    void FillSolidRect(const RECT& rc, COLORREF cr) override;
    void Line(const POINT& from, const POINT& to) override;
    BOOL GetClipBox(RECT& rc) const override;
    int GetLogPixelsY() const override { return m_nLogPixelsY; }

    QPainter* GetPainter() const { return m_pPainter; }

private:
    enum class PainterPen { None, Outline, Text };
    void UseOutlinePen();
    void UseTextPen();
    // Whether laid-out texts can be kept and drawn again: raster devices
    // painted without a transform of the painter's own (the screen, images);
    // others (printers, previews, files) lay every text out as before.
    bool CanReuseLayout() const;
    // Whether an opaque text's pixels can be copied from an image of them:
    // a raster image painted without a transform or moved by whole pixels.
    bool CanCopyTextImages() const;
    // Whether a box with a one-pixel solid outline can be filled as its edges
    // and its inside, the pixels drawRect would give.
    bool CanFillBoxes() const;
    void DrawKeptText(int x, int y, const CString& text);
    // A laid-out text at (x, y), over its background when the painter's is
    // opaque (filled here: the text itself goes on transparently).
    void DrawLayout(int x, int y, const QStaticText& text, qreal dWidth);
    // An opaque text's pixels as an image to copy, for a target like the
    // given image, its top-left corner at offset from the text's position; a
    // null image when the text's pixels depend on what lies beneath it.
    QImage MakeTextImage(const QStaticText& text, qreal dWidth, const QImage& like, const QColor& bk,
                         const QColor& fg, QPoint& offset) const;
    QImage PaintTextImage(const QStaticText& text, qreal dWidth, const QImage& like, const QColor& under,
                          const QColor& bk, const QColor& fg, bool bFill, int nPad) const;
    // A text into a PDF, word by word (a text with spaces), or on a
    // background of its own (FillTextBackground).
    void DrawDocumentText(int x, int y, const QString& text);
    // Whether the device is drawn in pixels (the screen, images). On the
    // others (a PDF, a printer) a one-unit pen is centred on the points it
    // is given: the outlines and lines go through the middles of the units,
    // kToPixelMiddle past the points, so that a reader at one dot per unit
    // (poppler and MuPDF alike) draws them on the same pixels as the screen.
    bool DrawsPixels() const;
    static constexpr double kToPixelMiddle = 0.5;
    // Fills the background of an opaque text, on whole units everywhere.
    void FillTextBackground(const QRectF& rc);
    void RealizeFont();

    QPainter* m_pPainter;
    int m_nLogPixelsY;
    bool m_bHasArea = false;
    bool m_bNoTextImages = false;
    QRect m_area;

    LOGPEN m_logPen;       // the context's pen; its QPen is made when a box needs it
    bool m_bOutlinePenMade = false;
    QPen m_outlinePen;
    int m_nPenWidth = 1;
    bool m_bNullPen = false;
    struct MadePen {
        LOGPEN logPen;
        QPen pen;
    };
    MadePen m_madePens[4]; // the pens made in this paint, reused in turn
    int m_nMadePens = 0;
    QBrush m_fillBrush;
    QPen m_textPen;
    PainterPen m_painterPen = PainterPen::None;

    LOGFONT m_logFont;
    bool m_bFontSet = false;
    bool m_bFontPending = false; // set but not yet looked up
    QFont m_font;
    QString m_fontKey; // the font and resolution that kept layouts belong to
    qreal m_dAscent = 0;
    qreal m_dDescent = 0;
    int m_nAscent = 0;
    // The kept images of the texts in the current font and colours
    // (qtpainterdc.cpp), valid while their generation lasts.
    mutable int m_nCanReuseLayout = -1;    // -1 until asked, then 0 or 1
    mutable int m_nCanCopyTextImages = -1; // likewise
    mutable int m_nCanFillBoxes = -1;      // likewise
    struct CQtKeptImageStyle* m_pStyleImages = nullptr;
    quint64 m_nStyleGeneration = 0;
    QString m_styleKey;
    size_t m_nStyleHash = 0;
    int m_nCharWidthBound = 16; // no glyph is wider than this
    int m_nLineBound = 24;      // no line is taller than this
};
