// The view's context menu and what it reaches, used in the real window as a
// person uses it on the offscreen platform: the menu by the right button,
// the Menu key and Shift+F10; the insert dialog with a fault and with keys;
// a long insert with its progress and cancel button; find; the step window;
// zoom; and what a reader is told. With nothing highlighted, the window
// paints as it always has.
//
// KORVALITH_SCREENSHOTS=folder keeps a picture of each screen there.
#include "alloc_counter.h"
#include "app_fixture.h"
#include "dc.h"
#include "frame.h"
#include "korvalith.h"
#include "korvalithdoc.h"
#include "korvalithview.h"
#include "msgbox.h"
#include "qtstring_p.h"
#include "resource.h"
#include "toolkitrenderfile.h"
#include "tree_colours.h"
#include "treedialogs.h"
#include "wnd_p.h"
#include "wndaccessible_p.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {


std::vector<std::pair<QAccessible::Event, QString>> g_told;

class TreeEdits : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartProgram(m_strCmdLine, SeedForFirstKey(500)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window()));
        Window()->activateWindow();
        QApplication::processEvents();
        AfxSetMessageBoxHook([this](const AfxMessageBoxRecord& r) {
            m_boxes.push_back(r.strText);
            return IDOK;
        });
    }
    void TearDown() override
    {
        AfxSetAccessibleEventHookForTesting({});
        AfxSetMessageBoxHook({});
        g_told.clear();
        theApp.ExitInstance();
    }

    CFrameWnd* Frame() { return static_cast<CFrameWnd*>(theApp.m_pMainWnd); }
    QMainWindow* Window() { return static_cast<QMainWindow*>(AfxWidgetOf(theApp.m_pMainWnd)); }
    CKorvalithDoc* Doc() { return static_cast<CKorvalithDoc*>(Frame()->GetActiveDocument()); }
    CKorvalithView* View() { return static_cast<CKorvalithView*>(Frame()->GetActiveView()); }
    QAbstractScrollArea* ViewWidget() { return static_cast<QAbstractScrollArea*>(AfxWidgetOf(View())); }
    QString Status() { return Window()->findChild<QStatusBar*>()->findChildren<QLabel*>().value(0)->text(); }

    // What the window shows of the tree, painted now.
    QImage Painted()
    {
        QApplication::processEvents();
        return ViewWidget()->viewport()->grab().toImage();
    }
    // Keeps a picture of the screen (the window with its pop-ups and dialogs).
    void Keep(const char* pszName, QWidget* pWidget = nullptr)
    {
        const QString strFolder = qEnvironmentVariable("KORVALITH_SCREENSHOTS");
        if (strFolder.isEmpty())
            return;
        QDir().mkpath(strFolder);
        QWidget* w = pWidget ? pWidget : Window();
        w->grab().save(strFolder + u'/' + QString::fromUtf8(pszName) + QStringLiteral(".png"));
    }

    // Runs pfnWhileOpen on the pop-up menu once it shows, while the event
    // that opened it runs.
    void WithMenu(std::function<void()> pfnOpen, std::function<void(QMenu*)> pfnWhileOpen)
    {
        bool bSeen = false;
        QTimer::singleShot(0, [&] {
            auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(pMenu, nullptr);
            bSeen = true;
            pfnWhileOpen(pMenu);
            if (QApplication::activePopupWidget())
                QApplication::activePopupWidget()->close();
        });
        pfnOpen();
        EXPECT_TRUE(bSeen);
    }
    // Runs pfnWhileOpen on the next modal dialog once it shows (the menu
    // that leads to it closes first); gives up after a few seconds.
    static void WhenDialogShows(std::function<void(QDialog*)> pfnWhileOpen, int nTries = 500)
    {
        QTimer::singleShot(10, [pfnWhileOpen, nTries] {
            auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!pDialog || !pDialog->isVisible() || QApplication::activePopupWidget()) {
                if (nTries > 0)
                    WhenDialogShows(pfnWhileOpen, nTries - 1);
                else
                    ADD_FAILURE() << "no dialog showed";
                return;
            }
            pfnWhileOpen(pDialog);
        });
    }
    // Once a batch's progress has moved, pfnSeen looks at it and its cancel
    // button is pressed (the batch stops at its next slice).
    static void CancelWhenProgressShows(std::function<void(QDialog*, QProgressBar*)> pfnSeen)
    {
        QTimer::singleShot(1, [pfnSeen] {
            auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QProgressBar* pBar = pDialog ? pDialog->findChild<QProgressBar*>() : nullptr;
            if (!pBar || pBar->value() == 0) {
                CancelWhenProgressShows(pfnSeen);
                return;
            }
            pfnSeen(pDialog, pBar);
            pDialog->findChild<QPushButton*>()->click();
        });
    }
    void RightClick(QPoint pt)
    {
        QContextMenuEvent e(QContextMenuEvent::Mouse, pt, ViewWidget()->viewport()->mapToGlobal(pt));
        QApplication::sendEvent(ViewWidget()->viewport(), &e);
    }
    void MenuKey()
    {
        QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(), ViewWidget()->viewport()->mapToGlobal(QPoint()));
        QApplication::sendEvent(ViewWidget()->viewport(), &e);
    }
    // Chooses an item of the view's menu by its mnemonic, opened with Shift+F10.
    void Choose(Qt::Key mnemonic)
    {
        ViewWidget()->setFocus();
        WithMenu([this] { QTest::keyClick(ViewWidget(), Qt::Key_F10, Qt::ShiftModifier); },
                 [mnemonic](QMenu* pMenu) { QTest::keyClick(pMenu, mnemonic); });
        QApplication::processEvents();
    }
    // The insert dialog, given keys and a value, ended with Enter.
    void InsertThroughDialog(const QString& strKeys, const QString& strValue = QString(), const char* pszKeep = nullptr)
    {
        WhenDialogShows([this, strKeys, strValue, pszKeep](QDialog* pDialog) {
            auto* pKeys = pDialog->findChildren<QLineEdit*>().value(0);
            ASSERT_NE(pKeys, nullptr);
            pKeys->setText(strKeys);
            if (!strValue.isEmpty())
                pDialog->findChild<QComboBox*>()->setEditText(strValue);
            if (pszKeep)
                Keep(pszKeep, pDialog);
            QTest::keyClick(pKeys, Qt::Key_Return);
            if (pDialog->isVisible()) // refused: the message was told, the dialog stays
                QTest::keyClick(pKeys, Qt::Key_Escape);
        });
        Choose(Qt::Key_K);
    }
    // The delete dialog, given keys, ended with Enter (Escape after a refusal).
    void DeleteThroughDialog(const QString& strKeys, const char* pszKeep = nullptr)
    {
        WhenDialogShows([this, strKeys, pszKeep](QDialog* pDialog) {
            auto* pKeys = pDialog->findChild<QLineEdit*>();
            ASSERT_NE(pKeys, nullptr);
            pKeys->setText(strKeys);
            if (pszKeep)
                Keep(pszKeep, pDialog);
            QTest::keyClick(pKeys, Qt::Key_Return);
            if (pDialog->isVisible())
                QTest::keyClick(pKeys, Qt::Key_Escape);
        });
        Choose(Qt::Key_D);
    }
    void FindThroughDialog(const QString& strKey)
    {
        WhenDialogShows([strKey](QDialog* pDialog) {
            auto* pKey = pDialog->findChild<QLineEdit*>();
            ASSERT_NE(pKey, nullptr);
            pKey->setText(strKey);
            QTest::keyClick(pKey, Qt::Key_Return);
            if (pDialog->isVisible())
                QTest::keyClick(pKey, Qt::Key_Escape);
        });
        Choose(Qt::Key_F);
    }
    // The highlight cleared through the menu, the drawing's top painted.
    QImage PaintedPlain()
    {
        Choose(Qt::Key_C);
        ViewWidget()->verticalScrollBar()->setValue(0);
        return Painted();
    }
    // The step window opened through the menu; null when it did not open.
    QDialog* OpenSteps()
    {
        Choose(Qt::Key_S);
        CStepsDlg* pSteps = View()->GetStepsWindow();
        return pSteps ? qobject_cast<QDialog*>(AfxWidgetOf(pSteps)) : nullptr;
    }
    // The reader's part for a node of the shown tree.
    QAccessibleInterface* PartOf(const void* pNode)
    {
        const std::vector<CPlacedNode> nodes = PlaceNodes(*View()->GetShownTree());
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].pNode == pNode)
                return QAccessible::queryAccessibleInterface(ViewWidget())->child(static_cast<int>(i));
        return nullptr;
    }

    CString m_strCmdLine;
    std::vector<CString> m_boxes;
};

} // namespace

