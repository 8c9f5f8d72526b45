// Dialogs built from templates of the tests' own, as a reader meets them.
#include "dialog.h"
#include "rc_compile.h"
#include "resources.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

// A compiled dialog as a reader meets it: a text labels the field after it,
// and the texts that label nothing (the one before a button, the last one)
// are what the dialog says.
TEST(DialogLabels, ATextLabelsTheFieldAfterItAndTheRestIsWhatTheDialogSays)
{
    const QByteArray script =
        "#include \"stdids.h\"\n"
        "50 DIALOGEX 0, 0, 200, 80\n"
        "CAPTION \"찾기\"\n"
        "BEGIN\n"
        "    LTEXT \"찾을 키(&K):\", IDC_STATIC, 5, 5, 60, 8\n"
        "    EDITTEXT 1001, 70, 5, 60, 12\n"
        "    LTEXT \"키는 0부터 999까지입니다.\", IDC_STATIC, 5, 25, 150, 8\n"
        "    DEFPUSHBUTTON \"확인\", IDOK, 5, 45, 50, 14\n"
        "    LTEXT \"끝\", IDC_STATIC, 5, 65, 50, 8\n"
        "END\n";
    const CCompileResult r = Compile(script);
    ASSERT_EQ(r.nExit, 0) << r.strErrors.toStdString();
    ASSERT_TRUE(AfxRegisterResourceModule(r.res.constData(), static_cast<std::size_t>(r.res.size())));
    CDialog dlg(50);
    QString strField;
    QString strLabelOfField;
    QString strSays;
    QTimer::singleShot(0, [&] {
        auto* pDlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(pDlg, nullptr);
        auto* pEdit = pDlg->findChild<QLineEdit*>();
        ASSERT_NE(pEdit, nullptr);
        QAccessibleInterface* pField = QAccessible::queryAccessibleInterface(pEdit);
        strField = pField->text(QAccessible::Name);
        for (const auto& relation : pField->relations(QAccessible::Label))
            strLabelOfField = relation.first->text(QAccessible::Name);
        strSays = QAccessible::queryAccessibleInterface(pDlg)->text(QAccessible::Description);
        pDlg->reject();
    });
    dlg.DoModal();
    AfxUnregisterResourceModule(r.res.constData());
    EXPECT_EQ(strField, QString::fromUtf16(u"찾을 키(K):"));
    EXPECT_EQ(strLabelOfField, QString::fromUtf16(u"찾을 키(K):"));
    EXPECT_EQ(strSays, QString::fromUtf16(u"키는 0부터 999까지입니다.\n끝"));
}
