// The view's context menu and what it reaches, used in the real window as a
// person uses it on the offscreen platform: the menu by the right button,
// the Menu key and Shift+F10; the insert dialog with a fault and with keys;
// a long insert with its progress and cancel button; find; the step window;
// zoom; and what a reader is told. With nothing highlighted, the window
// paints as it always has.
//
// KORVALITH_SCREENSHOTS=folder keeps a picture of each screen there.
#include "app_fixture.h"
#include "frame.h"
#include "korvalith.h"
#include "korvalithdoc.h"
#include "korvalithview.h"
#include "msgbox.h"
#include "resource.h"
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
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

QString Q(const char16_t* psz) { return QString::fromUtf16(psz); }

std::vector<std::pair<QAccessible::Event, QString>> g_told;

class TreeEdits : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_strCmdLine = u"";
        AfxWinInit(nullptr, nullptr, const_cast<LPWSTR>(m_strCmdLine.GetString()), SW_SHOWNORMAL);
        AfxFixTickCount(SeedForFirstKey(500));
        ASSERT_TRUE(theApp.InitInstance());
        AfxResetTickCount();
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
    const QStringList expected = {Q(u"키 삽입(&K)..."), Q(u"키 찾기(&F)..."), Q(u"삽입 단계(&S)..."),
                                  Q(u"확대(&+)"), Q(u"축소(&-)"), Q(u"원래 크기(&0)"), Q(u"강조 지우기(&C)")};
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
        EXPECT_EQ(names.value(0), Q(u"키 삽입(K)..."));
        // Nothing highlighted, at 100 %: nothing to clear and no size to go back to.
        EXPECT_EQ(enabled, (QList<bool>{true, true, true, true, true, false, false}));
        EXPECT_EQ(strPrompt, Q(u"고른 키를 트리에 넣습니다."));
        ++nWay;
    }
    QApplication::processEvents();
    EXPECT_EQ(Status(), Q(u"준비"));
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
    EXPECT_EQ(Status(), Q(u"새 키 6개를 넣었습니다. 이미 있던 키 1개."));
    EXPECT_FALSE(Doc()->IsModified());
    // The last new key, -38, is the highlighted entry, and its leaf shows.
    const CTreeHighlight& highlight = View()->GetHighlight();
    ASSERT_NE(highlight.pEntryLeaf, nullptr);
    const auto* pLeaf = static_cast<const CBPTreeNode<int, CString, 4>*>(highlight.pEntryLeaf);
    EXPECT_TRUE(highlight.bEntryFound);
    EXPECT_EQ(pLeaf->m_Keys[highlight.nEntrySlot], -38);
    QAccessibleInterface* pPart = PartOf(pLeaf);
    ASSERT_NE(pPart, nullptr);
    EXPECT_TRUE(pPart->text(QAccessible::Description).contains(Q(u"강조된 항목: 키 -38")))
        << pPart->text(QAccessible::Description).toStdString();
    EXPECT_TRUE(ViewWidget()->viewport()->rect().contains(pPart->rect().translated(
        -ViewWidget()->viewport()->mapToGlobal(QPoint(0, 0)))));
    // Once the focus is back in the view, a reader is told of the new key's node.
    auto toldFocus = [] {
        for (const auto& [event, strDescription] : g_told)
            if (event == QAccessible::Focus && strDescription.contains(Q(u"강조된 항목")))
                return true;
        return false;
    };
    QTRY_VERIFY(toldFocus());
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
    std::function<void()> pressCancel;
    pressCancel = [&] {
        auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QProgressBar* pBar = pDialog ? pDialog->findChild<QProgressBar*>() : nullptr;
        if (!pBar || pBar->value() == 0) {
            QTimer::singleShot(1, pressCancel);
            return;
        }
        bSawProgress = true;
        nMaximum = pBar->maximum();
        bWindowBlocked = QApplication::activeModalWidget() == pDialog && pDialog->isModal();
        Keep("insert-progress", pDialog);
        pDialog->findChild<QPushButton*>()->click();
    };
    QTimer::singleShot(0, pressCancel);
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
    EXPECT_TRUE(Status().startsWith(Q(u"삽입을 취소했습니다."))) << Status().toStdString();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr); // the progress is gone
}

TEST_F(TreeEdits, FindHighlightsThePathAndTellsFoundOrNotWithTheNodesVisited)
{
    std::vector<CKeyToken> tokens;
    CKeyListError error;
    ASSERT_TRUE(ParseKeyList(u"1-60", false, tokens, error));
    View()->InsertKeys(tokens, CValueChoice());
    Choose(Qt::Key_C);
    ViewWidget()->verticalScrollBar()->setValue(0);
    const QImage plain = Painted();

    FindThroughDialog(QStringLiteral("42"));
    EXPECT_TRUE(Status().startsWith(Q(u"키 42"))) << Status().toStdString();
    const CTreeFindResult found = FindKey(Doc()->m_tree, 42);
    EXPECT_TRUE(Status().contains(QString::number(found.GetVisited()))) << Status().toStdString();
    EXPECT_EQ(View()->GetHighlight().nodes.size(), found.path.size());
    for (const void* pNode : found.path)
        EXPECT_TRUE(PartOf(pNode)->text(QAccessible::Description).contains(Q(u"강조됨: 지나간 노드")));
    Keep("find-found");
    EXPECT_NE(Painted(), plain);

    FindThroughDialog(QStringLiteral("1000"));
    EXPECT_TRUE(Status().contains(Q(u"없습니다"))) << Status().toStdString();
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
    Choose(Qt::Key_C);
    ViewWidget()->verticalScrollBar()->setValue(0);
    const QImage live = Painted();

    Choose(Qt::Key_S);
    CStepsDlg* pSteps = View()->GetStepsWindow();
    ASSERT_NE(pSteps, nullptr);
    auto* pWindow = qobject_cast<QDialog*>(AfxWidgetOf(pSteps));
    ASSERT_NE(pWindow, nullptr);
    EXPECT_FALSE(pWindow->isModal());
    EXPECT_EQ(View()->GetShownStep(), 6);
    EXPECT_EQ(pWindow->windowTitle(), Q(u"단계 6 / 6: 키 500 삽입, 이미 있는 키"));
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
    EXPECT_TRUE(pWindow->windowTitle().startsWith(Q(u"단계 5 / 6: 키 40 삽입, 분할 1번, 새 루트")))
        << pWindow->windowTitle().toStdString();
    EXPECT_EQ(pWindow->findChildren<QLabel*>().value(0)->text(), pWindow->windowTitle());
    EXPECT_EQ(Status(), pWindow->windowTitle());
    Keep("steps-split", Window());
    EXPECT_EQ(Doc()->m_history.GetCount(), 6); // looking changed nothing
    EXPECT_EQ(CountTreeKeys(Doc()->m_tree), 5);

    QTest::keyClick(pWindow, Qt::Key_Escape);
    QTRY_COMPARE(View()->GetStepsWindow(), nullptr);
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
    Choose(Qt::Key_C);
    ViewWidget()->verticalScrollBar()->setValue(0);
    const QImage plain = Painted();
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