TEST_F(TreeEdits, TheContextMenuOpensByButtonMenuKeyAndShiftF10WithItsItemsAndStates)
{
    const QStringList expected = {AfxToQString(u"키 삽입(&K)..."), AfxToQString(u"키 삭제(&D)..."), AfxToQString(u"키 찾기(&F)..."), AfxToQString(u"삽입·삭제 단계(&S)..."),
                                  AfxToQString(u"확대(&+)"), AfxToQString(u"축소(&-)"), AfxToQString(u"원래 크기(&0)"), AfxToQString(u"트리 모양으로 보기(&T)"),
                                  AfxToQString(u"강조 지우기(&C)")};
    const std::vector<std::function<void()>> ways = {[this] { RightClick(QPoint(30, 30)); }, [this] { MenuKey(); },
                                                     [this] {
                                                         ViewWidget()->setFocus();
                                                         QTest::keyClick(ViewWidget(), Qt::Key_F10, Qt::ShiftModifier);
                                                     }};
    int nWay = 0;
    for (const auto& open : ways) {
        SCOPED_TRACE(nWay);
        QStringList texts;
        QStringList names;
        QList<bool> enabled;
        QString strPrompt;
        WithMenu(open, [&](QMenu* pMenu) {
            for (QAction* pAction : pMenu->actions()) {
                if (pAction->isSeparator())
                    continue;
                texts << pAction->text();
                names << QAccessible::queryAccessibleInterface(pAction)->text(QAccessible::Name);
                enabled << pAction->isEnabled();
            }
            pMenu->setActiveAction(pMenu->actions().at(0));
            strPrompt = Status();
            if (nWay == 0) {
                Keep("context-menu", pMenu);
                Keep("context-menu-status", Window());
            }
        });
        EXPECT_EQ(texts, expected);
        EXPECT_EQ(names.value(0), AfxToQString(u"키 삽입(K)..."));
        // Nothing highlighted, at 100 %: nothing to clear and no size to go back to.
        EXPECT_EQ(enabled, (QList<bool>{true, true, true, true, true, true, false, true, false}));
        EXPECT_EQ(strPrompt, AfxToQString(u"고른 키를 트리에 넣습니다."));
        ++nWay;
    }
    QApplication::processEvents();
    EXPECT_EQ(Status(), AfxToQString(u"준비"));
}

TEST_F(TreeEdits, ABadTokenIsToldOnceAndNothingIsInserted)
{
    struct Case {
        const char16_t* pszKeys;
        const char16_t* pszNamed; // what the one message names
    };
    const Case cases[] = {
        {u"5 x 7", u"\"x\""},
        {u"1-5, 2147483648", u"\"2147483648\""},
        {u"9-3", u"\"9-3\""},
        {u"   ", u"키가 없습니다"},
    };
    bool bFirst = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.pszKeys).toStdString());
        m_boxes.clear();
        const long long nSteps = Doc()->m_history.GetCount();
        InsertThroughDialog(QString::fromUtf16(c.pszKeys), QString(), bFirst ? "insert-dialog" : nullptr);
        bFirst = false;
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_TRUE(QString::fromUtf16(m_boxes[0].GetString()).contains(QString::fromUtf16(c.pszNamed)))
            << QString::fromUtf16(m_boxes[0].GetString()).toStdString();
        EXPECT_EQ(Doc()->m_history.GetCount(), nSteps);
        EXPECT_EQ(CountTreeKeys(Doc()->m_tree), 1);
    }
}

