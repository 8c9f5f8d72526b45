// The About box built from dialog template 100, run modally as the program
// runs it, and closed as a person closes it.
#include "bars_test_support.h"

#include "dialog.h"
#include "translations.h"
#include "wnd_p.h"

#include <QApplication>
#include <QDialog>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {
// Runs pfnWhileOpen on the dialog once it is showing, inside DoModal.
INT_PTR RunModal(CDialog& dlg, std::function<void(QDialog*)> pfnWhileOpen)
{
    // DoModal blocks in its own event loop, so the work is queued first and a zero-delay timer
    // runs it as soon as that loop turns. The closure keeps its own copy of pfnWhileOpen but holds
    // dlg by reference, so dlg must outlive the loop.
    QTimer::singleShot(0, [&dlg, pfnWhileOpen]() {
        auto* w = qobject_cast<QDialog*>(AfxWidgetOf(&dlg));
        if (!w)
            return;
        if (!QTest::qWaitForWindowExposed(w)) {
            ADD_FAILURE() << "the dialog never showed";
            // Ending the dialog here lets DoModal return, so a failed wait becomes a failed test
            // and not a hang.
            w->done(-2);
            return;
        }
        pfnWhileOpen(w);
        // The callback has to close the dialog itself. One that leaves it open, also by an ASSERT
        // that returns early from the lambda, is reported here and the dialog is ended for it.
        if (w->isVisible()) {
            ADD_FAILURE() << "the dialog is still open";
            w->done(-3);
        }
    });
    return dlg.DoModal();
}

QList<QLabel*> TextLabels(QDialog* w)
{
    QList<QLabel*> labels;
    // The icon is a QLabel too, and its pixmap tells it apart from the text labels.
    for (QLabel* pLabel : w->findChildren<QLabel*>())
        if (pLabel->pixmap().isNull())
            labels.push_back(pLabel);
    return labels;
}

QPushButton* OkButton(QDialog* w)
{
    // The control id is kept as a dynamic property. A button without it yields 0, which never
    // equals IDOK, so the search doesn't depend on the translated caption.
    for (QPushButton* pButton : w->findChildren<QPushButton*>())
        if (pButton->property("afxCtrlID").toInt() == IDOK)
            return pButton;
    return nullptr;
}

class AboutBoxTest : public ::testing::Test {
protected:
    // Installed once, before the first test of the suite, because the title and the OK caption are
    // compared in Korean.
    static void SetUpTestSuite() { AfxInstallKoreanUi(); }
};

// Counts the calls that the base dialog makes, and can refuse the data on OK.
class CCountingDlg : public CDialog {
public:
    CCountingDlg() : CDialog(IDD_ABOUTBOX) {}
    int m_nInit = 0;
    int m_nLoad = 0;
    int m_nSave = 0;
    bool m_bRefuse = false;
    BOOL OnInitDialog() override
    {
        ++m_nInit;
        return CDialog::OnInitDialog();
    }
    void DoDataExchange(CDataExchange* pDX) override
    {
        CDialog::DoDataExchange(pDX);
        // The conditional yields the counter itself, so one increment serves both directions. It
        // comes before Fail(), so a refused save is counted as well.
        ++(pDX->m_bSaveAndValidate ? m_nSave : m_nLoad);
        if (pDX->m_bSaveAndValidate && m_bRefuse)
            pDX->Fail();
    }
};
} // namespace

