#include "toolkitfontmap.h"

#include "fontmap.h"
#include "fontmap_p.h"

#include <QFontDatabase>
#include <QGuiApplication>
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
    for (const AfxFontSubstitute* p = AfxGetFontSubstitutes(); p->pszFace; ++p)
        QFont::insertSubstitution(QString::fromUtf16(p->pszFace), QString::fromUtf16(p->pszFamily));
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