TEST_F(TreeEdits, InsertedKeysAreCountedTheLastNewOneShownAndTheDocumentStaysUnmodified)
{
    AfxSetAccessibleEventHookForTesting([](QAccessibleEvent* e) {
        QAccessibleInterface* pIface = e->accessibleInterface();
        g_told.emplace_back(e->type(), pIface ? pIface->text(QAccessible::Description) : QString());
    });
    InsertThroughDialog(QStringLiteral("5, 15, 25, 500, -40--38"), QStringLiteral("Volvo 240"));
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(CountTreeKeys(Doc()->m_tree), 7);
    EXPECT_EQ(Status(), AfxToQString(u"새 키 6개를 넣었습니다. 이미 있던 키 1개."));
    EXPECT_FALSE(Doc()->IsModified());
    // The last new key, -38, is the highlighted entry, and its leaf shows.
    const CTreeHighlight& highlight = View()->GetHighlight();
    ASSERT_NE(highlight.pEntryLeaf, nullptr);
    const auto* pLeaf = static_cast<const CBPTreeNode<int, CString, 4>*>(highlight.pEntryLeaf);
    EXPECT_TRUE(highlight.bEntryFound);
    EXPECT_EQ(pLeaf->m_Keys[highlight.nEntrySlot], -38);
    QAccessibleInterface* pPart = PartOf(pLeaf);
    ASSERT_NE(pPart, nullptr);
    EXPECT_TRUE(pPart->text(QAccessible::Description).contains(AfxToQString(u"강조된 항목: 키 -38")))
        << pPart->text(QAccessible::Description).toStdString();
    EXPECT_TRUE(ViewWidget()->viewport()->rect().contains(pPart->rect().translated(
        -ViewWidget()->viewport()->mapToGlobal(QPoint(0, 0)))));
    // Once the focus is back in the view (a window manager gives it back when
    // the dialog closes; the offscreen platform leaves no window active), a
    // reader is told of the new key's node.
    Window()->activateWindow();
    ViewWidget()->setFocus();
    auto toldFocus = [] {
        for (const auto& [event, strDescription] : g_told)
            if (event == QAccessible::Focus && strDescription.contains(AfxToQString(u"강조된 항목")))
                return true;
        return false;
    };
    EXPECT_TRUE(QTest::qWaitFor(toldFocus));
    // The value typed is every new key's.
    using Leaf = CBPTreeLeaf<int, CString, 4>;
    EXPECT_EQ(static_cast<const Leaf*>(pLeaf)->m_Values[highlight.nEntrySlot], u"Volvo 240");
    Keep("insert-done");

    // Clearing the highlight is an item of the menu now; a random insert ends it too.
    EXPECT_TRUE(Frame()->IsCommandEnabled(ID_TREE_CLEAR_HIGHLIGHT));
    Frame()->SendMessage(WM_COMMAND, ID_EDIT_INSERT_RANDOM, 0);
    EXPECT_TRUE(View()->GetHighlight().IsEmpty());
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_TREE_CLEAR_HIGHLIGHT));
}

TEST_F(TreeEdits, ALongInsertShowsItsProgressAndItsCancelKeepsWhatWentIn)
{
    bool bSawProgress = false;
    int nMaximum = 0;
    bool bWindowBlocked = false;
    // Pressed once the progress shows: the batch stops at its next slice.
    CancelWhenProgressShows([&](QDialog* pDialog, QProgressBar* pBar) {
        bSawProgress = true;
        nMaximum = pBar->maximum();
        bWindowBlocked = QApplication::activeModalWidget() == pDialog && pDialog->isModal();
        Keep("insert-progress", pDialog);
    });
    CKeyToken range;
    range.nFirst = 1;
    range.nLast = 2000000;
    View()->InsertKeys({range}, CValueChoice());
    EXPECT_TRUE(bSawProgress);
    EXPECT_EQ(nMaximum, 1000);
    EXPECT_TRUE(bWindowBlocked);
    const int nKeys = CountTreeKeys(Doc()->m_tree);
    EXPECT_GT(nKeys, 1);
    EXPECT_LT(nKeys, 2000000);
    EXPECT_TRUE(Status().startsWith(AfxToQString(u"삽입을 취소했습니다."))) << Status().toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr); // the progress is gone
}

