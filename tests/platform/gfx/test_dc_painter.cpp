// The Qt painter backend against plain QPainter calls: the texts it lays out
// once and draws again must give the very pixels of drawText, with an opaque
// or a transparent background, on a first and on a later paint; pens made
// once per paint must still follow every selection; a face is asked for by
// the family that draws it.
#include "dc.h"
#include "fontmap.h"
#include "fontmap_p.h"
#include "qtpainterdc_p.h"
#include "toolkitfontmap.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::vector<std::u16string> kTexts = {u"417", u"-2147483648", u"Mercedez-Benz", u"Renault Samsung", u"한글 값",
                                            u"0"};

QImage Blank()
{
    QImage image(260, 120, QImage::Format_RGB32);
    image.fill(QColor(255, 255, 255));
    return image;
}

// Through the backend: texts in rows with the given background mode and colours.
QImage DrawWithContext(int nBkMode, QTransform transform = {})
{
    QImage image = Blank();
    QPainter painter(&image);
    painter.setTransform(transform);
    CQtPainterBackend backend(&painter);
    CDC dc(&backend);
    CFont font;
    font.CreatePointFont(100, u"굴림체");
    CFont* pOld = dc.SelectObject(&font);
    dc.SetBkMode(nBkMode);
    dc.SetBkColor(RGB(255, 255, 0));
    dc.SetTextColor(RGB(0, 0, 160));
    int y = 3;
    for (const auto& s : kTexts) {
        dc.TextOut(5, y, CString(s));
        y += 19;
    }
    dc.SelectObject(pOld);
    dc.AttachBackend(nullptr);
    return image;
}

// The same with QPainter::drawText, each string laid out anew.
// Sets up a painter as the backend draws texts: the drawing's font, the
// text and background colours and mode. Returns the font's ascent.
int PaintTextsAsTheBackend(QPainter& painter, const QImage& image, const QColor& text, const QColor& background,
                           int nBkMode)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    QFont qfont(QStringLiteral("굴림체"));
    qfont.setPixelSize(13);
    painter.setFont(qfont);
    painter.setPen(text);
    painter.setBackground(background);
    painter.setBackgroundMode(nBkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
    return QFontMetrics(qfont, &image).ascent();
}

QImage DrawWithPainter(int nBkMode, QTransform transform = {})
{
    QImage image = Blank();
    QPainter painter(&image);
    painter.setTransform(transform);
    const int nAscent = PaintTextsAsTheBackend(painter, image, QColor(0, 0, 160), QColor(255, 255, 0), nBkMode);
    int y = 3;
    for (const auto& s : kTexts) {
        painter.drawText(QPoint(5, y + nAscent), QString::fromStdU16String(s));
        y += 19;
    }
    return image;
}

} // namespace

TEST(PainterBackend, KeptTextsPaintWhatDrawTextPaints)
{
    AfxInstallFontSubstitutes();
    for (int nBkMode : {OPAQUE, TRANSPARENT}) {
        const QImage expected = DrawWithPainter(nBkMode);
        // A paint lays the strings out for that once, keeps them (an opaque
        // text as an image) or finds them kept: drawText's pixels each time.
        for (int nPaint = 1; nPaint <= 4; ++nPaint)
            EXPECT_EQ(DrawWithContext(nBkMode), expected) << "paint " << nPaint << ", mode " << nBkMode;
    }
}

TEST(PainterBackend, MovedAndScaledPaintersToo)
{
    AfxInstallFontSubstitutes();
    const QTransform moved = QTransform::fromTranslate(7, -4);
    EXPECT_EQ(DrawWithContext(OPAQUE, moved), DrawWithPainter(OPAQUE, moved));
    // Painters with a transform of their own lay every text out anew.
    const QTransform scaled = QTransform::fromScale(1.5, 1.5);
    EXPECT_EQ(DrawWithContext(OPAQUE, scaled), DrawWithPainter(OPAQUE, scaled));
}

