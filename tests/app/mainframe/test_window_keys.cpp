// The main window used with the keyboard and the mouse as a person uses it,
// on the offscreen platform: Home and End in the view of a large tree, F10
// for the menu bar, and the toolbar dragged out of the window to float.
#include "app_fixture.h"
#include "frame.h"
#include "korvalith.h"
#include "korvalithdoc.h"
#include "recentfilelist.h"
#include "scrollview.h"
#include "toolbar.h"
#include "wnd_p.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QStyleOptionToolBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class WindowKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartProgram(m_strCmdLine, SeedForFirstKey(500)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window()));
        Window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
        QApplication::processEvents();
    }
    void TearDown() override { theApp.ExitInstance(); }

    // A tree of all 1000 keys, drawn.
    void Grow()
    {
        auto* pDoc = static_cast<CKorvalithDoc*>(Frame()->GetActiveDocument());
        for (int k = 0; k < 1000; ++k)
            pDoc->m_tree.Insert((k * 7919) % 1000, CString::FromUtf8(std::string("v").append(std::to_string(k))), false);
        pDoc->UpdateAllViews(nullptr);
        QApplication::processEvents();
    }
    CFrameWnd* Frame() { return static_cast<CFrameWnd*>(theApp.m_pMainWnd); }
    QMainWindow* Window() { return static_cast<QMainWindow*>(AfxWidgetOf(theApp.m_pMainWnd)); }
    QAbstractScrollArea* View() { return static_cast<QAbstractScrollArea*>(AfxWidgetOf(Frame()->GetActiveView())); }
    QToolBar* ToolBar() { return qobject_cast<QToolBar*>(AfxWidgetOf(Frame()->GetControlBar(AFX_IDW_TOOLBAR))); }

    // A key as the keyboard sends it: to whatever has the focus.
    void Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* pFocus = QApplication::focusWidget();
        ASSERT_NE(pFocus, nullptr);
        QTest::keyClick(pFocus, key, mods);
        QApplication::processEvents();
    }
    QPoint Scroll() { return {View()->horizontalScrollBar()->value(), View()->verticalScrollBar()->value()}; }

    // Drags the toolbar by its gripper to a point of the screen outside the
    // main window, and lets it go there.
    void DragToolBarOut(const QPoint& ptScreen)
    {
        QStyleOptionToolBar option;
        option.initFrom(ToolBar());
        option.features = QStyleOptionToolBar::Movable;
        option.toolBarArea = Window()->toolBarArea(ToolBar());
        if (ToolBar()->orientation() == Qt::Horizontal)
            option.state |= QStyle::State_Horizontal;
        const QRect rcHandle = ToolBar()->style()->subElementRect(QStyle::SE_ToolBarHandle, &option, ToolBar());
        ASSERT_TRUE(rcHandle.isValid());
        Drag(Window()->windowHandle(), ToolBar()->mapTo(Window(), rcHandle.center()), ptScreen);
    }

    // Presses at ptLocal of pWindow, moves in steps to ptScreen and lets go
    // there; each step is told in the window's coordinates of that moment, as
    // the window may move under the pointer.
    static void Drag(QWindow* pWindow, const QPoint& ptLocal, const QPoint& ptScreen)
    {
        const QPoint ptStart = pWindow->mapToGlobal(ptLocal);
        QTest::mousePress(pWindow, Qt::LeftButton, {}, ptLocal);
        for (int i = 1; i <= 10; ++i) {
            QTest::mouseMove(pWindow, pWindow->mapFromGlobal(ptStart + (ptScreen - ptStart) * i / 10));
            QApplication::processEvents();
        }
        QTest::mouseRelease(pWindow, Qt::LeftButton, {}, pWindow->mapFromGlobal(ptScreen));
        QApplication::processEvents();
    }

    CString m_strCmdLine;
};

} // namespace