// Keys beyond what memory holds are refused in both dialogs, told once, the
// dialog staying; a batch that runs out of memory on the way stops as a
// cancel does, whole insertions kept, and says so once.
TEST_F(TreeEdits, KeysBeyondMemoryAreRefusedAndABatchThatRunsOutStopsWhole)
{
    const QString strAll = QStringLiteral("-2147483648-2147483647");
    InsertThroughDialog(strAll, QString(), "insert-beyond-memory");
    DeleteThroughDialog(strAll);
    ASSERT_EQ(m_boxes.size(), 2u);
    for (const CString& strBox : m_boxes)
        EXPECT_EQ(strBox.ToUtf8().rfind("키 4294967296개는 메모리에 담을 수 없습니다. 약 ", 0), 0u) << strBox.ToUtf8();
    EXPECT_EQ(CountTreeKeys(Doc()->m_tree), 1);
    Keep("insert-beyond-memory-told");

    // The allocations of a batch that doubles the tree, counted once, then
    // one made to fail half-way through the next batch that doubles it
    // again: the tree's storage grows by blocks a quarter of what it holds,
    // and the history by doubling, so that both batches make about as many
    // allocations, spread over their keys (a batch of as many keys as the
    // counted one would make fewer, and one after a deletion few: the
    // storage of the deleted nodes serves it). In a batch with its progress
    // and in one without.
    for (int nKeys : {1000, 30000}) {
        SCOPED_TRACE(nKeys);
        const auto rangeAfter = [](int nFirst, int nCount) {
            CKeyToken range;
            range.nFirst = nFirst;
            range.nLast = nFirst + nCount - 1;
            return range;
        };
        const CKeyToken base = rangeAfter(1001, nKeys); // beside the first key, 500
        const CKeyToken counted = rangeAfter(base.nLast + 1, nKeys);
        const CKeyToken range = rangeAfter(counted.nLast + 1, 2 * nKeys);
        const int nLast = 2 * nKeys;
        View()->InsertKeys({base}, CValueChoice());
        // The batch's own allocations, without the highlight and the
        // placing that follow it in the view.
        CKeyBatch batch({counted}, CValueChoice());
        alloc_counter::FailOwnAt(std::size_t(1) << 40);
        batch.RunAll(Doc()->m_tree, Doc()->m_history);
        const std::size_t nAllocations = (std::size_t(1) << 40) - alloc_counter::OwnCountdown();
        alloc_counter::FailOwnAt(0);
        Doc()->UpdateAllViews(nullptr);
        // A batch of more than 50 000 keys opens its progress first.
        std::size_t nBefore = 0;
        if (2 * nKeys > 50000) {
            CInsertProgressDlg progress;
            alloc_counter::FailOwnAt(std::size_t(1) << 40);
            progress.Open(View()->GetParentFrame(), 2 * nKeys, false);
            progress.DestroyWindow();
            nBefore = (std::size_t(1) << 40) - alloc_counter::OwnCountdown();
            alloc_counter::FailOwnAt(0);
        }
        const long long nSteps = Doc()->m_history.GetCount();
        const int nKeysBefore = CountTreeKeys(Doc()->m_tree);
        m_boxes.clear();
        alloc_counter::FailOwnAt(nBefore + nAllocations / 2);
        View()->InsertKeys({range}, CValueChoice());
        alloc_counter::FailOwnAt(0);
        ASSERT_EQ(m_boxes.size(), 1u);
        const std::string told = m_boxes[0].ToUtf8();
        EXPECT_EQ(told.rfind("메모리가 부족해 키 ", 0), 0u) << told;
        const long long nDone = std::stoll(told.substr(std::string("메모리가 부족해 키 ").size()));
        EXPECT_GT(nDone, 0);
        EXPECT_LT(nDone, nLast);
        EXPECT_EQ(Doc()->m_history.GetCount(), nSteps + nDone);
        EXPECT_EQ(CountTreeKeys(Doc()->m_tree), nKeysBefore + nDone);
        EXPECT_EQ(Doc()->m_tree.Verify(), "");
        EXPECT_TRUE(Status().startsWith(AfxToQString(u"삽입을 취소했습니다."))) << Status().toStdString();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr); // no progress left behind
        View()->DeleteKeys({base, counted, range});
        EXPECT_EQ(CountTreeKeys(Doc()->m_tree), 1);
    }
}

TEST_F(TreeEdits, FindHighlightsThePathAndTellsFoundOrNotWithTheNodesVisited)
{
    std::vector<CKeyToken> tokens;
    CKeyListError error;
    ASSERT_TRUE(ParseKeyList(u"1-60", false, tokens, error));
    View()->InsertKeys(tokens, CValueChoice());
    const QImage plain = PaintedPlain();

    FindThroughDialog(QStringLiteral("42"));
    EXPECT_TRUE(Status().startsWith(AfxToQString(u"키 42"))) << Status().toStdString();
    const CTreeFindResult found = FindKey(Doc()->m_tree, 42);
    EXPECT_TRUE(Status().contains(QString::number(found.GetVisited()))) << Status().toStdString();
    EXPECT_EQ(View()->GetHighlight().nodes.size(), found.path.size());
    for (const void* pNode : found.path)
        EXPECT_TRUE(PartOf(pNode)->text(QAccessible::Description).contains(AfxToQString(u"강조됨: 지나간 노드")));
    Keep("find-found");
    EXPECT_NE(Painted(), plain);

    FindThroughDialog(QStringLiteral("1000"));
    EXPECT_TRUE(Status().contains(AfxToQString(u"없습니다"))) << Status().toStdString();
    Keep("find-not-found");

    // Not one key: the message names what was typed.
    m_boxes.clear();
    FindThroughDialog(QStringLiteral(" 3-4 "));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], u"\"3-4\"은(는) 키 하나가 아닙니다. 찾을 키를 하나만 입력하십시오.");

    // Cleared, the window paints as it did before anything was found.
    Choose(Qt::Key_C);
    EXPECT_TRUE(View()->GetHighlight().IsEmpty());
    ViewWidget()->horizontalScrollBar()->setValue(0);
    ViewWidget()->verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    EXPECT_EQ(Painted(), plain);
}

