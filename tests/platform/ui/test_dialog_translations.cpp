// The Korean user interface: Qt's own texts translated, and a font that has Hangul.
#include "translations.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QRawFont>

#include <gtest/gtest.h>

TEST(KoreanUi, InstallsQtsKoreanTranslationsAndTheHangulFont)
{
    ASSERT_TRUE(AfxInstallKoreanUi());
    EXPECT_TRUE(AfxInstallKoreanUi()) << "a second call keeps what the first installed";
    // One of qtbase's own texts, as its standard buttons and dialogs use it.
    EXPECT_EQ(QString::fromUtf8("취소"), QCoreApplication::translate("QPlatformTheme", "Cancel"));

    const QFontInfo info(QApplication::font());
    EXPECT_EQ(QString::fromUtf16(AfxGetUiFontFace()), info.family());
    EXPECT_TRUE(QFontMetrics(QApplication::font()).inFont(QChar(u'준')));

    // The dialog templates' Windows face resolves to the same font.
    const QFontInfo shellDlg(QFont(QStringLiteral("MS Shell Dlg"), 9));
    EXPECT_EQ(QString::fromUtf8("NanumGothic"), shellDlg.family());
}
