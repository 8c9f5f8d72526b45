// The real program started as a person starts it, on the offscreen
// platform: its one window, menus, keys, commands, bars and About box, and
// the ways start-up fails.
#include "app_fixture.h"
#include "diag.h"
#include "controlbar.h"
#include "frame.h"
#include "korvalith.h"
#include "korvalithdoc.h"
#include "korvalithview.h"
#include "msgbox.h"
#include "oleinit.h"
#include "paint_counter.h"
#include "resource.h"
#include "statusbar.h"
#include "wnd_p.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Follows the first child of each index node down to the leftmost leaf, then adds up m_nCount
// along the m_pNext chain. A tree without a root counts as 0. The casts are unchecked, so their
// template arguments must match those of the document's m_tree.
int CountKeys(CKorvalithDoc* pDoc)
{
    int n = 0;
    for (auto* pLeaf = pDoc->m_tree.GetRoot(); pLeaf;) {
        if (pLeaf->IsLeaf()) {
            for (auto* p = static_cast<CBPTreeLeaf<int, CString, 4>*>(pLeaf); p; p = p->m_pNext)
                n += p->m_nCount;
            break;
        }
        // An index node's own keys are not counted; only the leaves add to n.
        pLeaf = static_cast<CBPTreeIndex<int, CString, 4>*>(pLeaf)->m_pChild[0];
    }
    return n;
}

// Each test begins with a program already started and ends with ExitInstance. A failed ASSERT in
// SetUp makes GoogleTest skip the test body, so the tests can use the accessors below without
// checking the start again.
class AppWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Start(u"")); }
    void TearDown() override
    {
        theApp.ExitInstance();
        AfxSetMessageBoxHook({});
        // This switch holds for the whole process; left on, it would make the next Start fail.
        AfxSetOleInitFailsForTesting(false);
    }

    // Start-up as the platform runs it, without the message loop.
    BOOL Start(const char16_t* pszCmdLine, DWORD dwTicks = SeedForFirstKey(500))
    {
        // Copied into the fixture, so the text lives as long as the test and not just for this
        // call. The default seed makes the first random key 500, which the tests rely on.
        m_strCmdLine = pszCmdLine;
        return StartProgram(m_strCmdLine, dwTicks);
    }

    // An unchecked cast that gives null once the main window is gone. Doc() and ViewWidget() go
    // through this pointer, so they may be called only while m_pMainWnd is set.
    CFrameWnd* Frame() { return static_cast<CFrameWnd*>(theApp.m_pMainWnd); }
    // Crosses from the framework's window object to the Qt widget behind it, which is what QTest
    // and the Qt checks work on.
    QMainWindow* Window() { return static_cast<QMainWindow*>(AfxWidgetOf(theApp.m_pMainWnd)); }
    CKorvalithDoc* Doc() { return static_cast<CKorvalithDoc*>(Frame()->GetActiveDocument()); }
    QAbstractScrollArea* ViewWidget() { return static_cast<QAbstractScrollArea*>(AfxWidgetOf(Frame()->GetActiveView())); }

    // The index is the place on the menu bar: 0 File, 1 Edit, 2 View, 3 Help. It must be in range,
    // as at() does not allow for a missing entry.
    QMenu* Menu(int nIndex) { return Window()->menuBar()->actions().at(nIndex)->menu(); }
    // Finds an item by the command number in its afxCommand property, not by its text. Only items
    // directly in the top menus are searched, the first match wins, and null means that none has
    // the number.
    QAction* Item(UINT nID)
    {
        for (QAction* pTop : Window()->menuBar()->actions())
            for (QAction* pAction : pTop->menu()->actions())
                if (pAction->property("afxCommand").toUInt() == nID)
                    return pAction;
        return nullptr;
    }
    // Opens a menu the way a click does, so that its items are brought up to date.
    void Open(QMenu* pMenu) { emit pMenu->aboutToShow(); }

    CString m_strCmdLine;
};

TEST_F(AppWindow, PlainStartShowsOneTitledWindowWithOneKey)
{
    // Hidden top-level widgets may exist; only visible ones count towards the single window.
    int nVisible = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        nVisible += w->isVisible() ? 1 : 0;
    EXPECT_EQ(nVisible, 1);
    ASSERT_NE(Window(), nullptr);
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_EQ(Window()->windowTitle(), QString::fromUtf16(u"제목 없음 - Korvalith"));
    EXPECT_FALSE(Window()->windowIcon().isNull());
    EXPECT_EQ(CountKeys(Doc()), 1);
    // Holds only because of the seed given to Start. With one key in the tree, the root is also
    // the leaf that holds it.
    EXPECT_EQ(Doc()->m_tree.GetRoot()->m_Keys[0], 500);
    EXPECT_NE(Window()->centralWidget(), nullptr);
    EXPECT_EQ(Window()->centralWidget(), ViewWidget());
}