TEST_F(TreeEdits, TheStepWindowGoesThroughTheHistoryAndClosingItShowsTheLiveTree)
{
    std::vector<CKeyToken> tokens;
    CKeyListError error;
    ASSERT_TRUE(ParseKeyList(u"10 20 30 40 500", false, tokens, error)); // 500 is there: a step that changed nothing
    View()->InsertKeys(tokens, CValueChoice());
    const long long nSteps = Doc()->m_history.GetCount();
    ASSERT_EQ(nSteps, 6);
    const QImage live = PaintedPlain();

    QDialog* pWindow = OpenSteps();
    ASSERT_NE(pWindow, nullptr);
    EXPECT_FALSE(pWindow->isModal());
    EXPECT_EQ(View()->GetShownStep(), 6);
    EXPECT_EQ(pWindow->windowTitle(), AfxToQString(u"단계 6 / 6: 키 500 삽입, 이미 있는 키"));
    Keep("steps-last", Window());

    struct Move {
        Qt::Key key;
        long long nStep;
    };
    const Move moves[] = {{Qt::Key_Left, 5}, {Qt::Key_Home, 1}, {Qt::Key_Left, 1}, {Qt::Key_Right, 2},
                          {Qt::Key_End, 6}, {Qt::Key_Right, 6}, {Qt::Key_Left, 5}};
    for (const Move& move : moves) {
        QTest::keyClick(pWindow, move.key);
        EXPECT_EQ(View()->GetShownStep(), move.nStep) << move.key;
    }
    // Step 5, the fifth key going in, split the root leaf: a new root.
    EXPECT_TRUE(pWindow->windowTitle().startsWith(AfxToQString(u"단계 5 / 6: 키 40 삽입, 분할 1번, 새 루트")))
        << pWindow->windowTitle().toStdString();
    EXPECT_EQ(pWindow->findChildren<QLabel*>().value(0)->text(), pWindow->windowTitle());
    EXPECT_EQ(Status(), pWindow->windowTitle());
    Keep("steps-split", Window());
    EXPECT_EQ(Doc()->m_history.GetCount(), 6); // looking changed nothing
    EXPECT_EQ(CountTreeKeys(Doc()->m_tree), 5);

    QTest::keyClick(pWindow, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([this] { return View()->GetStepsWindow() == nullptr; }));
    EXPECT_EQ(View()->GetShownStep(), 0);
    EXPECT_TRUE(View()->GetHighlight().IsEmpty());
    ViewWidget()->verticalScrollBar()->setValue(0);
    EXPECT_EQ(Painted(), live);
}

TEST_F(TreeEdits, ZoomFollowsTheMenuAndTheKeysAndTheReadersBoxesFollowTheZoom)
{
    std::vector<CKeyToken> tokens;
    CKeyListError error;
    ASSERT_TRUE(ParseKeyList(u"1-200", false, tokens, error));
    View()->InsertKeys(tokens, CValueChoice());
    const QImage plain = PaintedPlain();
    QAccessibleInterface* pRoot = QAccessible::queryAccessibleInterface(ViewWidget())->child(0);
    const QRect rcRoot = pRoot->rect();

    Choose(Qt::Key_Plus);
    EXPECT_EQ(View()->GetZoom(), 110);
    QTest::keyClick(ViewWidget(), Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(ViewWidget(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(View()->GetZoom(), 90);
    for (int i = 0; i < 10; ++i)
        Choose(Qt::Key_Minus);
    EXPECT_EQ(View()->GetZoom(), 25);
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_VIEW_ZOOM_OUT));
    ViewWidget()->horizontalScrollBar()->setValue(0);
    ViewWidget()->verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    EXPECT_NEAR(pRoot->rect().width(), rcRoot.width() / 4.0, 1.0);
    EXPECT_NEAR(pRoot->rect().height(), rcRoot.height() / 4.0, 1.0);
    Keep("zoom-25");

    View()->SetZoom(400);
    ViewWidget()->horizontalScrollBar()->setValue(0);
    ViewWidget()->verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    EXPECT_EQ(pRoot->rect().size(), rcRoot.size() * 4);
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_VIEW_ZOOM_IN));
    Keep("zoom-400");
    // End goes to the end of the zoomed drawing.
    QTest::keyClick(ViewWidget(), Qt::Key_End);
    EXPECT_EQ(ViewWidget()->verticalScrollBar()->value(), ViewWidget()->verticalScrollBar()->maximum());

    QTest::keyClick(ViewWidget(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(View()->GetZoom(), 100);
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_VIEW_ZOOM_RESET));
    ViewWidget()->horizontalScrollBar()->setValue(0);
    ViewWidget()->verticalScrollBar()->setValue(0);
    EXPECT_EQ(Painted(), plain);
    EXPECT_EQ(pRoot->rect(), rcRoot);
}