TEST(PainterBackend, EverySelectedPenOutlinesItsBox)
{
    QImage image(60, 20, QImage::Format_RGB32);
    image.fill(QColor(255, 255, 255));
    QPainter painter(&image);
    CQtPainterBackend backend(&painter);
    CDC dc(&backend);
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    CPen blue(PS_SOLID, 1, RGB(0, 0, 255));
    CPen* pOld = dc.SelectObject(&red);
    dc.Rectangle(0, 0, 10, 10);
    dc.SelectObject(&blue);
    dc.Rectangle(15, 0, 25, 10);
    dc.SelectObject(&red); // made before in this paint
    dc.Rectangle(30, 0, 40, 10);
    dc.SelectObject(pOld);
    dc.Rectangle(45, 0, 55, 10);
    dc.AttachBackend(nullptr);
    painter.end();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(15, 0), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(39, 9), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(45, 5), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(255, 255, 255)); // filled with the white brush
}

// A line covers the pixels from its first point to its last, both included,
// in the selected pen, and no pixel beyond them: the shape drawing's lines end
// on the boxes' outlines and its arrowheads meet at their tips.
TEST(PainterBackend, LinesCoverBothEndPointsAndNothingBeyond)
{
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(QColor(255, 255, 255));
    QPainter painter(&image);
    CQtPainterBackend backend(&painter);
    CDC dc(&backend);
    dc.SetViewportOrg(1, 0); // device units: the context's origins apply
    CPen blue(PS_SOLID, 1, RGB(0, 0, 255));
    CPen* pOld = dc.SelectObject(&blue);
    dc.MoveTo(1, 2);
    dc.LineTo(7, 2);   // across
    dc.LineTo(7, 8);   // down from where the last one ended
    dc.MoveTo(10, 10);
    dc.LineTo(14, 14); // diagonal
    dc.SelectObject(pOld);
    EXPECT_EQ(dc.GetCurrentPosition(), CPoint(14, 14));
    dc.AttachBackend(nullptr);
    painter.end();
    const QColor kBlue(0, 0, 255), kWhite(255, 255, 255);
    struct Pixel {
        int x, y;
        QColor colour;
    };
    const Pixel pixels[] = {
        {2, 2, kBlue},  {8, 2, kBlue},   {1, 2, kWhite},  {9, 2, kWhite}, {8, 8, kBlue},  {8, 9, kWhite},
        {8, 5, kBlue},  {11, 10, kBlue}, {13, 12, kBlue}, {15, 14, kBlue}, {16, 15, kWhite}, {12, 10, kWhite},
    };
    for (const Pixel& p : pixels)
        EXPECT_EQ(image.pixelColor(p.x, p.y), p.colour) << p.x << "," << p.y;
}

// A Windows face the system lacks is asked for by its installed substitute
// (Qt would otherwise look for the face in vain and sort every installed
// font for fallbacks first); an installed face, or one whose substitutes are
// all missing, is asked for by its own name as before. Either way it resolves
// to the font Qt's own substitution gives.
TEST(PainterBackend, FacesAreAskedForByTheFamilyThatDrawsThem)
{
    AfxInstallFontSubstitutes();
    QFont::insertSubstitution(QStringLiteral("Korvalith Test Missing Face"), QStringLiteral("Korvalith Test Missing Family"));
    QFont::insertSubstitution(QStringLiteral("NanumMyeongjo"), QStringLiteral("NanumGothic"));
    struct Case {
        const char16_t* pszFace;
        const char* pszAskedFor;
    };
    const Case cases[] = {
        {u"굴림체", "NanumGothicCoding"},
        {u"굴림", "NanumGothic"},
        {u"NanumGothicCoding", "NanumGothicCoding"},                     // no substitute
        {u"NanumMyeongjo", "NanumMyeongjo"},                             // installed, though it has one
        {u"Korvalith Test Missing Face", "Korvalith Test Missing Face"}, // its substitute is missing too
    };
    for (const Case& c : cases) {
        LOGFONT lf{};
        lf.lfHeight = -13;
        lf.lfFaceName = c.pszFace;
        const QFont font = AfxQFontFromLogFont(lf);
        EXPECT_EQ(font.family().toStdString(), c.pszAskedFor) << CString(c.pszFace).ToUtf8();
        // Asked for again: the same, from what was decided the first time.
        EXPECT_EQ(AfxQFontFromLogFont(lf).family(), font.family());
        QFont byFace(QString::fromStdU16String(c.pszFace));
        byFace.setPixelSize(13);
        EXPECT_EQ(QFontInfo(font).family(), QFontInfo(byFace).family()) << CString(c.pszFace).ToUtf8();
        EXPECT_EQ(QFontMetrics(font).height(), QFontMetrics(byFace).height());
    }
    QFont::removeSubstitutions(QStringLiteral("Korvalith Test Missing Face"));
    QFont::removeSubstitutions(QStringLiteral("NanumMyeongjo"));
}