TEST_F(WindowKeys, HomeEndAndCtrlHomeEndScrollTheViewToItsEdges)
{
    Grow();
    // Narrow enough to scroll both ways.
    Window()->resize(300, 400);
    QApplication::processEvents();
    QScrollBar* h = View()->horizontalScrollBar();
    QScrollBar* v = View()->verticalScrollBar();
    ASSERT_GT(h->maximum(), 0);
    ASSERT_GT(v->maximum(), 10000);
    View()->setFocus();

    const QPoint ptMiddle(h->maximum() / 2, v->maximum() / 2);
    const QPoint ptEnd(h->maximum(), v->maximum());
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QPoint expected;
    };
    const Case cases[] = {
        {Qt::Key_Home, Qt::NoModifier, {ptMiddle.x(), 0}},
        {Qt::Key_End, Qt::NoModifier, {ptMiddle.x(), ptEnd.y()}},
        {Qt::Key_Home, Qt::ControlModifier, {0, 0}},
        {Qt::Key_End, Qt::ControlModifier, ptEnd},
        {Qt::Key_Home, Qt::KeypadModifier, {ptMiddle.x(), 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.mods).toString().toStdString());
        h->setValue(ptMiddle.x());
        v->setValue(ptMiddle.y());
        Press(c.key, c.mods);
        EXPECT_EQ(Scroll(), c.expected);
    }

    // Page Down goes a window down, and Up a text line of the drawing back up.
    v->setValue(0);
    Press(Qt::Key_PageDown);
    EXPECT_EQ(v->value(), View()->viewport()->height());
    Press(Qt::Key_Up);
    EXPECT_EQ(v->value(), View()->viewport()->height() - 12);
}