TEST_F(TreeEdits, TheDeleteDialogTakesTheInsertDialogsKeysAndCountsTheAbsentOnes)
{
    std::vector<CKeyToken> tokens;
    CKeyListError error;
    ASSERT_TRUE(ParseKeyList(u"1-20", false, tokens, error));
    View()->InsertKeys(tokens, CValueChoice());
    ASSERT_EQ(CountTreeKeys(Doc()->m_tree), 21); // and the first key, 500
    const long long nSteps = Doc()->m_history.GetCount();
    // The item, second in the menu, tells what it does as it is chosen.
    QString strPrompt;
    WithMenu([this] { RightClick(QPoint(30, 30)); }, [&](QMenu* pMenu) {
        pMenu->setActiveAction(pMenu->actions().at(1));
        strPrompt = Status();
    });
    EXPECT_EQ(strPrompt, AfxToQString(u"고른 키를 트리에서 지웁니다."));

    // A bad token is told once, in the insert dialog's words, and nothing goes.
    const char16_t* const bad[] = {u"5 x 7", u"9-3", u"   "};
    for (const char16_t* pszKeys : bad) {
        SCOPED_TRACE(QString::fromUtf16(pszKeys).toStdString());
        m_boxes.clear();
        DeleteThroughDialog(QString::fromUtf16(pszKeys), pszKeys == bad[0] ? "delete-dialog" : nullptr);
        ASSERT_EQ(m_boxes.size(), 1u);
        CKeyListError expected;
        std::vector<CKeyToken> none;
        ASSERT_FALSE(ParseKeyList(CString(pszKeys), false, none, expected));
        EXPECT_EQ(m_boxes[0], FormatKeyListError(expected));
        EXPECT_EQ(Doc()->m_history.GetCount(), nSteps);
        EXPECT_EQ(CountTreeKeys(Doc()->m_tree), 21);
    }

    // A list with ranges, three keys of it absent: the first pane counts both.
    m_boxes.clear();
    DeleteThroughDialog(QStringLiteral("3, 5-7 1000-1002"));
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(Status(), AfxToQString(u"키 4개를 지웠습니다. 없는 키 3개."));
    EXPECT_EQ(CountTreeKeys(Doc()->m_tree), 17);
    EXPECT_FALSE(FindKey(Doc()->m_tree, 6).bFound);
    EXPECT_EQ(Doc()->m_history.GetCount(), nSteps + 7);
    EXPECT_FALSE(Doc()->IsModified());
    // The place where the last key deleted, 7, was is highlighted, and a
    // reader hears it so.
    const CTreeHighlight& highlight = View()->GetHighlight();
    const CTreeFindResult place = FindKey(Doc()->m_tree, 7);
    EXPECT_EQ(highlight.pEntryLeaf, place.pLeaf);
    EXPECT_FALSE(highlight.bEntryFound);
    EXPECT_EQ(highlight.nEntrySlot, place.nSlot);
    QAccessibleInterface* pPart = PartOf(place.pLeaf);
    ASSERT_NE(pPart, nullptr);
    EXPECT_TRUE(pPart->text(QAccessible::Description).contains(AfxToQString(u"강조된 자리")))
        << pPart->text(QAccessible::Description).toStdString();
    Keep("delete-done");

    // Only absent keys: nothing changes, and the pane says so.
    const std::string before = Doc()->m_tree.DumpKeys();
    DeleteThroughDialog(QStringLiteral("6, 2000"));
    EXPECT_EQ(Status(), AfxToQString(u"키 0개를 지웠습니다. 없는 키 2개."));
    EXPECT_EQ(Doc()->m_tree.DumpKeys(), before);
    EXPECT_TRUE(View()->GetHighlight().IsEmpty());

    // Every key gone: the empty tree has nothing to delete, and the item says so.
    EXPECT_TRUE(Frame()->IsCommandEnabled(ID_TREE_DELETE_KEYS));
    tokens.clear();
    ASSERT_TRUE(ParseKeyList(u"-5-25 500", false, tokens, error));
    View()->DeleteKeys(tokens);
    EXPECT_EQ(Doc()->m_tree.DumpKeys(), "[]");
    EXPECT_EQ(Status(), AfxToQString(u"키 17개를 지웠습니다. 없는 키 15개."));
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_TREE_DELETE_KEYS));
    WithMenu([this] { RightClick(QPoint(30, 30)); }, [](QMenu* pMenu) {
        EXPECT_FALSE(pMenu->actions().at(1)->isEnabled()) << pMenu->actions().at(1)->text().toStdString();
    });
    View()->DeleteKeys(tokens);
    EXPECT_EQ(Status(), AfxToQString(u"키 0개를 지웠습니다. 없는 키 32개."));
    EXPECT_EQ(Doc()->m_tree.DumpKeys(), "[]");
    Keep("delete-empty");
    // Keys go in again.
    InsertThroughDialog(QStringLiteral("8"));
    EXPECT_EQ(Doc()->m_tree.DumpKeys(), "[8]");
    EXPECT_TRUE(Frame()->IsCommandEnabled(ID_TREE_DELETE_KEYS));
    EXPECT_FALSE(Doc()->IsModified());
}

