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
