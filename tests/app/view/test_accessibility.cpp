// The real program as a screen reader reads it, through the toolkit's
// accessibility objects on the offscreen platform: the drawing as a list of
// nodes at their boxes, what an insert tells a reader, and the names of the
// buttons, menu items, status panes and the About box.
#include "app_fixture.h"
#include "frame.h"
#include "korvalith.h"
#include "korvalithdoc.h"
#include "korvalithview.h"
#include "msgbox.h"
#include "qtstring_p.h"
#include "resource.h"
#include "tree_colours.h"
#include "wnd_p.h"
#include "wndaccessible_p.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// What readers were told while a test listened: each event with the name
// of the object it concerns.
struct Told {
    QAccessible::Event event;
    QString strName;
    QAccessible::Id id; // the object's own
};
std::vector<Told> g_told;

void Listen(QAccessibleEvent* e)
{
    QAccessibleInterface* pIface = e->accessibleInterface();
    g_told.push_back({e->type(), pIface ? pIface->text(QAccessible::Name) : QString(),
                      pIface ? QAccessible::uniqueId(pIface) : 0});
}

bool WasTold(QAccessible::Event event, const QString& strName)
{
    for (const Told& told : g_told)
        if (told.event == event && told.strName == strName)
            return true;
    return false;
}