TEST_F(TreeEdits, ALongDeleteShowsItsProgressAndItsCancelKeepsWhatWasDeleted)
{
    CKeyToken range;
    range.nFirst = 1;
    range.nLast = 60000;
    View()->InsertKeys({range}, CValueChoice());
    QString strTitle;
    QString strText;
    CancelWhenProgressShows([&](QDialog* pDialog, QProgressBar*) {
        strTitle = pDialog->windowTitle();
        strText = pDialog->findChild<QLabel*>()->text();
        Keep("delete-progress", pDialog);
    });
    range.nLast = 2000000;
    View()->DeleteKeys({range});
    EXPECT_EQ(strTitle, AfxToQString(u"키 삭제"));
    EXPECT_TRUE(strText.startsWith(AfxToQString(u"키 2000000개 중 "))) << strText.toStdString();
    EXPECT_TRUE(strText.endsWith(AfxToQString(u"개를 지웠습니다."))) << strText.toStdString();
    // What was deleted before the cancel stays deleted, and is counted.
    const int nKeys = CountTreeKeys(Doc()->m_tree);
    EXPECT_GT(nKeys, 0);
    EXPECT_LT(nKeys, 60000); // 1 .. 60000, the first key among them
    EXPECT_TRUE(Status().startsWith(AfxToQString(u"삭제를 취소했습니다. 키 %1개를 지웠습니다.").arg(60000 - nKeys)))
        << Status().toStdString();
    EXPECT_EQ(Doc()->m_tree.Verify(), "");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(TreeEdits, DeletionStepsTellAndMarkTheBorrowTheMergeAndTheRootThatShrank)
{
    std::vector<CKeyToken> tokens;
    CKeyListError error;
    ASSERT_TRUE(ParseKeyList(u"10 20 30 40", false, tokens, error));
    View()->InsertKeys(tokens, CValueChoice());
    ASSERT_EQ(Doc()->m_tree.DumpKeys(), "[40]\n[10 20 30] [40 500]");
    DeleteThroughDialog(QStringLiteral("500 40 77"));
    ASSERT_EQ(Doc()->m_tree.DumpKeys(), "[10 20 30]");
    ASSERT_EQ(Doc()->m_history.GetCount(), 8);
    const QImage live = PaintedPlain();

    QDialog* pWindow = OpenSteps();
    ASSERT_NE(pWindow, nullptr);
    EXPECT_EQ(pWindow->windowTitle(), AfxToQString(u"단계 8 / 8: 키 77 삭제, 없는 키"));
    EXPECT_EQ(View()->GetHighlight().nodes.size(), 1u); // the place alone

    // What a reader hears of each node of the step shown, in drawing order.
    const auto Descriptions = [this] {
        QStringList texts;
        QAccessibleInterface* pView = QAccessible::queryAccessibleInterface(ViewWidget());
        for (int i = 0; i < pView->childCount(); ++i)
            texts << pView->child(i)->text(QAccessible::Description);
        return texts;
    };
    using Index = CBPTreeIndex<int, CString, 4>;

    // Step 7: 40 went, the two leaves merged, and the root shrank to the merged leaf.
    QTest::keyClick(pWindow, Qt::Key_Left);
    EXPECT_EQ(pWindow->windowTitle(), AfxToQString(u"단계 7 / 8: 키 40 삭제, 합치기, 루트 줄어듦"));
    EXPECT_EQ(Status(), pWindow->windowTitle());
    {
        CKorvalithTree* pTree = View()->GetShownTree();
        EXPECT_EQ(View()->GetHighlight().MarksOf(pTree->GetRoot()),
                  unsigned(CTreeHighlight::kRootShrank | CTreeHighlight::kMerged | CTreeHighlight::kPath));
        const QStringList texts = Descriptions();
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts[0].contains(AfxToQString(u"강조됨: 루트가 줄어들어 새 루트가 된 노드, 강조됨: 형제와 합쳐진 노드")))
            << texts[0].toStdString();
    }
    ViewWidget()->verticalScrollBar()->setValue(0);
    const QImage merged = Painted();
    // The merged root is filled as a root the step made.
    const QRect rcRoot = QAccessible::queryAccessibleInterface(ViewWidget())->child(0)->rect().translated(
        -ViewWidget()->viewport()->mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(merged.pixelColor(rcRoot.left() + 100, rcRoot.bottom() - 3),
              QColor(GetRValue(kTreeNewRootFill), GetGValue(kTreeNewRootFill), GetBValue(kTreeNewRootFill)));
    Keep("steps-delete-merge-root-shrank", Window());

    // Step 6: 500 went, and its leaf borrowed 30 from the leaf on its left.
    QTest::keyClick(pWindow, Qt::Key_Left);
    EXPECT_EQ(pWindow->windowTitle(), AfxToQString(u"단계 6 / 8: 키 500 삭제, 빌림"));
    {
        auto* pRoot = static_cast<Index*>(View()->GetShownTree()->GetRoot());
        const CTreeHighlight& highlight = View()->GetHighlight();
        EXPECT_EQ(highlight.MarksOf(pRoot), 0u);
        EXPECT_EQ(highlight.MarksOf(pRoot->m_pChild[0]), unsigned(CTreeHighlight::kLent));
        EXPECT_EQ(highlight.MarksOf(pRoot->m_pChild[1]), unsigned(CTreeHighlight::kBorrowed | CTreeHighlight::kPath));
        const QStringList texts = Descriptions();
        ASSERT_EQ(texts.size(), 3);
        EXPECT_FALSE(texts[0].contains(AfxToQString(u"강조"))) << texts[0].toStdString();
        EXPECT_TRUE(texts[1].contains(AfxToQString(u"강조됨: 키를 빌려준 형제 노드"))) << texts[1].toStdString();
        EXPECT_TRUE(texts[2].contains(AfxToQString(u"강조됨: 형제에게서 키를 빌린 노드, 강조됨: 지나간 노드")))
            << texts[2].toStdString();
        EXPECT_TRUE(texts[2].contains(AfxToQString(u"강조된 자리"))) << texts[2].toStdString();
        // A deletion splits nothing and makes no root.
        for (const QString& text : texts)
            EXPECT_FALSE(text.contains(AfxToQString(u"분할")) || text.contains(AfxToQString(u"강조됨: 새 루트"))) << text.toStdString();
    }
    ViewWidget()->verticalScrollBar()->setValue(0);
    const QImage borrowed = Painted();
    EXPECT_NE(borrowed, merged);
    Keep("steps-delete-borrow", Window());

    // Escape: the live tree again, as it was.
    QTest::keyClick(pWindow, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([this] { return View()->GetStepsWindow() == nullptr; }));
    ViewWidget()->verticalScrollBar()->setValue(0);
    EXPECT_EQ(Painted(), live);
    EXPECT_EQ(Doc()->m_history.GetCount(), 8);
}

namespace {
// The drawing as a picture (toolkitrenderfile.h) from its top-left corner,
// cut to the size given: what the window shows unscrolled.
QImage Rendered(CSize size, const std::function<void(CDC&)>& draw, QSize cut)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("drawing.png"));
    CString strError;
    EXPECT_TRUE(AfxRenderPicture(CString::FromUtf8(path.toStdString()), size, draw, strError)) << strError.ToUtf8();
    QImage image(path);
    QImage shown(cut, QImage::Format_RGB32);
    shown.fill(Qt::white);
    QPainter painter(&shown);
    painter.drawImage(0, 0, image);
    painter.end();
    return shown;
}

QImage Opaque(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

// Whether two drawings are the same but where a slanting line steps a row
// earlier or later in one: a long line clipped to the window is rasterized
// from the clipped ends, which may round the other way. Every pixel that
// differs has its colour in the other picture a row above or below.
bool SameButForSlantSteps(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    const auto Near = [](const QImage& image, int x, int y, QRgb c) {
        for (int dy = -1; dy <= 1; ++dy)
            if (y + dy >= 0 && y + dy < image.height() && image.pixel(x, y + dy) == c)
                return true;
        return false;
    };
    int nStepped = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                if (!Near(b, x, y, a.pixel(x, y)) || !Near(a, x, y, b.pixel(x, y)))
                    return false;
                ++nStepped;
            }
    return nStepped < 100;
}
} // namespace

