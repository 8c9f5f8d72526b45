// The toolbar as a person meets it in the main frame: its buttons, images,
// tooltips, prompts, clicks, idle states, docking; and its failures.
#include "bars_fixture.h"

#include "wnd_p.h"
#include "qtstring_p.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

// The frame handles just New and About through this map, and the idle and click tests below rest
// on that: the two buttons stay enabled and count their clicks, while the edit buttons have no
// handler and go grey. The tests follow a command from its button through the frame to the
// handler, and its texts to the tooltip and the message pane. Most compare what CToolBar reports
// with the state of the QToolBar behind it. The idle update has to run before a button's enabled
// state means anything.
BEGIN_MESSAGE_MAP(CBarsTestFrame, CFrameWnd)
    ON_COMMAND(ID_FILE_NEW, &CBarsTestFrame::OnNew)
    ON_COMMAND(ID_APP_ABOUT, &CBarsTestFrame::OnAbout)
END_MESSAGE_MAP()

namespace {
class ToolBarTest : public BarsTest {
protected:

    // Keeps the order of the bar and drops the separators, so ten actions give eight buttons.
    QList<QAction*> Buttons() const
    {
        QList<QAction*> buttons;
        for (QAction* pAction : m_pToolBar->actions())
            if (!pAction->isSeparator())
                buttons.push_back(pAction);
        return buttons;
    }
    QWidget* ButtonOf(UINT nID) const
    {
        // The action carries its command ID as its data. The result is null for a command that has
        // no button, so callers that use it directly must pass an ID the bar holds.
        for (QAction* pAction : Buttons())
            if (pAction->data().toUInt() == nID)
                return m_pToolBar->widgetForAction(pAction);
        return nullptr;
    }
    QString MessagePane() const { return AfxToQString(m_pFrame->m_statusBar.GetPaneText(0)); }

};
} // namespace

TEST_F(ToolBarTest, HoldsTheEightButtonsAndTwoSeparatorsOfResource128)
{
    const UINT expected[] = {ID_FILE_NEW,  ID_FILE_OPEN,  ID_FILE_SAVE,  ID_SEPARATOR, ID_EDIT_CUT,
                             ID_EDIT_COPY, ID_EDIT_PASTE, ID_SEPARATOR, ID_FILE_PRINT, ID_APP_ABOUT};
    CToolBar& bar = m_pFrame->m_toolBar;
    ASSERT_EQ(10, bar.GetCount());
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(expected[i], bar.GetItemID(i)) << "entry " << i;
        // Both sides are yes-or-no values, so this also fails when an ordinary button carries the
        // separator style. Only entries 3 and 7 may have it.
        EXPECT_EQ(expected[i] == ID_SEPARATOR, (bar.GetButtonStyle(i) & TBBS_SEPARATOR) != 0) << "entry " << i;
    }
    // A command that is not on the bar gives -1, not 0, which is a valid index.
    EXPECT_EQ(-1, bar.CommandToIndex(ID_EDIT_INSERT_RANDOM));
    EXPECT_EQ(10, m_pToolBar->actions().size());
    EXPECT_EQ(8, Buttons().size());
    EXPECT_EQ(CSize(16, 15), bar.GetButtonImageSize());
    for (QAction* pAction : Buttons()) {
        const QPixmap pixmap = pAction->icon().pixmap(QSize(16, 15));
        EXPECT_FALSE(pixmap.isNull()) << pAction->data().toUInt();
        // Light grey is the background, drawn transparent; the picture is opaque.
        const QImage image = pixmap.toImage();
        int nOpaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                nOpaque += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        // The image has 16 * 15 = 240 pixels, and 21 to 219 of them must be opaque. A blank
        // picture would count 0 and one whose background stayed opaque 240, so both are caught.
        EXPECT_GT(nOpaque, 20) << pAction->data().toUInt();
        EXPECT_LT(nOpaque, 16 * 15 - 20) << pAction->data().toUInt();
    }
}

TEST_F(ToolBarTest, ToolTipsAreTheSecondPartOfTheCommandsStrings)
{
    const struct {
        UINT nID;
        const char16_t* pszTip;
    } cases[] = {{ID_FILE_NEW, u"새로 만들기"}, {ID_FILE_OPEN, u"열기"},   {ID_FILE_SAVE, u"저장"},
                 {ID_EDIT_CUT, u"잘라내기"},    {ID_EDIT_COPY, u"복사"},   {ID_EDIT_PASTE, u"붙여넣기"},
                 {ID_FILE_PRINT, u"인쇄"},      {ID_APP_ABOUT, u"정보"}};
    for (const auto& c : cases) {
        // Indexes count the separators too: Cut is entry 4, though it is the fourth button.
        const int nIndex = m_pFrame->m_toolBar.CommandToIndex(c.nID);
        EXPECT_EQ(AfxToQString(c.pszTip), AfxToQString(m_pFrame->m_toolBar.GetButtonToolTip(nIndex))) << c.nID;
        EXPECT_EQ(AfxToQString(c.pszTip), ButtonOf(c.nID)->toolTip()) << c.nID;
    }
}