TEST_F(AppWindow, MenusHaveTheirKoreanTextsIdsAndStates)
{
    QStringList tops;
    for (QAction* pTop : Window()->menuBar()->actions())
        tops << pTop->text();
    EXPECT_EQ(tops, (QStringList{QString::fromUtf16(u"파일(&F)"), QString::fromUtf16(u"편집(&E)"),
                                 QString::fromUtf16(u"보기(&V)"), QString::fromUtf16(u"도움말(&H)")}));

    struct Expect {
        UINT nID;
        const char16_t* pszTextStart;
        bool bEnabled;
    };
    const Expect table[] = {
        {ID_FILE_NEW, u"새로 만들기(&N)", true},
        {ID_FILE_OPEN, u"열기(&O)...", true},
        {ID_FILE_PRINT_SETUP, u"인쇄 설정(&R)...", true},
        {ID_FILE_PRINT, u"인쇄(&P)...", true},
        {ID_FILE_PRINT_PREVIEW, u"인쇄 미리 보기(&V)", true},
        {ID_APP_EXIT, u"끝내기(&X)", true},
        {ID_EDIT_UNDO, u"실행 취소(&U)", false},
        {ID_EDIT_CUT, u"잘라내기(&T)", false},
        {ID_EDIT_COPY, u"복사(&C)", false},
        {ID_EDIT_PASTE, u"붙여넣기(&P)", false},
        {ID_EDIT_INSERT_RANDOM, u"난수삽입(&I)", true},
        {ID_VIEW_TOOLBAR, u"도구 모음(&T)", true},
        {ID_VIEW_STATUS_BAR, u"상태 표시줄(&S)", true},
        {ID_APP_ABOUT, u"Korvalith 정보(&A)...", true},
    };
    // All four menus are opened before the table is read, because the enabled states and check
    // marks are brought up to date at that moment.
    for (int i = 0; i < 4; ++i)
        Open(Menu(i));
    for (const Expect& e : table) {
        SCOPED_TRACE(e.nID);
        QAction* pAction = Item(e.nID);
        ASSERT_NE(pAction, nullptr);
        // Only the start is compared, so whatever follows it, such as a shortcut after a tab, does
        // not matter here.
        EXPECT_TRUE(pAction->text().startsWith(QString::fromUtf16(e.pszTextStart))) << pAction->text().toStdString();
        EXPECT_EQ(pAction->isEnabled(), e.bEnabled);
    }
    EXPECT_TRUE(Item(ID_VIEW_TOOLBAR)->isChecked());
    EXPECT_TRUE(Item(ID_VIEW_STATUS_BAR)->isChecked());
}