TEST_F(TreeEdits, TheShapeLayoutIsACheckItemAndTheViewDrawsTheShapeAndWithItOffAsBefore)
{
    std::vector<CKeyToken> tokens;
    CKeyListError error;
    ASSERT_TRUE(ParseKeyList(u"1-40", false, tokens, error));
    View()->InsertKeys(tokens, CValueChoice());
    Choose(Qt::Key_C);
    ViewWidget()->horizontalScrollBar()->setValue(0);
    ViewWidget()->verticalScrollBar()->setValue(0);
    const QImage plain = Opaque(Painted());
    CKorvalithTree& tree = Doc()->m_tree;
    // The columns as the drawing draws them.
    CDC measure;
    const CSize columns = DrawTree(&measure, tree);
    EXPECT_EQ(plain, Rendered(columns, [&](CDC& dc) { DrawTree(&dc, tree); }, plain.size()));

    const auto ShapeItem = [this](bool& bChecked, bool& bCheckable) {
        WithMenu([this] { RightClick(QPoint(30, 30)); }, [&](QMenu* pMenu) {
            QAction* pItem = nullptr;
            for (QAction* pAction : pMenu->actions())
                if (pAction->text() == AfxToQString(u"트리 모양으로 보기(&T)"))
                    pItem = pAction;
            ASSERT_NE(pItem, nullptr);
            bChecked = pItem->isChecked();
            bCheckable = pItem->isCheckable();
            pMenu->setActiveAction(pItem);
            if (bChecked)
                Keep("shape-menu", pMenu);
        });
    };
    bool bChecked = true;
    bool bCheckable = false;
    ShapeItem(bChecked, bCheckable);
    EXPECT_FALSE(bChecked);
    EXPECT_TRUE(bCheckable);
    EXPECT_FALSE(View()->IsShapeLayout());

    Choose(Qt::Key_T);
    EXPECT_TRUE(View()->IsShapeLayout());
    ShapeItem(bChecked, bCheckable);
    EXPECT_TRUE(bChecked);
    const CTreeShape<4> shape = PlaceTreeShape(tree);
    const QImage drawn = Opaque(Painted());
    const QImage rendered = Rendered(shape.size, [&](CDC& dc) { DrawTreeShape(&dc, shape); }, drawn.size());
    EXPECT_TRUE(SameButForSlantSteps(drawn, rendered));
    // The bars reach the shape's ends, and so do End and the arrows.
    EXPECT_EQ(View()->GetTotalSize(), shape.size);
    QTest::keyClick(ViewWidget(), Qt::Key_End);
    EXPECT_EQ(ViewWidget()->verticalScrollBar()->value(), ViewWidget()->verticalScrollBar()->maximum());
    QTest::keyClick(ViewWidget(), Qt::Key_Home);
    EXPECT_EQ(ViewWidget()->verticalScrollBar()->value(), 0);
    Keep("shape-40");

    // Off again: every pixel as before.
    Choose(Qt::Key_T);
    EXPECT_FALSE(View()->IsShapeLayout());
    ViewWidget()->horizontalScrollBar()->setValue(0);
    ViewWidget()->verticalScrollBar()->setValue(0);
    EXPECT_EQ(Opaque(Painted()), plain);
    EXPECT_EQ(View()->GetTotalSize(), columns);
}

TEST_F(TreeEdits, InTheShapeLayoutFindShowsTheNodeZoomFollowsAndAReaderHearsParentsAndChildren)
{
    std::vector<CKeyToken> tokens;
    CKeyListError error;
    ASSERT_TRUE(ParseKeyList(u"1-1000", false, tokens, error));
    View()->InsertKeys(tokens, CValueChoice());
    Choose(Qt::Key_C);
    Choose(Qt::Key_T);
    ASSERT_TRUE(View()->IsShapeLayout());
    const CTreeShape<4> shape = PlaceTreeShape(Doc()->m_tree);
    // The root, its children; a leaf, its parent.
    QAccessibleInterface* pView = QAccessible::queryAccessibleInterface(ViewWidget());
    ASSERT_EQ(pView->childCount(), static_cast<int>(shape.nodes.size()));
    for (const int n : {0, 1, static_cast<int>(shape.nodes.size()) - 1}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(pView->child(n)->text(QAccessible::Description),
                  QString::fromUtf16(DescribeShapeNode(shape, n).GetString()));
    }
    EXPECT_TRUE(pView->child(0)->text(QAccessible::Description).contains(AfxToQString(u"루트")));
    EXPECT_TRUE(pView->child(1)->text(QAccessible::Description).contains(AfxToQString(u"부모")));

    // The last leaf is far right: a find scrolls it into sight, highlighted.
    FindThroughDialog(QStringLiteral("999"));
    const CTreeFindResult found = FindKey(Doc()->m_tree, 999);
    QAccessibleInterface* pLeaf = PartOf(found.pLeaf);
    ASSERT_NE(pLeaf, nullptr);
    const QRect rcShown(ViewWidget()->viewport()->mapToGlobal(QPoint(0, 0)), ViewWidget()->viewport()->size());
    EXPECT_TRUE(rcShown.contains(pLeaf->rect())) << pLeaf->rect().x() << " " << rcShown.x();
    EXPECT_GT(ViewWidget()->horizontalScrollBar()->value(), 0);
    EXPECT_TRUE(pLeaf->text(QAccessible::Description).contains(AfxToQString(u"강조됨: 지나간 노드")));
    EXPECT_TRUE(pLeaf->text(QAccessible::Description).contains(AfxToQString(u"부모")));
    const QImage highlighted = Opaque(Painted());
    Keep("shape-1000-find");
    // The highlight is drawn: the entry's amber is on the screen.
    bool bAmber = false;
    for (int y = 0; y < highlighted.height() && !bAmber; ++y)
        for (int x = 0; x < highlighted.width() && !bAmber; ++x)
            bAmber = highlighted.pixel(x, y) == QtRgb(kTreeEntryFill);
    EXPECT_TRUE(bAmber);

    // The readers' boxes follow the zoom.
    const QRect rcAt100 = pLeaf->rect();
    View()->SetZoom(50);
    QApplication::processEvents();
    EXPECT_NEAR(pLeaf->rect().width(), rcAt100.width() / 2.0, 1.0);
    Keep("shape-1000-zoom50");
    View()->SetZoom(25);
    ViewWidget()->horizontalScrollBar()->setValue(0);
    ViewWidget()->verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    Keep("shape-1000-zoom25");
}