TEST_F(AboutBoxTest, IsBuiltFromItsTemplateAndEndsWithTheOkButton)
{
    CDialog dlg(IDD_ABOUTBOX);
    const INT_PTR nResult = RunModal(dlg, [&dlg](QDialog* w) {
        EXPECT_TRUE(w->isModal());
        EXPECT_EQ(QString::fromUtf8("Korvalith 정보"), w->windowTitle());

        // Dialog units through the font's average character width and height.
        const CSize units = dlg.GetDialogBaseUnits();
        EXPECT_GT(units.cx, 4);
        EXPECT_GT(units.cy, 10);
        // A horizontal dialog unit is a quarter of the average character width, a vertical one an
        // eighth of the height. Adding half the divisor rounds to the nearest pixel: with a width
        // of 7, 170 units give (1190 + 2) / 4 = 298.
        EXPECT_EQ((170 * units.cx + 2) / 4, w->width());
        EXPECT_EQ((62 * units.cy + 4) / 8, w->height());
        CRect rcButton(113, 41, 113 + 50, 41 + 14);
        dlg.MapDialogRect(&rcButton);

        auto* pIcon = w->findChild<QLabel*>(QStringLiteral("AfxIcon128"));
        ASSERT_NE(nullptr, pIcon);
        EXPECT_FALSE(pIcon->pixmap().isNull());
        EXPECT_EQ(QSize(32, 32), pIcon->pixmap().size());
        EXPECT_EQ(QPoint((14 * units.cx + 2) / 4, (14 * units.cy + 4) / 8), pIcon->pos());

        const QList<QLabel*> labels = TextLabels(w);
        ASSERT_EQ(2, labels.size());
        EXPECT_EQ(QStringLiteral("Korvalith, Version 1.0"), labels[0]->text());
        EXPECT_FALSE(labels[1]->text().isEmpty());
        // QFontInfo gives the family really used after font matching, where QFont::family() would
        // only repeat the requested name.
        EXPECT_EQ(QFontInfo(labels[0]->font()).family(), QString::fromUtf16(AfxGetUiFontFace()));

        QPushButton* pOk = OkButton(w);
        ASSERT_NE(nullptr, pOk);
        EXPECT_EQ(QString::fromUtf8("확인"), pOk->text());
        EXPECT_TRUE(pOk->isDefault());
        EXPECT_EQ(QRect(rcButton.left, rcButton.top, rcButton.Width(), rcButton.Height()), pOk->geometry());
        EXPECT_NE(nullptr, dlg.GetDlgItem(IDOK));

        SaveScreenshot(w, "about_box.png");
        // The click comes last, since it closes the dialog that the checks above read.
        QTest::mouseClick(pOk, Qt::LeftButton);
    });
    EXPECT_EQ(IDOK, nResult);
    EXPECT_EQ(nullptr, AfxWidgetOf(&dlg)) << "the window is gone after DoModal";
    EXPECT_EQ(nullptr, dlg.GetDlgItem(IDOK));
}

TEST_F(AboutBoxTest, EscapeTheCloseBoxAndEnterEndIt)
{
    const struct {
        const char* pszHow;
        std::function<void(QDialog*)> pfnClose;
        INT_PTR nExpected;
    } cases[] = {
        {"Escape", [](QDialog* w) { QTest::keyClick(w, Qt::Key_Escape); }, IDCANCEL},
        {"close box", [](QDialog* w) { w->close(); }, IDCANCEL},
        {"Enter, the default button", [](QDialog* w) { QTest::keyClick(w, Qt::Key_Return); }, IDOK},
    };
    for (const auto& c : cases) {
        // Each case gets a new dialog, so no result or window state carries over from the one
        // before.
        CDialog dlg(IDD_ABOUTBOX);
        EXPECT_EQ(c.nExpected, RunModal(dlg, c.pfnClose)) << c.pszHow;
    }
}

TEST_F(AboutBoxTest, RunsInitialisationAndDataExchangeAndCanRefuseOk)
{
    CCountingDlg dlg;
    dlg.m_bRefuse = true;
    const INT_PTR nResult = RunModal(dlg, [&dlg](QDialog* w) {
        QTest::mouseClick(OkButton(w), Qt::LeftButton);
        EXPECT_TRUE(w->isVisible()) << "refused data keeps the dialog open";
        dlg.m_bRefuse = false;
        // The first click runs a save that fails, the second one that passes. That makes two
        // saves, against a single load when the dialog opened.
        QTest::mouseClick(OkButton(w), Qt::LeftButton);
    });
    EXPECT_EQ(IDOK, nResult);
    EXPECT_EQ(1, dlg.m_nInit);
    EXPECT_EQ(1, dlg.m_nLoad);
    EXPECT_EQ(2, dlg.m_nSave);
}

TEST_F(AboutBoxTest, IsOwnedByTheParentsWindow)
{
    CWnd owner;
    AfxAttachWidget(&owner, new QWidget);
    CDialog dlg(IDD_ABOUTBOX, &owner);
    RunModal(dlg, [&owner](QDialog* w) {
        EXPECT_EQ(AfxWidgetOf(&owner), w->parentWidget());
        w->close();
    });
}

TEST(Dialog, WithoutItsTemplateDoModalFails)
{
    // No window opens, so DoModal is called directly, with no timer to close anything.
    CDialog dlg(4244);
    EXPECT_EQ(-1, dlg.DoModal());
    EXPECT_EQ(nullptr, AfxWidgetOf(&dlg));
}