TEST_F(AppWindow, CtrlIAddsAKeyAndRepaints)
{
    PaintCounter counter;
    // The filter sits on the viewport because a QAbstractScrollArea gets its paint events there,
    // not on the outer widget.
    ViewWidget()->viewport()->installEventFilter(&counter);
    QCoreApplication::processEvents();
    QTest::keyClick(Window(), Qt::Key_I, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(CountKeys(Doc()), 2);
    EXPECT_GT(counter.m_nPaints, 0);
    // With the two keys already present this makes at most 32. A draw that repeats a key adds
    // nothing, so the loop is followed by a check of the scroll bars and not of an exact count.
    for (int i = 0; i < 30; ++i)
        QTest::keyClick(Window(), Qt::Key_I, Qt::ControlModifier);
    ViewWidget()->viewport()->repaint();
    QCoreApplication::processEvents();
    // The tree is taller than the window now.
    EXPECT_TRUE(ViewWidget()->verticalScrollBar()->isVisible());
    EXPECT_FALSE(ViewWidget()->horizontalScrollBar()->isVisible());
    // For a person to look at.
    Window()->grab().save(QStringLiteral(KORVALITH_BINARY_DIR "/app_window_grown.png"));
}

TEST_F(AppWindow, CtrlIRepaintsEvenWhenTheKeyWasThere)
{
    // The next draw is the key already in the tree (500).
    std::srand(SeedForFirstKey(500));
    PaintCounter counter;
    ViewWidget()->viewport()->installEventFilter(&counter);
    QCoreApplication::processEvents();
    // Paints still pending from the start were handled by the processEvents above. Zeroing the
    // counter after it leaves only those caused by the key.
    counter.m_nPaints = 0;
    QTest::keyClick(Window(), Qt::Key_I, Qt::ControlModifier);
    QCoreApplication::processEvents();
    // The duplicate is not added, yet the view must still be painted; that is why the count stays
    // 1 while the paint counter rises.
    EXPECT_EQ(CountKeys(Doc()), 1);
    EXPECT_GT(counter.m_nPaints, 0);
}

TEST_F(AppWindow, DisabledCommandsAndTheirKeysDoNothing)
{
    for (UINT nID : {ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_NEXT_PANE, ID_PREV_PANE})
        EXPECT_FALSE(Frame()->IsCommandEnabled(nID)) << nID;
    const QString before = Window()->windowTitle();
    // Undo, cut, copy and paste each have two keys here, the Ctrl+letter and the older form:
    // Alt+Backspace, Shift+Delete, Ctrl+Insert and Shift+Insert. F6 and Shift+F6 belong to the
    // pane commands.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    } keys[] = {{Qt::Key_Z, Qt::ControlModifier}, {Qt::Key_X, Qt::ControlModifier},
                {Qt::Key_C, Qt::ControlModifier}, {Qt::Key_V, Qt::ControlModifier},
                {Qt::Key_Backspace, Qt::AltModifier}, {Qt::Key_Delete, Qt::ShiftModifier},
                {Qt::Key_Insert, Qt::ControlModifier}, {Qt::Key_Insert, Qt::ShiftModifier},
                {Qt::Key_F6, Qt::NoModifier}, {Qt::Key_F6, Qt::ShiftModifier}};
    for (const auto& k : keys)
        QTest::keyClick(Window(), k.key, k.mods);
    QCoreApplication::processEvents();
    EXPECT_EQ(CountKeys(Doc()), 1);
    EXPECT_EQ(Window()->windowTitle(), before);
    EXPECT_TRUE(Window()->isVisible());
}

TEST_F(AppWindow, ViewCommandsToggleTheBarsWithCheckMarks)
{
    for (UINT nID : {static_cast<UINT>(ID_VIEW_TOOLBAR), static_cast<UINT>(ID_VIEW_STATUS_BAR)}) {
        SCOPED_TRACE(nID);
        // The command's number is also the id of the bar it toggles, so one value finds both the
        // bar and the menu item.
        QWidget* pBar = AfxWidgetOf(Frame()->GetControlBar(nID));
        ASSERT_NE(pBar, nullptr);
        // Starts at -1, so a check state that was never filled in cannot pass for off (0) or on
        // (1).
        int nCheck = -1;
        EXPECT_TRUE(Frame()->IsCommandEnabled(nID, &nCheck));
        EXPECT_EQ(nCheck, 1);
        // Triggering changes the bar at once, but the item's check mark is read only after the
        // menu has been opened again. isHidden asks about the bar itself, whether or not its
        // parent is shown.
        Item(nID)->trigger();
        EXPECT_TRUE(pBar->isHidden());
        Open(Menu(2));
        EXPECT_FALSE(Item(nID)->isChecked());
        Item(nID)->trigger();
        EXPECT_FALSE(pBar->isHidden());
        Open(Menu(2));
        EXPECT_TRUE(Item(nID)->isChecked());
    }
}

TEST_F(AppWindow, AboutBoxFromTheMenuAndTheToolbarClosesByOkAndByEscape)
{
    const std::function<void(QDialog*)> closers[] = {
        [](QDialog* pDlg) {
            for (QPushButton* pButton : pDlg->findChildren<QPushButton*>())
                if (pButton->text() == QString::fromUtf16(u"확인"))
                    pButton->click();
        },
        [](QDialog* pDlg) { QTest::keyClick(pDlg, Qt::Key_Escape); },
    };
    // From the Help menu, then from the toolbar's last button.
    QAbstractButton* pAboutButton = nullptr;
    // Matched by the command number in the property, since a toolbar also holds buttons that are
    // not commands, such as its extension button.
    for (QToolButton* pButton : Window()->findChild<QToolBar*>()->findChildren<QToolButton*>())
        if (pButton->property("afxCommandID").toUInt() == ID_APP_ABOUT)
            pAboutButton = pButton;
    ASSERT_NE(pAboutButton, nullptr);
    int nRun = 0;
    // With nRun counted up after each test of it, runs 0 and 1 use the menu and runs 2 and 3 the
    // toolbar button, each pair closing first by the OK button and then by Escape.
    for (const auto& pfnClose : {closers[0], closers[1], closers[0], closers[1]}) {
        QString title;
        // Queued before the box is opened, because trigger() and click() do not return until it
        // closes. The timer fires inside the dialog's own event loop, while title, captured by
        // reference, is still alive.
        QTimer::singleShot(0, [pfnClose, &title] {
            auto* pDlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(pDlg, nullptr);
            title = pDlg->windowTitle();
            pfnClose(pDlg);
        });
        if (nRun++ < 2)
            Item(ID_APP_ABOUT)->trigger();
        else
            pAboutButton->click();
        EXPECT_EQ(title, QString::fromUtf16(u"Korvalith 정보"));
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(CountKeys(Doc()), 1);
        EXPECT_TRUE(Window()->isVisible());
    }
}