// Page Down shows what came next, not a tenth of the drawing further: the
// node at the window's foot before is at its top after. The scroll bars
// keep their own page and line (a tenth and a hundredth of the drawing).
TEST_F(WindowKeys, PageDownShowsTheNextWindowAndTheArrowsMoveByATextLine)
{
    Grow();
    // Narrow enough to scroll sideways too.
    Window()->resize(300, 480);
    QApplication::processEvents();
    QScrollBar* v = View()->verticalScrollBar();
    QScrollBar* h = View()->horizontalScrollBar();
    ASSERT_GT(h->maximum(), 12);
    const CSize total = static_cast<CScrollView*>(Frame()->GetActiveView())->GetTotalSize();
    ASSERT_GT(total.cy, 10000);
    EXPECT_EQ(v->pageStep(), total.cy / 10);
    EXPECT_EQ(v->singleStep(), total.cy / 100);
    View()->setFocus();
    Press(Qt::Key_Home, Qt::ControlModifier);
    const int nWindow = View()->viewport()->height();

    struct Case {
        Qt::Key key;
        QPoint expected;
    };
    const Case cases[] = {
        {Qt::Key_PageDown, {0, nWindow}},
        {Qt::Key_PageDown, {0, 2 * nWindow}},
        {Qt::Key_Down, {0, 2 * nWindow + 12}},
        {Qt::Key_PageUp, {0, nWindow + 12}},
        {Qt::Key_Up, {0, nWindow}},
        {Qt::Key_Right, {12, nWindow}},
        {Qt::Key_Left, {0, nWindow}},
        {Qt::Key_Up, {0, nWindow - 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        Press(c.key);
        EXPECT_EQ(Scroll(), c.expected);
    }
}

TEST_F(WindowKeys, HomeAndEndGoSidewaysInADrawingThatOnlyScrollsSideways)
{
    // The one-key tree of the start is wider than this view, not taller.
    Window()->resize(100, 300);
    QApplication::processEvents();
    QScrollBar* h = View()->horizontalScrollBar();
    ASSERT_GT(h->maximum(), 0);
    ASSERT_EQ(View()->verticalScrollBar()->maximum(), 0);
    View()->setFocus();
    Press(Qt::Key_End);
    EXPECT_EQ(h->value(), h->maximum());
    Press(Qt::Key_Home);
    EXPECT_EQ(h->value(), 0);
}

TEST_F(WindowKeys, F10OpensTheMenuBarAndEscapeLeavesIt)
{
    View()->setFocus();
    Press(Qt::Key_F10);
    QMenu* pFile = Window()->menuBar()->actions().front()->menu();
    EXPECT_EQ(Window()->menuBar()->activeAction(), Window()->menuBar()->actions().front());
    EXPECT_EQ(QApplication::activePopupWidget(), pFile);
    // The arrows go on to the next menu, as on the menu bar Alt opens.
    QTest::keyClick(pFile, Qt::Key_Right);
    EXPECT_EQ(Window()->menuBar()->activeAction(), Window()->menuBar()->actions().at(1));
    QWidget* pPopup = QApplication::activePopupWidget();
    ASSERT_NE(pPopup, nullptr);
    QTest::keyClick(pPopup, Qt::Key_Escape);
    QTest::keyClick(Window()->menuBar(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(WindowKeys, AFloatingToolBarHasACaptionAndACloseButtonAndLeavesTheMainWindowActive)
{
    Window()->move(0, 0);
    Window()->resize(640, 400);
    QApplication::processEvents();
    ASSERT_FALSE(ToolBar()->isFloating());
    DragToolBarOut(Window()->mapToGlobal(QPoint(700, 500)));
    ASSERT_TRUE(ToolBar()->isFloating());
    ASSERT_TRUE(ToolBar()->isWindow());
    EXPECT_TRUE(ToolBar()->isVisible());
    EXPECT_TRUE(ToolBar()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_EQ(QApplication::activeWindow(), Window());
    EXPECT_TRUE(Window()->isActiveWindow());

    // The caption: room above the buttons, the title, and a close button at its right.
    auto* pClose = ToolBar()->findChild<QToolButton*>(QStringLiteral("floatingClose"));
    ASSERT_NE(pClose, nullptr);
    EXPECT_TRUE(pClose->isVisible());
    const int nCaption = ToolBar()->contentsMargins().top();
    EXPECT_GE(nCaption, 16);
    EXPECT_LE(pClose->geometry().bottom(), nCaption);
    EXPECT_GT(pClose->geometry().left(), ToolBar()->width() / 2);
    // A reader names it as its tooltip does.
    QAccessibleInterface* pCloseIface = QAccessible::queryAccessibleInterface(pClose);
    ASSERT_NE(pCloseIface, nullptr);
    EXPECT_EQ(pCloseIface->role(), QAccessible::Button);
    EXPECT_EQ(pCloseIface->text(QAccessible::Name).toStdString(), "닫기");
    EXPECT_FALSE(pCloseIface->state().invisible);
    for (QAction* pAction : ToolBar()->actions()) {
        if (QWidget* pButton = ToolBar()->widgetForAction(pAction); pButton && pButton->isVisible()) {
            EXPECT_GE(pButton->geometry().top(), nCaption);
        }
    }
    const QImage shot = ToolBar()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QColor caption = ToolBar()->palette().color(QPalette::Active, QPalette::Highlight);
    EXPECT_EQ(shot.pixelColor(5, 2), caption);
    QDir().mkpath(QStringLiteral(KORVALITH_BINARY_DIR "/screenshots"));
    shot.save(QStringLiteral(KORVALITH_BINARY_DIR "/screenshots/toolbar_floating.png"));
    // The title is the View menu item's text.
    EXPECT_EQ(ToolBar()->windowTitle().toStdString(), "도구 모음");

    // The caption moves the bar.
    const QPoint ptBefore = ToolBar()->pos();
    QWindow* pBarWindow = ToolBar()->windowHandle();
    ASSERT_NE(pBarWindow, nullptr);
    Drag(pBarWindow, QPoint(30, nCaption / 2), pBarWindow->mapToGlobal(QPoint(50, nCaption / 2 + 10)));
    EXPECT_EQ(ToolBar()->pos(), ptBefore + QPoint(20, 10));
    EXPECT_TRUE(ToolBar()->isFloating());

    // The close button hides the bar as the View menu does, and the menu shows it again, still floating.
    QTest::mouseClick(pClose, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(ToolBar()->isHidden());
    int nCheck = -1;
    Frame()->IsCommandEnabled(ID_VIEW_TOOLBAR, &nCheck);
    EXPECT_EQ(nCheck, 0);
    Frame()->SendMessage(WM_COMMAND, ID_VIEW_TOOLBAR, 0);
    QApplication::processEvents();
    EXPECT_TRUE(ToolBar()->isVisible());
    EXPECT_TRUE(ToolBar()->isFloating());
    EXPECT_EQ(ToolBar()->contentsMargins().top(), nCaption);
    EXPECT_EQ(QApplication::activeWindow(), Window());
}

TEST_F(WindowKeys, AFloatingToolBarDocksAgainByItsCaptionAndLosesIt)
{
    Window()->move(0, 0);
    Window()->resize(640, 400);
    QApplication::processEvents();
    const int nDockedTop = ToolBar()->contentsMargins().top();
    DragToolBarOut(Window()->mapToGlobal(QPoint(700, 500)));
    ASSERT_TRUE(ToolBar()->isFloating());
    // Its caption dragged back to the top of the frame, it docks there.
    QWindow* pBarWindow = ToolBar()->windowHandle();
    Drag(pBarWindow, QPoint(30, ToolBar()->contentsMargins().top() / 2),
         Window()->mapToGlobal(QPoint(60, Window()->menuBar()->height() + 8)));
    // The frame slides it into place.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !ToolBar()->isFloating(); }));
    EXPECT_EQ(Window()->toolBarArea(ToolBar()), Qt::TopToolBarArea);
    // DockControlBar brings a floating bar back too.
    DragToolBarOut(Window()->mapToGlobal(QPoint(700, 500)));
    ASSERT_TRUE(ToolBar()->isFloating());
    Frame()->DockControlBar(Frame()->GetControlBar(AFX_IDW_TOOLBAR), AFX_IDW_DOCKBAR_LEFT);
    QApplication::processEvents();
    EXPECT_FALSE(ToolBar()->isFloating());
    EXPECT_EQ(Window()->toolBarArea(ToolBar()), Qt::LeftToolBarArea);
    EXPECT_EQ(ToolBar()->contentsMargins().top(), nDockedTop);
    EXPECT_FALSE(ToolBar()->findChild<QToolButton*>(QStringLiteral("floatingClose"))->isVisible());
}

// A double click on a floating bar's caption docks it on the side it left.
TEST_F(WindowKeys, ADoubleClickOnAFloatingToolBarsCaptionDocksItWhereItWas)
{
    Window()->move(0, 0);
    Window()->resize(640, 400);
    QApplication::processEvents();
    for (UINT nDockBar : {AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_TOP}) {
        SCOPED_TRACE(nDockBar);
        const Qt::ToolBarArea area = nDockBar == AFX_IDW_DOCKBAR_LEFT ? Qt::LeftToolBarArea : Qt::TopToolBarArea;
        Frame()->DockControlBar(Frame()->GetControlBar(AFX_IDW_TOOLBAR), nDockBar);
        QApplication::processEvents();
        ASSERT_EQ(Window()->toolBarArea(ToolBar()), area);
        DragToolBarOut(Window()->mapToGlobal(QPoint(700, 500)));
        ASSERT_TRUE(ToolBar()->isFloating());
        const int nCaption = ToolBar()->contentsMargins().top();
        QWindow* pBarWindow = ToolBar()->windowHandle();
        ASSERT_NE(pBarWindow, nullptr);
        // A double click on a button is a click on it, and the bar stays afloat.
        QTest::mouseDClick(pBarWindow, Qt::LeftButton, {}, QPoint(ToolBar()->width() / 2, nCaption + 8));
        QApplication::processEvents();
        EXPECT_TRUE(ToolBar()->isFloating());
        QTest::mouseDClick(pBarWindow, Qt::LeftButton, {}, QPoint(30, nCaption / 2));
        EXPECT_TRUE(QTest::qWaitFor([this] { return !ToolBar()->isFloating(); }));
        EXPECT_EQ(Window()->toolBarArea(ToolBar()), area);
        EXPECT_TRUE(ToolBar()->isVisible());
        EXPECT_FALSE(ToolBar()->findChild<QToolButton*>(QStringLiteral("floatingClose"))->isVisible());
        EXPECT_EQ(QApplication::activeWindow(), Window());
    }
}

TEST_F(WindowKeys, ALongRecentFileShowsItsFirstFolderEllipsisAndName)
{
    const char16_t* const pszLong = u"/home/사용자/문서/나무들/아주 긴 이름을 가진 나무 파일 2026.kvl";
    theApp.AddToRecentFileList(pszLong);
    View()->setFocus();
    Press(Qt::Key_F10);
    QMenu* pFile = Window()->menuBar()->actions().front()->menu();
    ASSERT_EQ(QApplication::activePopupWidget(), pFile);
    QStringList texts;
    for (QAction* pAction : pFile->actions())
        texts << pAction->text();
    EXPECT_TRUE(texts.contains(QString::fromUtf16(u"&1 /home/.../아주 긴 이름을 가진 나무 파일 2026.kvl")))
        << texts.join(QLatin1Char('|')).toStdString();
    QTest::keyClick(pFile, Qt::Key_Escape);
    theApp.GetRecentFileList()->Remove(0);
}
