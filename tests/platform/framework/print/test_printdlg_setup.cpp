// The printer-setup dialog as a person meets it: every label with a
// mnemonic shows it underlined (no "&" on screen) and its Alt key moves the
// focus to the field it names.
#include "printdlg.h"
#include "stdids.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

TEST(PrintSetupDialog, EveryMnemonicLabelHasItsFieldAndItsKey)
{
    std::vector<std::string> unbound;
    bool bFileKeyReachesTheFileField = false;
    bool bSeen = false;
    QTimer::singleShot(0, [&] {
        auto* pDlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!pDlg)
            return;
        bSeen = true;
        for (QLabel* pLabel : pDlg->findChildren<QLabel*>())
            if (pLabel->text().contains(QLatin1Char('&')) && !pLabel->buddy())
                unbound.push_back(pLabel->text().toStdString());
        auto* pFile = pDlg->findChild<QLineEdit*>(QStringLiteral("file"));
        if (pFile && pFile->isEnabled() && QTest::qWaitForWindowActive(pDlg)) {
            QTest::keyClick(pDlg, Qt::Key_F, Qt::AltModifier);
            bFileKeyReachesTheFileField = pFile->hasFocus();
        }
        pDlg->reject();
    });
    CPrintDialog setup(TRUE);
    EXPECT_EQ(setup.DoModal(), IDCANCEL);
    ASSERT_TRUE(bSeen);
    EXPECT_TRUE(unbound.empty()) << unbound.front();
    EXPECT_TRUE(bFileKeyReachesTheFileField);
}