// Image-format plugins of Qt's mapped into this process (each test runs in a
// process of its own).
int ImagePluginsLoaded()
{
    // The kernel lists every mapping of this process here with its file path. If the list cannot
    // be read, -1 is returned, which fails the comparison with 0 instead of passing for "none
    // loaded".
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    // A library is usually mapped in several pieces, each with its own line, so this is not a
    // number of plugins. Only zero or not zero has a meaning.
    return static_cast<int>(maps.readAll().count("/imageformats/"));
}

// The toolbar's strip and the window's and the About box's icons are read by
// the platform itself: Qt's image readers load every image-format plugin
// before they read anything, a few milliseconds of every start-up. The bars'
// extension buttons get the style's images when one first shows.
TEST_F(AppWindow, StartsAndShowsItsPicturesWithoutLoadingImagePlugins)
{
    Window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window()));
    EXPECT_FALSE(Window()->grab().toImage().isNull());
    EXPECT_FALSE(Window()->windowIcon().pixmap(32).isNull()); // as a window system asks for it
    // Queued first, as the About box blocks the trigger below. Grabbing makes the dialog draw its
    // icon, and reject() lets the trigger return.
    QTimer::singleShot(0, [] {
        if (auto* pDlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            pDlg->grab();
            pDlg->reject();
        }
    });
    Item(ID_APP_ABOUT)->trigger();
    // Must stay after the pictures above and before the part below, where a second style is
    // created and asked for an image, which is no part of the program's start.
    EXPECT_EQ(ImagePluginsLoaded(), 0);

    // Too narrow for the toolbar: its extension button shows, with the image
    // the style would have given it at once.
    auto* pBar = Window()->findChild<QToolBar*>();
    ASSERT_NE(pBar, nullptr);
    // The events have to run after the resize, so that the toolbar is laid out anew and its
    // extension button appears.
    Window()->resize(90, Window()->height());
    QApplication::processEvents();
    // This is the object name Qt itself gives to the extension button of a toolbar.
    auto* pExtension = pBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_NE(pExtension, nullptr);
    EXPECT_TRUE(pExtension->isVisible());
    // A separate Fusion style, owned by this pointer, supplies the reference image. Both icons are
    // rendered at the toolbar's icon size, so that the images can be compared pixel by pixel.
    std::unique_ptr<QStyle> pToolkitStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QSize size = pBar->iconSize();
    EXPECT_EQ(pExtension->icon().pixmap(size).toImage(),
              pToolkitStyle->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(size).toImage());
    EXPECT_FALSE(pExtension->grab().toImage().isNull());
}

TEST_F(AppWindow, NewReusesTheDocumentAndKeepsTheTree)
{
    CKorvalithDoc* pDoc = Doc();
    QTest::keyClick(Window(), Qt::Key_I, Qt::ControlModifier);
    // Counted and not written as a number, so the test does not depend on which key was drawn.
    const int nKeys = CountKeys(pDoc);
    QTest::keyClick(Window(), Qt::Key_N, Qt::ControlModifier);
    // Checks that New kept the same document object; pDoc is valid in the next line only because
    // of that.
    EXPECT_EQ(Doc(), pDoc);
    EXPECT_EQ(CountKeys(pDoc), nKeys);
    EXPECT_EQ(Window()->windowTitle(), QString::fromUtf16(u"제목 없음 - Korvalith"));
}

TEST_F(AppWindow, ClosingTheWindowEndsTheProgramsWindows)
{
    Window()->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    // With m_pMainWnd null, the fixture's accessors can no longer be used, so the widgets are
    // taken from the application.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible());
}

