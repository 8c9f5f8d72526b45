#include "fontmap.h"

#include "fontmap_p.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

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

namespace {
// The family to ask Qt for: the face itself when it is installed, otherwise
// its first installed substitute. Asked for a face it lacks (the Windows
// faces the program names), Qt looks for the face in vain and then has
// fontconfig sort every installed font for fallbacks, twice, before it takes
// the substitute; asked for the substitute, it finds the same font at once.
// Decided once for each face: the installed fonts do not change in a run.
QString FamilyToAskFor(const QString& face)
{
    static std::vector<std::pair<QString, QString>> s_decided;
    for (const auto& [known, family] : s_decided)
        if (known == face)
            return family;
    const QStringList substitutes = QFont::substitutes(face);
    if (substitutes.isEmpty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return face; // Qt applies a substitute given later itself
    // Qt keeps substitutes in lower case; the family is asked for as the
    // system spells it.
    QString family = face;
    const QStringList installed = QFontDatabase::families();
    if (!installed.contains(face, Qt::CaseInsensitive)) {
        for (const QString& substitute : substitutes) {
            const auto it = std::find_if(installed.begin(), installed.end(), [&substitute](const QString& name) {
                return name.compare(substitute, Qt::CaseInsensitive) == 0;
            });
            if (it != installed.end()) {
                family = *it;
                break;
            }
        }
    }
    s_decided.emplace_back(face, family);
    return family;
}
} // namespace

QFont AfxQFontFromLogFont(const LOGFONT& lf)
{
    AfxInstallFontSubstitutes();
    QFont font;
    if (!lf.lfFaceName.IsEmpty())
        font.setFamily(FamilyToAskFor(AfxToQString(lf.lfFaceName)));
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