namespace {

// Black texts on white at their places, through the backend or with
// drawText.
struct PlacedText {
    QPoint at; // the text's top-left corner
    std::u16string text;
};

void DrawOpaqueTexts(bool bBackend, QPainter& painter, const QImage& image, const std::vector<PlacedText>& texts)
{
    if (bBackend) {
        CQtPainterBackend backend(&painter);
        CDC dc(&backend);
        CFont font;
        font.CreatePointFont(100, u"굴림체");
        CFont* pOld = dc.SelectObject(&font);
        dc.SetBkColor(RGB(255, 255, 255));
        dc.SetTextColor(RGB(0, 0, 0));
        for (const PlacedText& placed : texts)
            dc.TextOut(placed.at.x(), placed.at.y(), CString(placed.text));
        dc.SelectObject(pOld);
        dc.AttachBackend(nullptr);
    } else {
        const int nAscent = PaintTextsAsTheBackend(painter, image, QColor(0, 0, 0), QColor(255, 255, 255), OPAQUE);
        for (const PlacedText& placed : texts)
            painter.drawText(placed.at + QPoint(0, nAscent), QString::fromStdU16String(placed.text));
    }
}

// Opaque texts over what a drawing puts beneath them (stripes of colours, a
// box's edge), at many places, through the backend or with drawText, in the
// given pixel format, clipped to a band or not.
QImage DrawOverStripes(bool bBackend, QImage::Format format, const QRect& clip)
{
    QImage image(300, 200, format);
    image.fill(QColor(255, 255, 255));
    QPainter painter(&image);
    for (int y = 0; y < 200; y += 7)
        painter.fillRect(QRect(0, y, 300, 3), QColor(40 * (y % 5), 255 - y, 90));
    painter.fillRect(QRect(150, 0, 1, 200), QColor(255, 0, 0));
    if (!clip.isNull())
        painter.setClipRect(clip);
    const std::vector<std::u16string> texts = {u"417", u"-2147483648", u"Renault Samsung", u"한글 값", u"jgpq_|"};
    std::vector<PlacedText> placed;
    for (int i = 0; i < 40; ++i)
        placed.push_back({QPoint(3 + 37 * i % 250, 2 + 11 * i % 190), texts[static_cast<size_t>(i) % texts.size()]});
    DrawOpaqueTexts(bBackend, painter, image, placed);
    return image;
}

} // namespace

// An opaque text is painted once into an image of its own and copied where
// it goes after that: the pixels are drawText's over whatever lies beneath,
// in either pixel format of the screen, clipped or not, first time or later.
TEST(PainterBackend, OpaqueTextsCopiedFromTheirImagesKeepDrawTextsPixels)
{
    AfxInstallFontSubstitutes();
    const qsizetype nBefore = AfxKeptTextImageBytes();
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        for (const QRect& clip : {QRect(), QRect(20, 33, 140, 61)}) {
            const QImage expected = DrawOverStripes(false, format, clip);
            for (int nPaint = 1; nPaint <= 4; ++nPaint)
                EXPECT_EQ(DrawOverStripes(true, format, clip), expected) << "format " << format << ", paint " << nPaint;
        }
    }
    EXPECT_GT(AfxKeptTextImageBytes(), nBefore); // the images were made and used
}

// Many texts that come and go beside a few in use (as scrolling through a
// large tree draws them): the images kept stay within their bound, half of
// them let go at a time, and every text keeps drawText's pixels whether it
// is drawn as text, copied from its image, or its image is made again.
TEST(PainterBackend, TextsComingAndGoingKeepTheirPixelsWithinTheImagesBound)
{
    AfxInstallFontSubstitutes();
    const auto draw = [](bool bBackend, const std::u16string& passing) {
        QImage image(1500, 40, QImage::Format_RGB32);
        image.fill(QColor(255, 255, 255));
        QPainter painter(&image);
        DrawOpaqueTexts(bBackend, painter, image,
                        {{QPoint(3, 2), u"417"}, {QPoint(3, 14), u"Renault Samsung"}, {QPoint(3, 26), passing}});
        return image;
    };
    // Each passing text is long (its image about 70 kB) and drawn three
    // times, so that it gets an image: 600 of them are more than the bound.
    constexpr qsizetype kBound = qsizetype(32) << 20;
    qsizetype nMost = 0;
    for (int nText = 0; nText < 600; ++nText) {
        const std::string number = std::to_string(nText);
        std::u16string passing;
        while (passing.size() < 180) {
            passing += u'-';
            passing.append(number.begin(), number.end());
        }
        for (int nTime = 1; nTime <= 3; ++nTime) {
            const QImage drawn = draw(true, passing);
            nMost = std::max(nMost, AfxKeptTextImageBytes());
            ASSERT_LE(AfxKeptTextImageBytes(), kBound) << "text " << nText;
            if (nText % 97 == 0 || nText == 599) {
                ASSERT_EQ(drawn, draw(false, passing)) << "text " << nText << ", time " << nTime;
            }
        }
    }
    EXPECT_GT(nMost, kBound / 2); // the images reached the bound and half of them went
}