TEST_F(AppWindow, BarsAreDockedAndTheMessagePaneIsIdle)
{
    auto* pToolBar = Window()->findChild<QToolBar*>();
    ASSERT_NE(pToolBar, nullptr);
    EXPECT_EQ(Window()->toolBarArea(pToolBar), Qt::TopToolBarArea);
    // Where the bar is now and where it may go are separate: it starts at the top but can be
    // docked on all four sides.
    EXPECT_EQ(pToolBar->allowedAreas(), Qt::AllToolBarAreas);
    auto* pStatusBar = static_cast<CStatusBar*>(Frame()->GetControlBar(AFX_IDW_STATUS_BAR));
    ASSERT_NE(pStatusBar, nullptr);
    // QMainWindow::statusBar() creates an empty bar when none is set, so a pointer that is not
    // null would prove nothing. It has to be the very widget of the frame's status bar.
    EXPECT_EQ(AfxWidgetOf(pStatusBar), static_cast<QWidget*>(Window()->statusBar()));
    EXPECT_EQ(pStatusBar->GetPaneText(0), u"준비");
}

TEST_F(AppWindow, PreviewHookSwapsTheViewAreaAndHidesTheBars)
{
    CWnd preview;
    const RECT rect = {0, 0, 0, 0};
    ASSERT_TRUE(preview.Create(nullptr, nullptr, WS_CHILD, rect, Frame(), 1));
    // Taken before the swap, to prove later that the same view widget comes back and not a new
    // one.
    QWidget* pView = ViewWidget();
    ASSERT_TRUE(Frame()->SetPreviewClient(&preview));
    EXPECT_EQ(Window()->centralWidget(), AfxWidgetOf(&preview));
    EXPECT_TRUE(AfxWidgetOf(Frame()->GetControlBar(AFX_IDW_TOOLBAR))->isHidden());
    EXPECT_TRUE(AfxWidgetOf(Frame()->GetControlBar(AFX_IDW_STATUS_BAR))->isHidden());
    ASSERT_TRUE(Frame()->SetPreviewClient(nullptr));
    EXPECT_EQ(Window()->centralWidget(), pView);
    EXPECT_FALSE(AfxWidgetOf(Frame()->GetControlBar(AFX_IDW_TOOLBAR))->isHidden());
    EXPECT_FALSE(AfxWidgetOf(Frame()->GetControlBar(AFX_IDW_STATUS_BAR))->isHidden());
    // QMainWindow deletes a central widget that is simply replaced, so the preview's widget must
    // be taken out first to survive. It is destroyed only after the frame has let go of it.
    EXPECT_NE(AfxWidgetOf(&preview), nullptr);
    preview.DestroyWindow();
}

// The empty SetUp leaves the start to each test, which first arranges its failure or command line.
// TearDown is inherited, so ExitInstance runs even after a start that failed.
class AppStartFailure : public AppWindow {
protected:
    void SetUp() override {}
};

TEST_F(AppStartFailure, OleFailureShowsString100OnceAndNoWindow)
{
    std::vector<AfxMessageBoxRecord> boxes;
    AfxSetMessageBoxHook([&boxes](const AfxMessageBoxRecord& r) {
        boxes.push_back(r);
        return IDOK;
    });
    AfxSetOleInitFailsForTesting(true);
    EXPECT_FALSE(Start(u""));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].strText, u"OLE를 초기화할 수 없습니다. OLE 라이브러리 버전이 올바른지 확인하십시오.");
    EXPECT_EQ(boxes[0].nType, static_cast<UINT>(MB_OK));
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    // Start-up stopped before a document template was added; the "-dde" start below gets as far as
    // one.
    EXPECT_EQ(theApp.GetDocTemplateCount(), 0);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible());
}

