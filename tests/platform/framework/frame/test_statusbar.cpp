// The status bar: its panes, the idle text, the frame's prompts, the lock
// indicators (blank where there is no X display) and its failures.
#include "bars_fixture.h"

#include "wnd_p.h"
#include "qtstring_p.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Each test gets a fresh frame with its bars made and looks at the status bar from two sides:
// through the CStatusBar calls and through the Qt labels behind it. Pane 0 is the message pane and
// panes 1 to 3 are the CAP, NUM and SCRL indicators. A pane has a stored text, which is there at
// any time, and a display text, which for an indicator is empty until the pane is enabled.
class StatusBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pFrame = NewBarsTestFrame();
        ASSERT_NE(nullptr, m_pFrame);
        ASSERT_TRUE(m_pFrame->MakeBars());
    }
    void TearDown() override
    {
        // TearDown runs even when an assertion in SetUp fails, so the frame may still be null
        // here.
        if (m_pFrame)
            m_pFrame->DestroyWindow();
    }
    CStatusBar& Bar() { return m_pFrame->m_statusBar; }

    CBarsTestFrame* m_pFrame = nullptr;
};
} // namespace

TEST_F(StatusBarTest, HasTheMessagePaneAndTheThreeLockIndicators)
{
    ASSERT_EQ(4, Bar().GetCount());
    const UINT ids[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
    const char* texts[] = {"준비", "CAP", "NUM", "SCRL"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ids[i], Bar().GetItemID(i));
        EXPECT_EQ(QString::fromUtf8(texts[i]), AfxToQString(Bar().GetPaneText(i)));
    }
    // The index counts from the message pane: separator 0, CAP 1, NUM 2.
    EXPECT_EQ(2, Bar().CommandToIndex(ID_INDICATOR_NUM));
    auto* pMain = qobject_cast<QMainWindow*>(AfxWidgetOf(m_pFrame));
    EXPECT_EQ(AfxWidgetOf(&Bar()), pMain->statusBar());
    EXPECT_EQ(&Bar(), m_pFrame->GetControlBar(AFX_IDW_STATUS_BAR));
}

TEST_F(StatusBarTest, TheMessagePaneStretchesAndIndicatorsFitTheirText)
{
    auto* pMain = qobject_cast<QMainWindow*>(AfxWidgetOf(m_pFrame));
    pMain->resize(600, 300);
    pMain->show();
    // Pane widths come from the window's layout, so they are read only once it is resized and on
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pMain));
    const QFontMetrics metrics(AfxWidgetOf(&Bar())->font());
    // The loop starts at 1 because pane 0 stretches and has no width tied to its text. An
    // indicator whose text takes 25 pixels must be 25 to 64 pixels wide.
    for (int i = 1; i < 4; ++i) {
        const int nText = metrics.horizontalAdvance(AfxToQString(Bar().GetPaneText(i)));
        EXPECT_GE(Bar().GetPaneWidth(i), nText) << i;
        EXPECT_LT(Bar().GetPaneWidth(i), nText + 40) << i;
    }
    EXPECT_GT(Bar().GetPaneWidth(0), 300);
    // "SCRL" is wider than "CAP".
    EXPECT_GT(Bar().GetPaneWidth(3), Bar().GetPaneWidth(1));
}

TEST_F(StatusBarTest, LockIndicatorsAreBlankWithoutAnXDisplayAndStaySoOnIdle)
{
    if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
        GTEST_SKIP() << "the locks of a real display may be on";
    // The first round checks the panes as they were created, the second checks them after one idle
    // update.
    for (int nRound = 0; nRound < 2; ++nRound) {
        for (int i = 1; i < 4; ++i) {
            EXPECT_TRUE(Bar().GetPaneDisplayText(i).IsEmpty()) << i;
            // The label of a pane is found by its object name, "AfxPane" and the index, so pane 1
            // is "AfxPane1".
            auto* pLabel = AfxWidgetOf(&Bar())->findChild<QLabel*>(QStringLiteral("AfxPane%1").arg(i));
            ASSERT_NE(nullptr, pLabel);
            EXPECT_TRUE(pLabel->text().isEmpty());
        }
        Bar().OnUpdateCmdUI(m_pFrame, TRUE);
    }
    EXPECT_EQ(QString::fromUtf8("준비"), AfxToQString(Bar().GetPaneDisplayText(0)));
}

