#include "fontmap.h"

#include "fontmap_p.h"

#include <QFontInfo>
#include <QFontMetrics>

void AfxInstallFontSubstitutes()
{
    static bool bInstalled = false;
    if (bInstalled)
        return;
    bInstalled = true;
    // The Korean coding font of Debian's fonts-nanum stands in for the
    // Windows Korean fixed font, the proportional one for the others.
    QFont::insertSubstitution(QStringLiteral("굴림체"), QStringLiteral("NanumGothicCoding"));
    QFont::insertSubstitution(QStringLiteral("GulimChe"), QStringLiteral("NanumGothicCoding"));
    QFont::insertSubstitution(QStringLiteral("돋움체"), QStringLiteral("NanumGothicCoding"));
    QFont::insertSubstitution(QStringLiteral("굴림"), QStringLiteral("NanumGothic"));
    QFont::insertSubstitution(QStringLiteral("Gulim"), QStringLiteral("NanumGothic"));
    QFont::insertSubstitution(QStringLiteral("돋움"), QStringLiteral("NanumGothic"));
    QFont::insertSubstitution(QStringLiteral("바탕"), QStringLiteral("NanumMyeongjo"));
    QFont::insertSubstitution(QStringLiteral("바탕체"), QStringLiteral("NanumGothicCoding"));
}

QFont AfxQFontFromLogFont(const LOGFONT& lf)
{
    AfxInstallFontSubstitutes();
    QFont font;
    if (!lf.lfFaceName.IsEmpty())
        font.setFamily(AfxToQString(lf.lfFaceName));
    const int nHeight = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
    if (nHeight > 0)
        font.setPixelSize(nHeight);
    font.setWeight(lf.lfWeight >= FW_BOLD ? QFont::Bold : QFont::Normal);
    font.setItalic(lf.lfItalic != 0);
    return font;
}

CString AfxGetResolvedFontFamily(const LOGFONT& lf)
{
    return AfxFromQString(QFontInfo(AfxQFontFromLogFont(lf)).family());
}

int AfxGetResolvedFontPixelSize(const LOGFONT& lf)
{
    return QFontInfo(AfxQFontFromLogFont(lf)).pixelSize();
}

int AfxGetFontAscent(const LOGFONT& lf)
{
    return QFontMetrics(AfxQFontFromLogFont(lf)).ascent();
}