TEST_F(AppStartFailure, AFailingToolbarOrStatusBarFailsTheFrameAndStartUp)
{
    struct Case {
        AfxBarFailure eFailure;
        const char* pszTrace;
    };
    // Creating a bar and filling it are separate failures, but both give the same trace for that
    // bar, so two rows share each text.
    const Case cases[] = {
        {AfxBarFailure::ToolBarCreate, "도구 모음을 만들지 못했습니다.\n"},
        {AfxBarFailure::ToolBarLoad, "도구 모음을 만들지 못했습니다.\n"},
        {AfxBarFailure::StatusBarCreate, "상태 표시줄을 만들지 못했습니다.\n"},
        {AfxBarFailure::StatusBarIndicators, "상태 표시줄을 만들지 못했습니다.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszTrace);
        std::vector<std::string> traces;
        const AfxTraceSink old = AfxSetTraceSink([&traces](const AfxTraceRecord& r) { traces.push_back(r.message); });
        AfxSetBarFailureForTesting(c.eFailure);
        EXPECT_FALSE(Start(u""));
        // The failure switch and the trace sink are put back within the pass. The sink's lambda
        // refers to traces, which ends with it.
        AfxSetBarFailureForTesting(AfxBarFailure::None);
        AfxSetTraceSink(old);
        EXPECT_EQ(theApp.m_pMainWnd, nullptr);
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible());
#ifdef _DEBUG
        // The sink sees other traces as well, so only those equal to the whole text, line end
        // included, are counted. One failure must give exactly one.
        EXPECT_EQ(std::count(traces.begin(), traces.end(), std::string(c.pszTrace)), 1);
#endif
        // TearDown calls this once for the whole test, while the loop starts the program four
        // times, so each start is ended here before the next.
        theApp.ExitInstance();
    }
}

TEST_F(AppStartFailure, DispatchWithoutAWindowStartsWithoutTouchingOne)
{
    // This start succeeds although it has no main window, so Frame(), Window() and the other
    // accessors must not be used here.
    EXPECT_TRUE(Start(u"-dde"));
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    EXPECT_EQ(theApp.GetDocTemplateCount(), 1);
}

TEST_F(AppStartFailure, AFileThatCannotBeOpenedEndsStartUp)
{
    std::vector<AfxMessageBoxRecord> boxes;
    AfxSetMessageBoxHook([&boxes](const AfxMessageBoxRecord& r) {
        boxes.push_back(r);
        return IDOK;
    });
    // The inner quotes belong to the command line: they keep a name with spaces together as one
    // argument.
    EXPECT_FALSE(Start(u"\"no such file.kvl\""));
    AfxSetMessageBoxHook(nullptr);
    // The open said why, once, naming the file.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].strText.ToUtf8().find("no such file.kvl"), std::string::npos);
}

} // namespace

TEST_F(AppWindow, ExitFromTheOpenFileMenuEndsTheRunningProgram)
{
    // As a person does it, with the program's event loop running: open File,
    // then press the item's mnemonic. The command runs while the menu is
    // still handling that key, and the loop ends as the window goes.
    QMenu* pFile = Menu(0);
    // Fires once exec() is running. The second timer gives the popup 50 ms to appear before the
    // key is sent. Both have the menu as context object, so they are dropped if it is destroyed
    // first.
    QTimer::singleShot(0, pFile, [this, pFile] {
        pFile->popup(Window()->mapToGlobal(QPoint(0, 0)));
        QTimer::singleShot(50, pFile, [pFile] { QTest::keyClick(pFile, Qt::Key_X); });
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(3); });
    // If the exit command never ends the loop, after ten seconds exec() returns 3, and the
    // comparison with 0 fails instead of the test hanging.
    watchdog.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible());
}

TEST_F(AppWindow, HighlightedMenuItemsShowTheirPromptsDisabledOrNot)
{
    auto* pStatusBar = static_cast<CStatusBar*>(Frame()->GetControlBar(AFX_IDW_STATUS_BAR));
    ASSERT_NE(pStatusBar, nullptr);
    QMenu* pEdit = Menu(1);
    Open(pEdit);
    pEdit->popup(Window()->mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pEdit));
    struct Case {
        UINT nID;
        const char16_t* pszPrompt;
    };
    // The rows are highlighted one after another in the same open menu, so a pane that did not
    // change would still show the text of the row before.
    const Case cases[] = {
        {ID_EDIT_UNDO, u"마지막 작업 실행을 취소합니다."},              // disabled
        {ID_EDIT_PASTE, u"클립보드 내용을 삽입합니다."},                // disabled
        {ID_EDIT_INSERT_RANDOM, u""},                                  // enabled, no string
    };
    for (const Case& c : cases) {
        QAction* pAction = Item(c.nID);
        ASSERT_NE(pAction, nullptr);
        pEdit->setActiveAction(pAction);
        EXPECT_EQ(pStatusBar->GetPaneText(0).ToUtf8(), CString(c.pszPrompt).ToUtf8()) << c.nID;
    }
    // Closing the menu ends the highlight, and once the events have run the pane must be back at
    // its idle text.
    pEdit->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(pStatusBar->GetPaneText(0), u"준비");
}