TEST_F(StatusBarTest, AnEnabledIndicatorShowsItsText)
{
    Bar().EnablePane(1, TRUE);
    EXPECT_EQ(QStringLiteral("CAP"), AfxToQString(Bar().GetPaneDisplayText(1)));
    auto* pLabel = AfxWidgetOf(&Bar())->findChild<QLabel*>(QStringLiteral("AfxPane1"));
    EXPECT_EQ(QStringLiteral("CAP"), pLabel->text());
    // Disabling must empty the label again, although the stored text of the pane stays.
    Bar().EnablePane(1, FALSE);
    EXPECT_TRUE(pLabel->text().isEmpty());
}

TEST_F(StatusBarTest, TheFramesPromptsGoToTheMessagePane)
{
    const struct {
        UINT nID;
        const char* pszText;
    } cases[] = {
        {ID_FILE_OPEN, "기존 문서를 엽니다."},
        {ID_APP_ABOUT, "프로그램 정보, 버전 번호, 저작권을 표시합니다."},
        {ID_FILE_MRU_FILE1, "현재 문서를 엽니다."},     // a prompt without a second part
        {ID_EDIT_INSERT_RANDOM, ""},                     // no string: no prompt
        {AFX_IDS_IDLEMESSAGE, "준비"},
    };
    // Each prompt replaces the one before it, so the order counts: the command without a string
    // comes after one with a prompt, and must clear the pane rather than leave the old text.
    for (const auto& c : cases) {
        m_pFrame->SetMessageText(c.nID);
        EXPECT_EQ(QString::fromUtf8(c.pszText), AfxToQString(Bar().GetPaneText(0))) << c.nID;
    }
    EXPECT_TRUE(Bar().SetPaneText(0, u"직접"));
    EXPECT_EQ(QString::fromUtf8("직접"), AfxToQString(Bar().GetPaneText(0)));
    // With four panes the valid indexes are 0 to 3. Index 4 is the first one past the end and is
    // refused, and -1 reads as an empty text.
    EXPECT_FALSE(Bar().SetPaneText(4, u"없는 창"));
    EXPECT_TRUE(Bar().GetPaneText(-1).IsEmpty());
}

TEST_F(StatusBarTest, Screenshot)
{
    auto* pMain = qobject_cast<QMainWindow*>(AfxWidgetOf(m_pFrame));
    pMain->resize(480, 160);
    pMain->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pMain));
    Bar().EnablePane(2, TRUE); // NUM as it shows when Num Lock is on
    // The saved file is read back, so a picture that was not written or cannot be decoded fails
    // the test.
    EXPECT_FALSE(QImage(SaveScreenshot(pMain, "statusbar_frame.png")).isNull());
}

TEST(StatusBarFailure, EachStepReturnsFalseOnFailure)
{
    CStatusBar orphan;
    EXPECT_FALSE(orphan.Create(nullptr));
    // The refused Create left the bar without a window, and indicators need one.
    EXPECT_FALSE(orphan.SetIndicators(kIndicators, 4)) << "no window";

    CBarsTestFrame* pFrame = NewBarsTestFrame();
    ASSERT_NE(nullptr, pFrame);
    AfxSetBarFailureForTesting(AfxBarFailure::StatusBarCreate);
    EXPECT_FALSE(pFrame->m_statusBar.Create(pFrame));
    // The forced failure is switched off before the same bar is created again, which shows that a
    // failed Create does not spoil the bar for a later one.
    AfxSetBarFailureForTesting(AfxBarFailure::None);
    ASSERT_TRUE(pFrame->m_statusBar.Create(pFrame));

    AfxSetBarFailureForTesting(AfxBarFailure::StatusBarIndicators);
    EXPECT_FALSE(pFrame->m_statusBar.SetIndicators(kIndicators, 4));
    AfxSetBarFailureForTesting(AfxBarFailure::None);

    // The first entry is good and the second has no string, so one bad indicator fails the whole
    // list. The full list must still be accepted afterwards.
    const UINT unknown[] = {ID_SEPARATOR, 4243};
    EXPECT_FALSE(pFrame->m_statusBar.SetIndicators(unknown, 2)) << "an indicator without a string";
    EXPECT_TRUE(pFrame->m_statusBar.SetIndicators(kIndicators, 4));
    pFrame->DestroyWindow();
}
