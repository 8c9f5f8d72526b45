#include "translations.h"
#include "qtstring_p.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <cstring>

namespace {
constexpr char16_t kUiFontFace[] = u"NanumGothic";

// The Windows faces that dialog templates and resources name.
constexpr const char* kWindowsUiFaces[] = {"MS Shell Dlg", "MS Shell Dlg 2", "MS Sans Serif", "Tahoma", "굴림"};

// Texts of Qt's own dialogs that its Korean translation lacks: Qt 6 moved the
// file dialog's kinds of entry ("Folder" in its type column) to a context of
// their own, which the translation does not have yet.
struct MissingText {
    const char* pszContext;
    const char* pszSource;
    const char16_t* pszKorean;
};
constexpr MissingText kMissingTexts[] = {
    {"QAbstractFileIconProvider", "Folder", u"폴더"},
    {"QAbstractFileIconProvider", "File Folder", u"파일 폴더"},
    {"QAbstractFileIconProvider", "Drive", u"드라이브"},
    {"QAbstractFileIconProvider", "Shortcut", u"바로 가기"},
    {"QAbstractFileIconProvider", "Alias", u"별칭"},
    {"QAbstractFileIconProvider", "Unknown", u"알 수 없음"},
};

// The program's own translation, installed after Qt's so that it is asked
// first; it knows only what Qt's lacks.
class CProgramTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* pszContext, const char* pszSource, const char* pszDisambiguation,
                      int n) const override
    {
        (void)pszDisambiguation;
        (void)n;
        if (!pszContext || !pszSource)
            return QString();
        for (const MissingText& text : kMissingTexts)
            if (std::strcmp(text.pszContext, pszContext) == 0 && std::strcmp(text.pszSource, pszSource) == 0)
                return QString::fromUtf16(text.pszKorean);
        return QString();
    }
    bool isEmpty() const override { return false; }
};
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
    static QPointer<QTranslator> s_pOwnTranslator;
    if (s_pTranslator)
        return TRUE;
    auto* pTranslator = new QTranslator(pApp);
    const bool bLoaded = pTranslator->load(korean, QStringLiteral("qtbase"), QStringLiteral("_"),
                                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (bLoaded) {
        QCoreApplication::installTranslator(pTranslator);
        s_pTranslator = pTranslator;
    } else {
        delete pTranslator;
    }
    // The program's own texts go on top of Qt's (and stand alone without them).
    if (!s_pOwnTranslator) {
        s_pOwnTranslator = new CProgramTranslator(pApp);
        QCoreApplication::installTranslator(s_pOwnTranslator);
    }
    return bLoaded ? TRUE : FALSE;
}