class Accessibility : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartProgram(m_strCmdLine, SeedForFirstKey(120)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window()));
    }
    void TearDown() override
    {
        AfxSetAccessibleEventHookForTesting({});
        g_told.clear();
        theApp.ExitInstance();
    }

    // The window active and the keyboard on the view.
    void FocusTheView()
    {
        Window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window()));
        ViewWidget()->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(ViewWidget()->hasFocus());
    }

    // Readers listen from here on.
    static void StartListening() { AfxSetAccessibleEventHookForTesting(Listen); }

    QMainWindow* Window() { return static_cast<QMainWindow*>(AfxWidgetOf(theApp.m_pMainWnd)); }
    CKorvalithDoc* Doc()
    {
        return static_cast<CKorvalithDoc*>(static_cast<CFrameWnd*>(theApp.m_pMainWnd)->GetActiveDocument());
    }
    QAbstractScrollArea* ViewWidget()
    {
        return static_cast<QAbstractScrollArea*>(
            AfxWidgetOf(static_cast<CFrameWnd*>(theApp.m_pMainWnd)->GetActiveView()));
    }
    QAccessibleInterface* Drawing() { return QAccessible::queryAccessibleInterface(ViewWidget()); }

    // Adds the keys to the tree (values "v<key>") and tells the views, as the insert command does.
    void Insert(const std::vector<int>& keys)
    {
        for (int nKey : keys)
            Doc()->m_tree.Insert(nKey, CString::FromUtf8(std::string("v").append(std::to_string(nKey))), false);
        Doc()->UpdateAllViews(nullptr);
    }

    // The box of a part, in the coordinates of the view's painted area.
    QRect OnViewport(QAccessibleInterface* pPart)
    {
        return pPart->rect().translated(-ViewWidget()->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    // The keys a reader hears in the leaves' names.
    int KeysRead()
    {
        int nKeys = 0;
        QAccessibleInterface* pDrawing = Drawing();
        for (int i = 0; i < pDrawing->childCount(); ++i) {
            const QString strName = pDrawing->child(i)->text(QAccessible::Name);
            if (strName.startsWith(QString::fromUtf16(u"리프 노드: ")))
                nKeys += static_cast<int>(strName.count(u',')) + 1;
        }
        return nKeys;
    }

    CString m_strCmdLine;
};

TEST_F(Accessibility, TheDrawingIsAListOfItsNodesInDrawingOrder)
{
    Insert({310, 420, 500, 640});
    QAccessibleInterface* pDrawing = Drawing();
    ASSERT_NE(pDrawing, nullptr);
    EXPECT_EQ(pDrawing->role(), QAccessible::List);
    EXPECT_EQ(pDrawing->text(QAccessible::Name), AfxToQString(u"B+ 트리"));
    EXPECT_EQ(pDrawing->text(QAccessible::Description), AfxToQString(u"노드 3개, 레벨 2개"));
    ASSERT_EQ(pDrawing->childCount(), 3);

    struct Expected {
        const char16_t* pszName;
        const char16_t* pszPlace;
        QRect box; // as drawn, with the drawing's top-left at the view's
    };
    const Expected expected[] = {
        {u"인덱스 노드: 500", u"레벨 1, 1개 중 1번째", QRect(10, 10, 40, 51)},
        {u"리프 노드: 120 Mercedez-Benz, 310 v310, 420 v420", u"레벨 2, 2개 중 1번째", QRect(60, 10, 160, 51)},
        {u"리프 노드: 500 v500, 640 v640", u"레벨 2, 2개 중 2번째", QRect(60, 70, 160, 51)},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* pNode = pDrawing->child(i);
        ASSERT_NE(pNode, nullptr);
        EXPECT_TRUE(pNode->isValid());
        EXPECT_EQ(pNode->role(), QAccessible::ListItem);
        EXPECT_EQ(pNode->text(QAccessible::Name), AfxToQString(expected[i].pszName));
        EXPECT_EQ(pNode->text(QAccessible::Description), AfxToQString(expected[i].pszPlace));
        EXPECT_EQ(OnViewport(pNode), expected[i].box);
        EXPECT_EQ(pNode->parent(), pDrawing);
        EXPECT_EQ(pDrawing->indexOfChild(pNode), i);
        EXPECT_EQ(pDrawing->childAt(pNode->rect().center().x(), pNode->rect().center().y()), pNode);
    }
    EXPECT_EQ(pDrawing->child(3), nullptr);

    // Grown to levels of many nodes, each node's place is its place among
    // the tree's nodes of its level, left to right as the drawing stacks them.
    std::vector<int> keys;
    for (int nKey = 1; nKey < 1000; nKey += 11)
        keys.push_back(nKey);
    Insert(keys);
    std::vector<QString> places;
    Doc()->m_tree.ForEachLevel([&](int nLevel, const auto& level) {
        for (std::size_t i = 0; i < level.size(); ++i)
            places.push_back(AfxToQString(u"레벨 ") + QString::number(nLevel + 1) + AfxToQString(u", ") +
                             QString::number(level.size()) + AfxToQString(u"개 중 ") + QString::number(i + 1) +
                             AfxToQString(u"번째"));
    });
    ASSERT_GT(places.size(), 30u);
    ASSERT_EQ(pDrawing->childCount(), static_cast<int>(places.size()));
    for (int i = 0; i < pDrawing->childCount(); ++i)
        EXPECT_EQ(pDrawing->child(i)->text(QAccessible::Description), places[static_cast<std::size_t>(i)]) << i;
}

// Each part's rectangle is its box as it is on the screen: the outline the
// view paints runs along the rectangle's edges, also when scrolled.
TEST_F(Accessibility, EachNodesRectangleIsItsBoxOnTheScreenAlsoScrolled)
{
    std::vector<int> keys;
    for (int nKey = 0; nKey < 1000; nKey += 7)
        keys.push_back(nKey);
    Insert(keys);
    QApplication::processEvents();
    QScrollBar* pBar = ViewWidget()->verticalScrollBar();
    ASSERT_GT(pBar->maximum(), 400);

    for (int nScroll : {0, 400}) {
        SCOPED_TRACE(nScroll);
        pBar->setValue(nScroll);
        const QImage shot = ViewWidget()->viewport()->grab().toImage();
        QAccessibleInterface* pDrawing = Drawing();
        int nChecked = 0;
        for (int i = 0; i < pDrawing->childCount(); ++i) {
            QAccessibleInterface* pNode = pDrawing->child(i);
            const QRect box = OnViewport(pNode);
            const bool bLeaf = pNode->text(QAccessible::Name).startsWith(AfxToQString(u"리프"));
            if (!shot.rect().contains(box.adjusted(-1, -1, 1, 1))) {
                EXPECT_TRUE(pNode->state().offscreen || shot.rect().intersects(box));
                continue;
            }
            EXPECT_FALSE(pNode->state().offscreen);
            const QColor outline = QtColour(bLeaf ? kTreeLeafColour : kTreeIndexColour);
            EXPECT_EQ(shot.pixelColor(box.topLeft()), outline) << i;
            EXPECT_EQ(shot.pixelColor(box.bottomRight()), outline) << i;
            EXPECT_NE(shot.pixelColor(box.bottomRight() + QPoint(1, 1)), outline) << i;
            EXPECT_NE(shot.pixelColor(box.topLeft() - QPoint(1, 1)), outline) << i;
            ++nChecked;
        }
        EXPECT_GT(nChecked, 10);
    }
}

// A reader's pointer finds the node under it, in either layout, zoomed
// and scrolled: the first node in reading order whose rectangle holds the
// point, as looking at every node's rectangle finds it, and none between
// the boxes or beside the drawing.
TEST_F(Accessibility, APointFindsTheNodeUnderIt)
{
    std::vector<int> keys;
    for (int nKey = 0; nKey < 1000; nKey += 3)
        keys.push_back(nKey);
    Insert(keys);
    auto* pView = static_cast<CKorvalithView*>(static_cast<CFrameWnd*>(theApp.m_pMainWnd)->GetActiveView());
    struct Case {
        bool bShape;
        int nZoom;
        double dScroll; // of each bar's range
    };
    const Case cases[] = {{false, 100, 0}, {false, 33, 0.5}, {false, 250, 0.7}, {true, 100, 0.5}, {true, 67, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shape " << c.bShape << ", zoom " << c.nZoom << ", scroll " << c.dScroll);
        pView->SetShapeLayout(c.bShape);
        pView->SetZoom(c.nZoom);
        QApplication::processEvents();
        for (QScrollBar* pBar : {ViewWidget()->horizontalScrollBar(), ViewWidget()->verticalScrollBar()})
            pBar->setValue(static_cast<int>(pBar->maximum() * c.dScroll));
        QApplication::processEvents();
        QAccessibleInterface* pDrawing = Drawing();
        std::vector<QRect> rects;
        for (int i = 0; i < pDrawing->childCount(); ++i)
            rects.push_back(pDrawing->child(i)->rect());
        ASSERT_GT(rects.size(), 150u);
        auto expected = [&](QPoint pt) -> QAccessibleInterface* {
            for (std::size_t i = 0; i < rects.size(); ++i)
                if (rects[i].contains(pt))
                    return pDrawing->child(static_cast<int>(i));
            return nullptr;
        };
        // Across the window, and at the corners of every box, inside and out.
        std::vector<QPoint> points;
        const QRect window(ViewWidget()->viewport()->mapToGlobal(QPoint(0, 0)), ViewWidget()->viewport()->size());
        for (int y = window.top() - 5; y < window.bottom() + 5; y += 7)
            for (int x = window.left() - 5; x < window.right() + 5; x += 7)
                points.emplace_back(x, y);
        for (const QRect& rc : rects)
            for (QPoint pt : {rc.topLeft(), rc.bottomRight(), rc.topLeft() - QPoint(1, 1), rc.bottomRight() + QPoint(1, 1),
                              QPoint(rc.right() + 1, rc.top()), QPoint(rc.left(), rc.bottom() + 1)})
                points.push_back(pt);
        int nOnNodes = 0;
        for (QPoint pt : points) {
            QAccessibleInterface* pWanted = expected(pt);
            ASSERT_EQ(pDrawing->childAt(pt.x(), pt.y()), pWanted) << pt.x() << "," << pt.y();
            nOnNodes += pWanted != nullptr;
        }
        EXPECT_GT(nOnNodes, static_cast<int>(rects.size()));
    }
}

// An insert is told as what changed, and the reader is taken to the node
// that took the key, which it hears by its new name.
TEST_F(Accessibility, AnInsertTellsReadersWhatChangedAndTakesThemToTheNewKey)
{
    FocusTheView();
    StartListening();
    Insert({310, 420, 500});
    QAccessibleInterface* pDrawing = Drawing();
    ASSERT_EQ(pDrawing->childCount(), 1); // what a reader has seen
    g_told.clear();

    // The fifth key splits the leaf: the first node now reads as the new root,
    // two leaves come, and the reader is on the one with the new key.
    Insert({640});
    ASSERT_EQ(pDrawing->childCount(), 3);
    EXPECT_TRUE(WasTold(QAccessible::NameChanged, AfxToQString(u"인덱스 노드: 500")));
    EXPECT_TRUE(WasTold(QAccessible::ObjectCreated, AfxToQString(u"리프 노드: 120 Mercedez-Benz, 310 v310, 420 v420")));
    EXPECT_TRUE(WasTold(QAccessible::ObjectCreated, AfxToQString(u"리프 노드: 500 v500, 640 v640")));
    ASSERT_EQ(g_told.size(), 4u);
    EXPECT_EQ(g_told[3].event, QAccessible::Focus);
    EXPECT_EQ(g_told[3].strName, AfxToQString(u"리프 노드: 500 v500, 640 v640"));
    ASSERT_NE(pDrawing->focusChild(), nullptr);
    EXPECT_EQ(pDrawing->focusChild(), pDrawing->child(2));
    EXPECT_TRUE(pDrawing->child(2)->state().focused);

    // A key into the node the reader is on: that node is told as a new one in
    // its place (readers say nothing of a new name of the item they are on),
    // and the reader is on the new one.
    g_told.clear();
    const QAccessible::Id idOld = QAccessible::uniqueId(pDrawing->child(2));
    Insert({700});
    const Told expected[] = {
        {QAccessible::NameChanged, AfxToQString(u"리프 노드: 500 v500, 640 v640, 700 v700"), idOld},
        {QAccessible::ObjectDestroyed, AfxToQString(u"리프 노드: 500 v500, 640 v640, 700 v700"), idOld},
    };
    ASSERT_EQ(g_told.size(), 4u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(g_told[i].event, expected[i].event) << i;
        EXPECT_EQ(g_told[i].strName, expected[i].strName) << i;
        EXPECT_EQ(g_told[i].id, expected[i].id) << i;
    }
    const QAccessible::Id idNew = QAccessible::uniqueId(pDrawing->child(2));
    EXPECT_NE(idNew, idOld);
    EXPECT_EQ(g_told[2].event, QAccessible::ObjectCreated);
    EXPECT_EQ(g_told[2].id, idNew);
    EXPECT_EQ(g_told[3].event, QAccessible::Focus);
    EXPECT_EQ(g_told[3].id, idNew);
    EXPECT_EQ(g_told[3].strName, AfxToQString(u"리프 노드: 500 v500, 640 v640, 700 v700"));
    EXPECT_EQ(pDrawing->focusChild(), pDrawing->child(2));
    EXPECT_EQ(pDrawing->indexOfChild(pDrawing->child(2)), 2);
    EXPECT_EQ(pDrawing->child(2)->parent(), pDrawing);

    // The command as a person gives it: Ctrl+I adds a key to one of the leaves,
    // and readers hear that leaf by its new name, and are on it.
    g_told.clear();
    const int nCount = pDrawing->childCount();
    QTest::keyClick(Window(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(KeysRead(), 7);
    ASSERT_EQ(pDrawing->childCount(), nCount);
    ASSERT_GE(g_told.size(), 2u);
    EXPECT_EQ(g_told.front().event, QAccessible::NameChanged);
    EXPECT_TRUE(g_told.front().strName.startsWith(AfxToQString(u"리프 노드: ")));
    EXPECT_EQ(g_told.back().event, QAccessible::Focus);
    EXPECT_EQ(g_told.back().strName, g_told.front().strName);
    ASSERT_NE(pDrawing->focusChild(), nullptr);
    EXPECT_EQ(pDrawing->focusChild()->text(QAccessible::Name), g_told.front().strName);

    // A repeated key changes nothing, and readers hear nothing.
    g_told.clear();
    Insert({640});
    EXPECT_TRUE(g_told.empty());
}

// The keys scroll the drawing; when the node the reader is on goes out of
// sight, the reader is taken to the first node the window shows whole.
TEST_F(Accessibility, AReaderStaysOnWhatTheWindowShows)
{
    std::vector<int> keys;
    for (int nKey = 0; nKey < 1000; nKey += 7)
        keys.push_back(nKey);
    Insert(keys);
    Window()->resize(640, 480);
    FocusTheView();
    QAccessibleInterface* pDrawing = Drawing();
    ASSERT_EQ(pDrawing->focusChild(), pDrawing->child(0));
    StartListening();
    const QRect shown(ViewWidget()->viewport()->mapToGlobal(QPoint(0, 0)), ViewWidget()->viewport()->size());
    // The first node in drawing order that shows whole.
    auto firstWhole = [&] {
        for (int i = 0; i < pDrawing->childCount(); ++i)
            if (shown.contains(pDrawing->child(i)->rect()))
                return pDrawing->child(i);
        return static_cast<QAccessibleInterface*>(nullptr);
    };

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool bMoves; // the reader's node went out of sight
    };
    const Step steps[] = {
        {Qt::Key_Down, Qt::NoModifier, false},   // the root still shows
        {Qt::Key_PageDown, Qt::NoModifier, true},
        {Qt::Key_Down, Qt::NoModifier, false},
        {Qt::Key_PageDown, Qt::NoModifier, true},
        {Qt::Key_End, Qt::ControlModifier, true},
        {Qt::Key_Home, Qt::ControlModifier, true}, // back on the root
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(QKeySequence(step.key | step.mods).toString().toStdString());
        g_told.clear();
        QAccessibleInterface* pBefore = pDrawing->focusChild();
        QTest::keyClick(ViewWidget(), step.key, step.mods);
        QAccessibleInterface* pNow = pDrawing->focusChild();
        ASSERT_NE(pNow, nullptr);
        EXPECT_TRUE(shown.intersects(pNow->rect()));
        EXPECT_FALSE(pNow->state().offscreen);
        if (step.bMoves) {
            EXPECT_EQ(pNow, firstWhole());
            ASSERT_EQ(g_told.size(), 1u);
            EXPECT_EQ(g_told[0].event, QAccessible::Focus);
            EXPECT_EQ(g_told[0].strName, pNow->text(QAccessible::Name));
        } else {
            EXPECT_EQ(pNow, pBefore);
            EXPECT_TRUE(g_told.empty());
        }
    }
    EXPECT_EQ(pDrawing->focusChild(), pDrawing->child(0));
}

TEST_F(Accessibility, TabReachesTheViewAndAReaderMovesFromNodeToNode)
{
    Insert({310, 420, 500, 640});
    Window()->activateWindow();
    ViewWidget()->clearFocus();
    for (int i = 0; i < 10 && QApplication::focusWidget() != ViewWidget(); ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : Window(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), ViewWidget());

    QAccessibleInterface* pDrawing = Drawing();
    ASSERT_NE(pDrawing->focusChild(), nullptr);
    EXPECT_EQ(pDrawing->focusChild(), pDrawing->child(0));
    EXPECT_TRUE(pDrawing->child(0)->state().focused);

    StartListening();
    QAccessibleInterface* pLast = pDrawing->child(2);
    ASSERT_NE(pLast->actionInterface(), nullptr);
    pLast->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    EXPECT_EQ(pDrawing->focusChild(), pLast);
    EXPECT_TRUE(pLast->state().focused);
    EXPECT_FALSE(pDrawing->child(0)->state().focused);
    EXPECT_TRUE(WasTold(QAccessible::Focus, AfxToQString(u"리프 노드: 500 v500, 640 v640")));
}

TEST_F(Accessibility, ToolbarButtonsAreNamedByTheirTooltips)
{
    auto* pBar = Window()->findChild<QToolBar*>();
    ASSERT_NE(pBar, nullptr);
    QStringList names;
    for (QAction* pAction : pBar->actions()) {
        if (pAction->isSeparator())
            continue;
        QAccessibleInterface* pButton = QAccessible::queryAccessibleInterface(pBar->widgetForAction(pAction));
        ASSERT_NE(pButton, nullptr);
        EXPECT_EQ(pButton->role(), QAccessible::Button);
        EXPECT_EQ(pButton->text(QAccessible::Name), pAction->toolTip());
        names << pButton->text(QAccessible::Name);
    }
    EXPECT_EQ(names, QStringList({AfxToQString(u"새로 만들기"), AfxToQString(u"열기"), AfxToQString(u"저장"), AfxToQString(u"잘라내기"), AfxToQString(u"복사"),
                                  AfxToQString(u"붙여넣기"), AfxToQString(u"인쇄"), AfxToQString(u"정보")}));
}

TEST_F(Accessibility, MenuItemsAreNamedByTheirTextWithTheShortcutApart)
{
    int nItems = 0;
    for (QAction* pTop : Window()->menuBar()->actions()) {
        QAccessibleInterface* pMenu = QAccessible::queryAccessibleInterface(pTop->menu());
        ASSERT_NE(pMenu, nullptr);
        for (int i = 0; i < pMenu->childCount(); ++i) {
            QAccessibleInterface* pItem = pMenu->child(i);
            ASSERT_NE(pItem, nullptr);
            EXPECT_EQ(pMenu->indexOfChild(pItem), i);
            if (pItem->role() == QAccessible::Separator)
                continue;
            EXPECT_EQ(pItem->role(), QAccessible::MenuItem);
            const QString strName = pItem->text(QAccessible::Name);
            EXPECT_FALSE(strName.isEmpty());
            EXPECT_FALSE(strName.contains(u'\t')) << strName.toStdString();
            EXPECT_FALSE(strName.contains(u'&')) << strName.toStdString();
            ++nItems;
        }
    }
    EXPECT_EQ(nItems, 17);

    struct Case {
        int nMenu;
        int nItem;
        const char16_t* pszName;
        const char16_t* pszKey;
    };
    const Case cases[] = {
        {0, 0, u"새로 만들기(N)", u"Ctrl+N"},
        {0, 1, u"열기(O)...", u"Ctrl+O"},
        {0, 3, u"다른 이름으로 저장(A)...", u""},
        {1, 6, u"난수삽입(I)", u"Ctrl+I"},
        {3, 0, u"Korvalith 정보(A)...", u""},
    };
    for (const Case& c : cases) {
        QMenu* pMenu = Window()->menuBar()->actions().at(c.nMenu)->menu();
        QAccessibleInterface* pItem = QAccessible::queryAccessibleInterface(pMenu)->child(c.nItem);
        EXPECT_EQ(pItem->text(QAccessible::Name), AfxToQString(c.pszName));
        EXPECT_EQ(pItem->text(QAccessible::Accelerator), AfxToQString(c.pszKey));
    }

    // Pressing the item is choosing it: Ctrl+I's item inserts a key.
    QMenu* pEdit = Window()->menuBar()->actions().at(1)->menu();
    QAccessibleInterface* pInsert = QAccessible::queryAccessibleInterface(pEdit)->child(6);
    ASSERT_NE(pInsert->actionInterface(), nullptr);
    EXPECT_EQ(pInsert->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    EXPECT_EQ(KeysRead(), 1);
    pInsert->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(KeysRead(), 2);
}

// The menu bar's items read as those of a plain Qt window with the same
// menus: on the bar, showing where the bar draws them, with their Alt keys;
// also after the window was once too narrow for them all (Qt then keeps
// them in the bar's overflow menu).
TEST_F(Accessibility, TheMenuBarsItemsReadAsThoseOfAPlainWindow)
{
    QMenuBar* pBar = Window()->menuBar();
    QMainWindow plain;
    for (QAction* pTop : pBar->actions())
        plain.menuBar()->addMenu(pTop->text())->addAction(QStringLiteral("item"));
    plain.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    for (QMainWindow* pWindow : {Window(), &plain}) {
        pWindow->resize(60, 300);
        QApplication::processEvents();
        pWindow->resize(640, 400);
        QApplication::processEvents();
    }

    QAccessibleInterface* pBarIface = QAccessible::queryAccessibleInterface(pBar);
    QAccessibleInterface* pPlainIface = QAccessible::queryAccessibleInterface(plain.menuBar());
    ASSERT_EQ(pBarIface->childCount(), 4);
    ASSERT_EQ(pPlainIface->childCount(), 4);
    const char16_t* const names[] = {u"파일(F)", u"편집(E)", u"보기(V)", u"도움말(H)"};
    const char* const keys[] = {"Alt+F", "Alt+E", "Alt+V", "Alt+H"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* pItem = pBarIface->child(i);
        QAccessibleInterface* pPlain = pPlainIface->child(i);
        ASSERT_NE(pItem, nullptr);
        EXPECT_EQ(pItem->role(), QAccessible::MenuItem);
        EXPECT_EQ(pItem->text(QAccessible::Name), AfxToQString(names[i]));
        EXPECT_EQ(pItem->text(QAccessible::Accelerator).toStdString(), keys[i]);
        EXPECT_EQ(pItem->parent(), pBarIface);
        EXPECT_EQ(pBarIface->indexOfChild(pItem), i);
        EXPECT_FALSE(pItem->state().invisible);
        const QRect onBar = pItem->rect().translated(-pBar->mapToGlobal(QPoint(0, 0)));
        EXPECT_EQ(onBar, pBar->actionGeometry(pBar->actions().at(i)));
        // As the plain window's.
        EXPECT_EQ(pItem->text(QAccessible::Name), pPlain->text(QAccessible::Name));
        EXPECT_EQ(pItem->text(QAccessible::Accelerator), pPlain->text(QAccessible::Accelerator));
        EXPECT_EQ(pItem->state().invisible, pPlain->state().invisible);
        EXPECT_EQ(onBar, pPlain->rect().translated(-plain.menuBar()->mapToGlobal(QPoint(0, 0))));
        ASSERT_NE(pItem->actionInterface(), nullptr);
        EXPECT_EQ(pItem->actionInterface()->actionNames(), pPlain->actionInterface()->actionNames());
    }
    // The drop-down menus' items are still read with their shortcuts apart.
    QAccessibleInterface* pNew = QAccessible::queryAccessibleInterface(pBar->actions().at(0)->menu())->child(0);
    EXPECT_EQ(pNew->text(QAccessible::Name), AfxToQString(u"새로 만들기(N)"));
    EXPECT_EQ(pNew->text(QAccessible::Accelerator), AfxToQString(u"Ctrl+N"));
}

TEST_F(Accessibility, StatusPanesAreNamedWithTheirState)
{
    QStatusBar* pBar = Window()->statusBar();
    QStringList names;
    for (int i = 0; i < 4; ++i) {
        auto* pPane = pBar->findChild<QLabel*>(QStringLiteral("AfxPane%1").arg(i));
        ASSERT_NE(pPane, nullptr);
        names << QAccessible::queryAccessibleInterface(pPane)->text(QAccessible::Name);
    }
    // Under the offscreen platform no lock key is on.
    EXPECT_EQ(names, QStringList({AfxToQString(u"준비"), AfxToQString(u"CAP 꺼짐"), AfxToQString(u"NUM 꺼짐"), AfxToQString(u"SCRL 꺼짐")}));

    // The message pane reads what it says.
    static_cast<CFrameWnd*>(theApp.m_pMainWnd)->SetMessageText(ID_EDIT_INSERT_RANDOM);
    auto* pMessage = pBar->findChild<QLabel*>(QStringLiteral("AfxPane0"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(pMessage)->text(QAccessible::Name), pMessage->text());
    EXPECT_NE(pMessage->text(), AfxToQString(u"준비"));
}

TEST_F(Accessibility, TheAboutBoxSaysItsTexts)
{
    QString strName;
    QString strDescription;
    QTimer::singleShot(0, [&] {
        auto* pDlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(pDlg, nullptr);
        QAccessibleInterface* pIface = QAccessible::queryAccessibleInterface(pDlg);
        strName = pIface->text(QAccessible::Name);
        strDescription = pIface->text(QAccessible::Description);
        pDlg->reject();
    });
    theApp.m_pMainWnd->SendMessage(WM_COMMAND, ID_APP_ABOUT);
    EXPECT_EQ(strName, AfxToQString(u"Korvalith 정보"));
    EXPECT_EQ(strDescription, AfxToQString(u"Korvalith, Version 1.0\nB+ 트리를 그리는 프로그램"));
}

} // namespace