TEST_F(ToolBarTest, IsFlatWithAGripperDockedAtTheTopAndMayGoToAnyEdgeOrFloat)
{
    EXPECT_EQ(Qt::TopToolBarArea, m_pMain->toolBarArea(m_pToolBar));
    EXPECT_TRUE(m_pToolBar->isMovable());
    EXPECT_TRUE(m_pToolBar->isFloatable());
    EXPECT_EQ(Qt::AllToolBarAreas, m_pToolBar->allowedAreas());
    // A flat button is an auto-raising one in Qt: its frame shows only while the mouse is over it.
    EXPECT_TRUE(qobject_cast<QToolButton*>(ButtonOf(ID_FILE_NEW))->autoRaise());
    EXPECT_EQ(&m_pFrame->m_toolBar, m_pFrame->GetControlBar(AFX_IDW_TOOLBAR));
    EXPECT_EQ(static_cast<DWORD>(CBRS_ALIGN_ANY), m_pFrame->m_toolBar.GetDockStyle());

    // Docking is tried by both routes, first through the bar itself and then through the frame.
    // Each call must move the bar from where it was, and at the left edge it must also turn
    // vertical.
    m_pFrame->m_toolBar.DockInto(m_pFrame, AFX_IDW_DOCKBAR_LEFT);
    EXPECT_EQ(Qt::LeftToolBarArea, m_pMain->toolBarArea(m_pToolBar));
    EXPECT_EQ(Qt::Vertical, m_pToolBar->orientation());
    m_pMain->resize(300, 320);
    m_pMain->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pMain));
    SaveScreenshot(m_pMain, "toolbar_left.png");
    m_pFrame->DockControlBar(&m_pFrame->m_toolBar, AFX_IDW_DOCKBAR_BOTTOM);
    EXPECT_EQ(Qt::BottomToolBarArea, m_pMain->toolBarArea(m_pToolBar));
}

TEST_F(ToolBarTest, IdleUpdateDisablesButtonsWhoseCommandNobodyHandles)
{
    m_pFrame->m_toolBar.OnUpdateCmdUI(m_pFrame, TRUE);
    EXPECT_TRUE(ButtonOf(ID_FILE_NEW)->isEnabled());
    EXPECT_TRUE(ButtonOf(ID_APP_ABOUT)->isEnabled());
    for (UINT nID : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE}) {
        EXPECT_FALSE(ButtonOf(nID)->isEnabled()) << nID;
        // The disabled state must be in the bar's own style bits as well as on the Qt button.
        EXPECT_NE(0u, m_pFrame->m_toolBar.GetButtonStyle(m_pFrame->m_toolBar.CommandToIndex(nID)) & TBBS_DISABLED);
    }
}

TEST_F(ToolBarTest, AClickSendsTheCommandToTheFrameAndADisabledButtonSendsNothing)
{
    m_pMain->resize(500, 300);
    m_pMain->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pMain));
    // The update must come before the clicks, since it is what disables Cut. Without it the last
    // click would reach a button that is still enabled.
    m_pFrame->m_toolBar.OnUpdateCmdUI(m_pFrame, TRUE);
    QTest::mouseClick(ButtonOf(ID_APP_ABOUT), Qt::LeftButton);
    QTest::mouseClick(ButtonOf(ID_FILE_NEW), Qt::LeftButton);
    QTest::mouseClick(ButtonOf(ID_FILE_NEW), Qt::LeftButton);
    QTest::mouseClick(ButtonOf(ID_EDIT_CUT), Qt::LeftButton);
    // About is clicked once and New twice, so the different counts show that each click reaches
    // its own handler exactly once.
    EXPECT_EQ(1, m_pFrame->m_nAbout);
    EXPECT_EQ(2, m_pFrame->m_nNew);
}

TEST_F(ToolBarTest, RestingOnAButtonShowsItsPromptAndLeavingItShowsTheIdleText)
{
    EXPECT_EQ(QString::fromUtf8("준비"), MessagePane());
    QWidget* pOpen = ButtonOf(ID_FILE_OPEN);
    // The event is sent straight to the button, so the test needs neither a visible window nor a
    // real mouse pointer.
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QApplication::sendEvent(pOpen, &enter);
    EXPECT_EQ(QString::fromUtf8("기존 문서를 엽니다."), MessagePane());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(pOpen, &leave);
    EXPECT_EQ(QString::fromUtf8("준비"), MessagePane());
}