namespace {

// Boxes of every small size and some large, overlapping, partly outside the
// image, with pens and brushes of their own, through the backend or with
// QPainter::drawRect as Windows places a one-pixel outline (inside the
// rectangle), on a painter moved by whole pixels and clipped, or not.
QImage DrawBoxes(bool bBackend, QImage::Format format, const QPoint& moved, const QRect& clip)
{
    QImage image(120, 90, format);
    image.fill(QColor(250, 250, 250));
    QPainter painter(&image);
    painter.translate(moved);
    if (!clip.isNull())
        painter.setClipRect(clip);
    struct Box {
        RECT rc;
        COLORREF pen;
        COLORREF brush;
        bool bNullBrush;
    };
    std::vector<Box> boxes;
    for (int w = 1; w <= 6; ++w)
        for (int h = 1; h <= 6; ++h)
            boxes.push_back({RECT{8 * w, 8 * h, 8 * w + w, 8 * h + h}, RGB(255, 0, 0), RGB(255, 255, 255), w == h});
    boxes.push_back({RECT{-5, 60, 40, 95}, RGB(0, 0, 255), RGB(200, 220, 255), false});
    boxes.push_back({RECT{30, 50, 110, 85}, RGB(0, 128, 0), RGB(255, 255, 0), false});
    boxes.push_back({RECT{60, 40, 130, 70}, RGB(255, 0, 0), RGB(0, 0, 0), true});
    if (bBackend) {
        CQtPainterBackend backend(&painter);
        CDC dc(&backend);
        for (const Box& b : boxes) {
            CPen pen(PS_SOLID, 1, b.pen);
            CBrush brush;
            if (b.bNullBrush)
                brush.CreateNullBrush();
            else
                brush.CreateSolidBrush(b.brush);
            CPen* pOldPen = dc.SelectObject(&pen);
            CBrush* pOldBrush = dc.SelectObject(&brush);
            dc.Rectangle(&b.rc);
            dc.SelectObject(pOldPen);
            dc.SelectObject(pOldBrush);
        }
        dc.AttachBackend(nullptr);
    } else {
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (const Box& b : boxes) {
            QPen pen(QColor(GetRValue(b.pen), GetGValue(b.pen), GetBValue(b.pen)));
            pen.setCosmetic(true);
            painter.setPen(pen);
            painter.setBrush(b.bNullBrush ? QBrush(Qt::NoBrush)
                                          : QBrush(QColor(GetRValue(b.brush), GetGValue(b.brush), GetBValue(b.brush))));
            painter.drawRect(QRect(QPoint(b.rc.left, b.rc.top), QPoint(b.rc.right - 2, b.rc.bottom - 2)));
        }
    }
    return image;
}

} // namespace

// A box with a one-pixel solid outline is filled as its edges and its inside:
// the pixels drawRect gives, whatever the box's size, place, pen and brush,
// in either pixel format of the screen, on a moved or clipped painter.
TEST(PainterBackend, BoxesFilledAsTheirEdgesGiveDrawRectsPixels)
{
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied})
        for (const QPoint& moved : {QPoint(0, 0), QPoint(3, -2)})
            for (const QRect& clip : {QRect(), QRect(10, 12, 50, 41)})
                EXPECT_EQ(DrawBoxes(true, format, moved, clip), DrawBoxes(false, format, moved, clip))
                    << "format " << format << ", moved " << moved.x() << "," << moved.y() << ", clipped "
                    << !clip.isNull();
}
