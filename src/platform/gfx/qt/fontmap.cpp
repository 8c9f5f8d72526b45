#include "fontmap.h"

#include "fontmap_p.h"

void AfxInstallFontSubstitutes()
{
    static bool bInstalled = false;
    if (bInstalled)
        return;
    bInstalled = true;
    for (const AfxFontSubstitute* p = AfxGetFontSubstitutes(); p->pszFace; ++p)
        QFont::insertSubstitution(QString::fromUtf16(p->pszFace), QString::fromUtf16(p->pszFamily));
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
