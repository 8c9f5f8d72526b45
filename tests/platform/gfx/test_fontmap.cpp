// The faces and ascents pictures are placed by come from fontconfig and
// FreeType; the screen resolves the same LOGFONT records through Qt. Both
// must end at the same family and the same ascent. (A family that several
// foundries make, such as the URW fonts, Qt names with its foundry and may
// take from another file: none of the program's fonts is one.)
#include "fontmap.h"
#include "fontmap_p.h"
#include "gdiobj.h"
#include "renderfile.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>

namespace {
LOGFONT Font(const char16_t* pszFace, int nHeight, LONG nWeight = FW_NORMAL, BYTE bItalic = 0)
{
    LOGFONT lf;
    lf.lfFaceName = CString(pszFace);
    lf.lfHeight = nHeight;
    lf.lfWeight = nWeight;
    lf.lfItalic = bItalic;
    return lf;
}
} // namespace

TEST(Fonts, FontconfigResolvesEveryFontAsQtDoes)
{
    // The tree's font, as its drawing makes it.
    CFont treeFont;
    treeFont.CreatePointFont(100, u"굴림체");
    const LOGFONT cases[] = {
        treeFont.GetLogFont(),
        Font(u"굴림체", -13, FW_BOLD),
        Font(u"굴림체", -20),
        Font(u"굴림체", 13, FW_NORMAL, 1),
        Font(u"GulimChe", -13),
        Font(u"굴림", -13),
        Font(u"굴림", -16, FW_BOLD),
        Font(u"바탕", -13),
        Font(u"NanumGothicCoding", -13),
        Font(u"nanumgothiccoding", -13),
        Font(u"나눔고딕코딩", -13),
        Font(u"DejaVu Sans Mono", -12),
        Font(u"monospace", -13),
        Font(u"NoSuchFace", -13),
        Font(u"", -13),
    };
    for (const LOGFONT& lf : cases) {
        const QFont font = AfxQFontFromLogFont(lf);
        const std::string name = lf.lfFaceName.ToUtf8() + " " + std::to_string(lf.lfHeight) +
                                 (lf.lfWeight >= FW_BOLD ? " bold" : "") + (lf.lfItalic ? " italic" : "");
        EXPECT_EQ(AfxGetResolvedFontFamily(lf).ToUtf8(), QFontInfo(font).family().toStdString()) << name;
        EXPECT_EQ(AfxGetResolvedFontPixelSize(lf), QFontInfo(font).pixelSize()) << name;
        EXPECT_EQ(AfxGetFontAscent(lf), QFontMetrics(font).ascent()) << name;
    }
}

// The glyphs a picture draws a text with lie where the screen puts them:
// each character's glyph from the font Qt draws, the advances adding up to
// Qt's width of the text. A character the font has no glyph for leaves the
// text to the reader.
TEST(Fonts, TextGlyphsAdvanceAsQtPlacesThem)
{
    CFont treeFont;
    treeFont.CreatePointFont(100, u"굴림체");
    const LOGFONT fonts[] = {treeFont.GetLogFont(), Font(u"굴림", -13), Font(u"DejaVu Sans Mono", -12)};
    const char16_t* texts[] = {u"Renault Samsung", u"르노삼성", u"-2147483648", u"GM 대우 (Daewoo)", u"", u"   "};
    for (const LOGFONT& lf : fonts) {
        const QFontMetricsF fm(AfxQFontFromLogFont(lf));
        for (const char16_t* pszText : texts) {
            const CString text(pszText);
            const std::string what = lf.lfFaceName.ToUtf8() + ": " + text.ToUtf8();
            AfxTextGlyphs shapes;
            if (!AfxGetTextGlyphs(lf, text, shapes)) {
                // DejaVu Sans Mono has no Hangul.
                EXPECT_EQ(lf.lfFaceName, CString(u"DejaVu Sans Mono")) << what;
                continue;
            }
            EXPECT_FALSE(shapes.strFont.empty()) << what;
            ASSERT_EQ(shapes.glyphs.size(), static_cast<std::size_t>(text.GetLength())) << what;
            EXPECT_NEAR(shapes.dWidth, fm.horizontalAdvance(AfxToQString(text)), 0.5) << what;
            for (std::size_t i = 1; i < shapes.glyphs.size(); ++i)
                EXPECT_GT(shapes.glyphs[i].dX, shapes.glyphs[i - 1].dX) << what;
        }
    }
    // The same string twice: the second glyph of "Renault Samsung" is "e".
    AfxTextGlyphs shapes;
    ASSERT_TRUE(AfxGetTextGlyphs(fonts[0], CString(u"Renault Samsung"), shapes));
    EXPECT_DOUBLE_EQ(shapes.dWidth, 15 * 6.5);
    EXPECT_FALSE(AfxGetGlyphOutline(fonts[0], shapes.glyphs[1].nIndex).empty());
    EXPECT_TRUE(AfxGetGlyphOutline(fonts[0], shapes.glyphs[7].nIndex).empty()) << "the space";
    // A character of no font (a private use one beyond the BMP, a surrogate pair).
    EXPECT_FALSE(AfxGetTextGlyphs(fonts[0], CString(u"key \U0010FFFD"), shapes));
    EXPECT_TRUE(shapes.glyphs.empty());
}

TEST(PictureFiles, TheFormatIsTheExtensionAsQtReadsIt)
{
    const char* const paths[] = {"a.png", "A.PNG", "tree.Svg", "x.tar.pdf", "/tmp/dir.svg/tree", "noext", ".svg",
                                 "a.svg.bak", "x.", "dir/.pdf", "a.pngx", "trailing.svg/"};
    for (const char* pszPath : paths) {
        const QString suffix = QFileInfo(QString::fromUtf8(pszPath)).suffix().toLower();
        const AfxPictureFormat expected = suffix == QLatin1String("png")   ? AfxPictureFormat::Png
                                          : suffix == QLatin1String("svg") ? AfxPictureFormat::Svg
                                          : suffix == QLatin1String("pdf") ? AfxPictureFormat::Pdf
                                                                           : AfxPictureFormat::Unknown;
        EXPECT_EQ(AfxPictureFormatFromPath(CString::FromUtf8(pszPath)), expected) << pszPath;
    }
}