TEST_F(ToolBarTest, Screenshot)
{
    m_pMain->resize(420, 200);
    m_pMain->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pMain));
    SaveScreenshot(m_pToolBar, "toolbar.png");
    // After the idle update: what this frame does not handle is greyed.
    m_pFrame->m_toolBar.OnUpdateCmdUI(m_pFrame, TRUE);
    const QString path = SaveScreenshot(m_pMain, "toolbar_frame.png");
    EXPECT_FALSE(QImage(path).isNull());
}

TEST(ToolBarFailure, EachStepReturnsFalseOnFailure)
{
    CToolBar orphan;
    EXPECT_FALSE(orphan.CreateEx(nullptr));
    // The bar has no window after the refused CreateEx, so there is nothing to load the buttons
    // into.
    EXPECT_FALSE(orphan.LoadToolBar(IDR_MAINFRAME)) << "no window";

    CBarsTestFrame* pFrame = NewBarsTestFrame();
    ASSERT_NE(nullptr, pFrame);
    CToolBar& bar = pFrame->m_toolBar;
    ASSERT_TRUE(bar.CreateEx(pFrame, TBSTYLE_FLAT, kToolBarStyle));
    // A missing resource must leave the bar empty, with its window still usable for the loads
    // below.
    EXPECT_FALSE(bar.LoadToolBar(4242)) << "no such toolbar resource";
    EXPECT_EQ(0, bar.GetCount());
    EXPECT_FALSE(bar.CreateEx(pFrame)) << "a second window";

    AfxSetBarFailureForTesting(AfxBarFailure::ToolBarLoad);
    EXPECT_FALSE(bar.LoadToolBar(IDR_MAINFRAME));
    AfxSetBarFailureForTesting(AfxBarFailure::None);
    EXPECT_TRUE(bar.LoadToolBar(IDR_MAINFRAME));

    // The forced creation failure needs a bar without a window: the first bar already has one and
    // would be refused for that reason alone.
    CToolBar second;
    AfxSetBarFailureForTesting(AfxBarFailure::ToolBarCreate);
    EXPECT_FALSE(second.CreateEx(pFrame));
    AfxSetBarFailureForTesting(AfxBarFailure::None);
    pFrame->DestroyWindow();
}

TEST(ToolBarLifetime, ABarDestroyedBeforeItsFrameLeavesTheFramesList)
{
    CBarsTestFrame* pFrame = NewBarsTestFrame();
    ASSERT_NE(nullptr, pFrame);
    {
        // The inner block ends the bar's life while the frame is still alive. Its own ID, 4300,
        // lets the frame be asked for this bar before and after.
        CToolBar extra;
        ASSERT_TRUE(extra.CreateEx(pFrame, TBSTYLE_FLAT, kToolBarStyle, CRect(0, 0, 0, 0), 4300));
        ASSERT_TRUE(extra.LoadToolBar(IDR_MAINFRAME));
        EXPECT_EQ(&extra, pFrame->GetControlBar(4300));
    }
    EXPECT_EQ(nullptr, pFrame->GetControlBar(4300));
    pFrame->OnIdleUpdateCmdUI(); // must not reach the bar that is gone
    pFrame->DestroyWindow();
}

TEST(ToolBarStyles, WithoutTooltipsOrFlyByTheBarShowsNeither)
{
    CBarsTestFrame* pFrame = NewBarsTestFrame();
    ASSERT_NE(nullptr, pFrame);
    // The status bar is needed here so that there is a message pane in which a fly-by prompt could
    // appear.
    ASSERT_TRUE(pFrame->m_statusBar.Create(pFrame));
    ASSERT_TRUE(pFrame->m_statusBar.SetIndicators(kIndicators, 4));
    CToolBar& bar = pFrame->m_toolBar;
    // The style names only the child, visible and top bits, leaving out tooltips, fly-by and
    // gripper. Each of the three is checked below.
    ASSERT_TRUE(bar.CreateEx(pFrame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP));
    ASSERT_TRUE(bar.LoadToolBar(IDR_MAINFRAME));
    EXPECT_FALSE(qobject_cast<QToolBar*>(AfxWidgetOf(&bar))->isMovable()) << "no gripper";
    EXPECT_TRUE(bar.GetButtonToolTip(0).IsEmpty());
    auto* pToolBar = qobject_cast<QToolBar*>(AfxWidgetOf(&bar));
    QWidget* pNew = pToolBar->widgetForAction(pToolBar->actions().at(0));
    EXPECT_TRUE(pNew->toolTip().isEmpty());
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QApplication::sendEvent(pNew, &enter);
    // The same enter event that brings up a prompt in the test of the full style must leave the
    // idle text in place here.
    EXPECT_EQ(QString::fromUtf8("준비"), QString::fromUtf16(pFrame->m_statusBar.GetPaneText(0).GetString()));
    pFrame->DestroyWindow();
}
