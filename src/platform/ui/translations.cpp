#include "translations.h"
#include "qtstring_p.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace {
constexpr char16_t kUiFontFace[] = u"NanumGothic";

// The Windows faces that dialog templates and resources name.
constexpr const char* kWindowsUiFaces[] = {"MS Shell Dlg", "MS Shell Dlg 2", "MS Sans Serif", "Tahoma", "굴림"};
} // namespace

LPCWSTR AfxGetUiFontFace()
{
    return kUiFontFace;
}

BOOL AfxInstallKoreanUi()
{
    auto* pApp = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!pApp)
        return FALSE;

    const QString face = AfxToQString(kUiFontFace);
    for (const char* pszWindowsFace : kWindowsUiFaces)
        QFont::insertSubstitution(QString::fromUtf8(pszWindowsFace), face);
    QFont font = QApplication::font();
    font.setFamilies({face});
    QApplication::setFont(font);

    const QLocale korean(QLocale::Korean, QLocale::SouthKorea);
    QLocale::setDefault(korean);
    // Owned by the application object, so gone with it; installed once per application.
    static QPointer<QTranslator> s_pTranslator;
    if (s_pTranslator)
        return TRUE;
    auto* pTranslator = new QTranslator(pApp);
    if (!pTranslator->load(korean, QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete pTranslator;
        return FALSE;
    }
    QCoreApplication::installTranslator(pTranslator);
    s_pTranslator = pTranslator;
    return TRUE;
}
