// Message boxes: the texts, the caption and the Korean buttons of a real box,
// and the hook that records boxes instead of showing them.
#include "bars_test_support.h"

#include "msgbox.h"
#include "qtstring_p.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {
QMessageBox* ShowingBox()
{
    // Null when no modal widget is up, and also when the one that is up is not a message box.
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

// Runs pfnWhileOpen once the box shows.
void WhenTheBoxShows(std::function<void(QMessageBox*)> pfnWhileOpen)
{
    // Has to be queued before AfxMessageBox, which blocks until the box ends; the box's event loop
    // then runs it.
    QTimer::singleShot(0, [pfnWhileOpen]() {
        QMessageBox* pBox = ShowingBox();
        if (!pBox) {
            ADD_FAILURE() << "no box showing";
            return;
        }
        pfnWhileOpen(pBox);
    });
}

QStringList ButtonTexts(QMessageBox* pBox)
{
    QStringList texts;
    for (QAbstractButton* pButton : pBox->buttons())
        texts.push_back(pButton->text());
    // The order of the buttons depends on the platform's style, so both this list and the expected
    // one are sorted before they are compared.
    texts.sort();
    return texts;
}
} // namespace

TEST(MessageBox, TheHookRecordsTheBoxInsteadOfShowingIt)
{
    std::vector<AfxMessageBoxRecord> shown;
    // What the hook returns becomes the result of AfxMessageBox. It holds a reference to shown, so
    // it must be gone before shown is.
    AfxSetMessageBoxHook([&shown](const AfxMessageBoxRecord& record) {
        shown.push_back(record);
        return IDOK;
    });
    EXPECT_EQ(IDOK, AfxMessageBox(IDP_OLE_INIT_FAILED));
    // An empty hook brings real boxes back, which the tests after this one need.
    AfxSetMessageBoxHook({});

    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(QString::fromUtf8("OLE를 초기화할 수 없습니다. OLE 라이브러리 버전이 올바른지 확인하십시오."),
              AfxToQString(shown[0].strText));
    EXPECT_EQ(QStringLiteral("Korvalith"), AfxToQString(shown[0].strCaption));
    // The call gave no type, so this is the default.
    EXPECT_EQ(static_cast<UINT>(MB_OK), shown[0].nType);
    EXPECT_EQ(nullptr, QApplication::activeModalWidget());
}

TEST(MessageBox, ARealBoxHasKoreanButtonsAndEndsWithTheOneChosen)
{
    const struct {
        UINT nType;
        QStringList buttons;
        int nPress;
    } cases[] = {
        {MB_OK, {QStringLiteral("확인")}, IDOK},
        {MB_OKCANCEL, {QStringLiteral("취소"), QStringLiteral("확인")}, IDCANCEL},
        {MB_YESNO, {QStringLiteral("아니요"), QStringLiteral("예")}, IDNO},
        {MB_YESNOCANCEL, {QStringLiteral("아니요"), QStringLiteral("예"), QStringLiteral("취소")}, IDYES},
    };
    for (const auto& c : cases) {
        QStringList expected = c.buttons;
        expected.sort();
        WhenTheBoxShows([&c, expected](QMessageBox* pBox) {
            EXPECT_EQ(QStringLiteral("Korvalith"), pBox->windowTitle());
            EXPECT_EQ(QString::fromUtf8("상자 안의 글"), pBox->text());
            EXPECT_EQ(expected, ButtonTexts(pBox)) << c.nType;
            // A refused id leaves the box open, which is why the next call can still end it.
            EXPECT_FALSE(AfxEndMessageBox(IDABORT)) << "no such button";
            EXPECT_TRUE(AfxEndMessageBox(c.nPress));
        });
        EXPECT_EQ(c.nPress, AfxMessageBox(u"상자 안의 글", c.nType)) << c.nType;
    }
    EXPECT_FALSE(AfxEndMessageBox(IDOK)) << "no box left";
}

TEST(MessageBox, EscapeCancelsWhereThereIsACancelButtonAndIsOkInAPlainBox)
{
    const struct {
        UINT nType;
        int nExpected;
    } cases[] = {{MB_OK, IDOK}, {MB_OKCANCEL, IDCANCEL}, {MB_YESNOCANCEL, IDCANCEL}};
    for (const auto& c : cases) {
        WhenTheBoxShows([](QMessageBox* pBox) {
            // The key is sent only once the window is exposed, so that it does not go to a box not
            // yet on the screen.
            if (QTest::qWaitForWindowExposed(pBox))
                QTest::keyClick(pBox, Qt::Key_Escape);
            // Ends the box by hand so that AfxMessageBox returns and the run goes on. In the MB_OK
            // case that result equals the expected one, so the failure is recorded explicitly.
            if (pBox->isVisible()) {
                ADD_FAILURE() << "Escape did not end the box";
                AfxEndMessageBox(IDOK);
            }
        });
        EXPECT_EQ(c.nExpected, AfxMessageBox(IDP_OLE_INIT_FAILED, c.nType)) << c.nType;
    }
}
