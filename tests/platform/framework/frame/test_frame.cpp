// The window layer with a small document, view and frame of its own: the
// new-document step, command routing, disabled commands, scroll bars,
// repaint on update and closing.
#include "appmain.h"
#include "dc.h"
#include "doctemplate.h"
#include "document.h"
#include "frame.h"
#include "scrollview.h"
#include "winapp.h"
#include "wnd_p.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMainWindow>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// The order in which objects are made, called and destroyed. It is global because the framework
// makes the document, frame and view from their runtime classes, so a test cannot hand them a log.
std::vector<std::string> g_log;
int g_nDraws = 0;
// The size the view reports while drawing. A new value reaches the scroll bars only with the next
// paint, so tests change it and then send ID_TEST_BUMP.
CSize g_total(0, 0);

constexpr UINT ID_TEST_BUMP = 40001;
// No message map in these test classes has an entry for this command.
constexpr UINT ID_TEST_NOBODY = 40002;

class CTestDoc : public CDocument {
    // The template makes the object through its runtime class, which needs the default
    // constructor.
    DECLARE_DYNCREATE(CTestDoc)
public:
    CTestDoc() { g_log.push_back("doc"); }
    ~CTestDoc() override { g_log.push_back("~doc"); }
    BOOL OnNewDocument() override
    {
        g_log.push_back("OnNewDocument");
        return CDocument::OnNewDocument();
    }
    void OnBump()
    {
        ++m_nBumps;
        // A null sender leaves no view out, so the test view is repainted and reports g_total
        // again.
        UpdateAllViews(nullptr);
    }
    int m_nBumps = 0;
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CTestDoc, CDocument)
BEGIN_MESSAGE_MAP(CTestDoc, CDocument)
    ON_COMMAND(ID_TEST_BUMP, &CTestDoc::OnBump)
END_MESSAGE_MAP()

class CTestView : public CScrollView {
    DECLARE_DYNCREATE(CTestView)
public:
    CTestView() { g_log.push_back("view"); }
    ~CTestView() override { g_log.push_back("~view"); }
    void OnInitialUpdate() override
    {
        g_log.push_back("OnInitialUpdate");
        CScrollView::OnInitialUpdate();
        // Starts with an empty size; the first OnDraw replaces it with g_total.
        SetScrollSizes(MM_TEXT, CSize(0, 0));
    }
    void OnDraw(CDC* pDC) override
    {
        ++g_nDraws;
        pDC->Rectangle(10, 10, 50, 30);
        // The scroll sizes are set from inside the paint, so the bars can change only after the
        // drawing has run. Tests must let events through before they look at the bars.
        SetScrollSizes(MM_TEXT, g_total);
    }
};
IMPLEMENT_DYNCREATE(CTestView, CScrollView)

class CTestFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CTestFrame)
public:
    CTestFrame() { g_log.push_back("frame"); }
    ~CTestFrame() override { g_log.push_back("~frame"); }
    // Static, because the test has to choose the failure before the framework makes the frame.
    static bool s_bFail;
    // The base class runs first and makes the view, which the log entry confirms. A failure asked
    // for by s_bFail therefore comes when a view already exists and has to be cleaned up too.
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        if (CFrameWnd::OnCreate(lpcs) == -1)
            return -1;
        g_log.push_back(GetActiveView() ? "OnCreate after view" : "OnCreate without view");
        return s_bFail ? -1 : 0;
    }
    DECLARE_MESSAGE_MAP()
};
bool CTestFrame::s_bFail = false;
IMPLEMENT_DYNCREATE(CTestFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

class WindowFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Closing the documents of an earlier test logs destructors in its TearDown, so the log is
        // emptied here, before each test.
        g_log.clear();
        g_nDraws = 0;
        g_total = CSize(0, 0);
        CTestFrame::s_bFail = false;
        m_pTemplate = new CSingleDocTemplate(1, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CTestFrame),
                                             RUNTIME_CLASS(CTestView));
        m_app.AddDocTemplate(m_pTemplate);
    }
    void TearDown() override { m_app.CloseAllDocuments(TRUE); }

    // The cast is unchecked and the pointer is null until a document has been opened, and again
    // after the main window is closed.
    CFrameWnd* Frame() { return static_cast<CFrameWnd*>(m_app.m_pMainWnd); }
    // A new document's frame shown at 400 x 300: its view's scroll area.
    QAbstractScrollArea* ShowNewDocument()
    {
        m_app.OnFileNew();
        Frame()->ShowWindow(SW_SHOW);
        QWidget* w = AfxWidgetOf(Frame());
        w->resize(400, 300);
        if (!QTest::qWaitForWindowExposed(w))
            return nullptr;
        // Lets the first paint run, so that the view has reported its size before the caller reads
        // the bars.
        QApplication::processEvents();
        return qobject_cast<QAbstractScrollArea*>(AfxWidgetOf(Frame()->GetActiveView()));
    }
    CWinApp m_app{u"Test"};
    CSingleDocTemplate* m_pTemplate = nullptr;
};

TEST_F(WindowFrame, NewDocumentMakesDocumentFrameAndViewInOrder)
{
    m_app.OnFileNew();
    ASSERT_NE(Frame(), nullptr);
    // The view appears before the OnCreate entry because the base OnCreate makes it. The document
    // is initialised only once the frame stands, and the view's first update comes last, when
    // there is a document to show.
    const std::vector<std::string> expected = {"doc", "frame", "view", "OnCreate after view", "OnNewDocument",
                                               "OnInitialUpdate"};
    EXPECT_EQ(g_log, expected);
    auto* w = qobject_cast<QMainWindow*>(AfxWidgetOf(Frame()));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->centralWidget(), AfxWidgetOf(Frame()->GetActiveView()));
    CString title;
    Frame()->GetWindowText(title);
    EXPECT_EQ(title.ToUtf8(), "제목 없음");

    // A second New reuses the one document and its frame.
    CFrameWnd* pFrame = Frame();
    CDocument* pDoc = m_pTemplate->GetOnlyDocument();
    g_log.clear();
    m_app.OnFileNew();
    EXPECT_EQ(Frame(), pFrame);
    EXPECT_EQ(m_pTemplate->GetOnlyDocument(), pDoc);
    // No constructor or destructor entries: only the contents are started afresh.
    EXPECT_EQ(g_log, (std::vector<std::string>{"OnNewDocument", "OnInitialUpdate"}));
}

TEST_F(WindowFrame, CommandsRouteToTheDocumentAndRepaintTheView)
{
    m_app.OnFileNew();
    Frame()->ShowWindow(SW_SHOW);
    QWidget* w = AfxWidgetOf(Frame());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QApplication::processEvents();
    // Taken after the pending events are done, so that the first paint is not mistaken for the one
    // the command causes.
    const int nBefore = g_nDraws;
    // The handler is in the document, so the frame must pass the query on to it for the command to
    // count as enabled.
    EXPECT_TRUE(Frame()->IsCommandEnabled(ID_TEST_BUMP));
    Frame()->SendMessage(WM_COMMAND, ID_TEST_BUMP, 0);
    auto* pDoc = static_cast<CTestDoc*>(m_pTemplate->GetOnlyDocument());
    EXPECT_EQ(pDoc->m_nBumps, 1);
    QApplication::processEvents();
    // Only more draws are required, not exactly one, since a window may be painted more than once.
    EXPECT_GT(g_nDraws, nBefore);
}

TEST_F(WindowFrame, CommandsWithoutHandlerAreDisabledAndDoNothing)
{
    m_app.OnFileNew();
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_TEST_NOBODY));
    // The result 1 tells that no handler took the command.
    EXPECT_EQ(Frame()->SendMessage(WM_COMMAND, ID_TEST_NOBODY, 0), 1);
}

TEST_F(WindowFrame, ScrollBarsOnlyWhenTheDrawingIsLarger)
{
    QAbstractScrollArea* pArea = ShowNewDocument();
    ASSERT_NE(pArea, nullptr);
    // A maximum of 0 means that there is nothing to scroll in that direction.
    EXPECT_EQ(pArea->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(pArea->horizontalScrollBar()->maximum(), 0);

    // Much taller than the 300 high window but narrower than its 400, so only the vertical bar may
    // gain a range.
    g_total = CSize(100, 3000);
    Frame()->SendMessage(WM_COMMAND, ID_TEST_BUMP, 0);
    // The repaint passes the new total to SetScrollSizes; the second round handles events that
    // this change posts in turn.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_GT(pArea->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(pArea->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(pArea->verticalScrollBar()->pageStep(), 300);   // a tenth of the total
    EXPECT_EQ(pArea->verticalScrollBar()->singleStep(), 30);  // a tenth of a page

    // The scroll position reaches the context through OnPrepareDC.
    pArea->verticalScrollBar()->setValue(120);
    auto* pView = static_cast<CScrollView*>(Frame()->GetActiveView());
    EXPECT_EQ(pView->GetDeviceScrollPosition().y, 120);
    CDC dc;
    pView->OnPrepareDC(&dc);
    EXPECT_EQ(dc.GetViewportOrg().y, -120);
}

TEST_F(WindowFrame, ZoomScalesTheDrawingItsSizesItsPointsAndItsKeys)
{
    m_app.OnFileNew();
    Frame()->ShowWindow(SW_SHOW);
    QWidget* w = AfxWidgetOf(Frame());
    w->resize(400, 300);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    auto* pArea = qobject_cast<QAbstractScrollArea*>(AfxWidgetOf(Frame()->GetActiveView()));
    auto* pView = static_cast<CScrollView*>(Frame()->GetActiveView());
    g_total = CSize(1000, 2000);
    Frame()->SendMessage(WM_COMMAND, ID_TEST_BUMP, 0);
    QApplication::processEvents();
    pArea->viewport()->grab(); // the first paint sets the sizes, and the bars come
    QApplication::processEvents();
    // Kept as the reference for the comparison at the end, after the zoom is back at 100.
    const QImage atFirst = pArea->viewport()->grab().toImage();
    // A threshold instead of exact black, so that a softened outline still counts as dark.
    auto dark = [](const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    EXPECT_TRUE(dark(atFirst, 10, 10));
    // The point (20, 20) lies inside the box, so it shows that only the outline is dark.
    EXPECT_FALSE(dark(atFirst, 20, 20));

    EXPECT_EQ(pView->SetZoom(200), 200);
    QApplication::processEvents();
    int nMapMode = 0;
    SIZE total{}, page{}, line{};
    pView->GetDeviceScrollSizes(nMapMode, total, page, line);
    // The device sizes grow with the zoom: 1000 x 2000 at 200 percent is 2000 x 4000.
    EXPECT_EQ(CSize(total), CSize(2000, 4000));
    EXPECT_EQ(pView->GetTotalSize(), CSize(1000, 2000)); // the drawing's own size stays
    // With both bars at 0 a pixel's position is the drawing's coordinate times the zoom, which the
    // checks below rely on.
    pArea->horizontalScrollBar()->setValue(0);
    pArea->verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    const QImage zoomed = pArea->viewport()->grab().toImage();

    // The box from (10, 10) to (50, 30) runs from (20, 20) to (100, 60).
    auto darkIn = [&](int x0, int x1, int y0, int y1) {
        // Both bounds are included and one dark pixel is enough, so an edge may lie anywhere in
        // the range whatever the width of the scaled pen.
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (dark(zoomed, x, y))
                    return true;
        return false;
    };
    EXPECT_TRUE(dark(zoomed, 20, 40));
    EXPECT_TRUE(darkIn(96, 99, 40, 40));
    EXPECT_TRUE(darkIn(60, 60, 56, 59));
    EXPECT_FALSE(darkIn(101, 120, 40, 40));
    // This corner was dark at 100 percent, so the old box must be gone and not merely painted
    // over.
    EXPECT_FALSE(dark(zoomed, 10, 10));
    CRect rc(10, 10, 50, 30);
    pView->DocToClient(&rc);
    EXPECT_EQ(rc, CRect(20, 20, 100, 60));
    CPoint pt(100, 60);
    pView->ClientToDoc(&pt);
    // The way back divides by the zoom: 100 / 2 is 50 and 60 / 2 is 30.
    EXPECT_EQ(pt, CPoint(50, 30));

    // What is asked to show, shows: the bottom of the drawing, scrolled to.
    pView->EnsureVisible(CRect(0, 1900, 10, 1990));
    // DocToClient changes the rectangle in place, after zoom and scrolling. Unscrolled, the bottom
    // would be at 1990 * 2 = 3980, far below the window, so the checks pass only if EnsureVisible
    // has scrolled.
    CRect rcBottom(0, 1900, 10, 1990);
    pView->DocToClient(&rcBottom);
    CRect rcClient;
    pView->GetClientRect(&rcClient);
    EXPECT_GE(rcBottom.top, 0);
    EXPECT_LE(rcBottom.bottom, rcClient.bottom);

    // Paper is never zoomed: a printing context keeps its origin.
    CDC dcPrint;
    dcPrint.m_bPrinting = TRUE;
    pView->OnPrepareDC(&dcPrint);
    // The view is still scrolled down from EnsureVisible, so a zero origin shows that the scroll
    // offset is left out for paper.
    EXPECT_EQ(dcPrint.GetViewportOrg(), CPoint(0, 0));

    // The keys zoom only a view that asks for them.
    QTest::keyClick(pArea, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(pView->GetZoom(), 200);
    pView->EnableZoomKeys();
    struct Step {
        Qt::Key key;
        int nZoom;
    };
    // Each step starts from the zoom the last one left, beginning at 200, so their order matters.
    // The equals key zooms in like plus, and 0 goes straight back to 100.
    const Step steps[] = {{Qt::Key_Plus, 250}, {Qt::Key_Equal, 300}, {Qt::Key_Minus, 250}, {Qt::Key_0, 100}};
    for (const Step& step : steps) {
        QTest::keyClick(pArea, step.key, Qt::ControlModifier);
        EXPECT_EQ(pView->GetZoom(), step.nZoom) << step.key;
    }
    // One wheel notch is 120 units, so -240 is two notches down.
    QWheelEvent wheel(QPointF(50, 50), pArea->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -240),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pArea->viewport(), &wheel);
    EXPECT_EQ(pView->GetZoom(), 75); // two notches down from 100

    // The ends of the range hold, and 100 paints as before.
    EXPECT_EQ(pView->SetZoom(1000), CScrollView::kMaxZoom);
    EXPECT_FALSE(pView->ZoomIn());
    EXPECT_EQ(pView->SetZoom(1), CScrollView::kMinZoom);
    EXPECT_FALSE(pView->ZoomOut());
    pView->SetZoom(100);
    pArea->horizontalScrollBar()->setValue(0);
    pArea->verticalScrollBar()->setValue(0);
    QApplication::processEvents();
    // Compared pixel for pixel, which needs the zoom and both scroll positions back where they
    // were for the first image.
    EXPECT_EQ(pArea->viewport()->grab().toImage(), atFirst);
}

// The keyboard scrolls by what is on the screen: Page Down by the window,
// the arrows by the view's key line (the bars' line while it sets none).
// The bars' own page and line stay a tenth of the total and of a page.
TEST_F(WindowFrame, PageKeysScrollByTheWindowAndArrowsByTheKeyLine)
{
    QAbstractScrollArea* pArea = ShowNewDocument();
    ASSERT_NE(pArea, nullptr);
    auto* pView = static_cast<CScrollView*>(Frame()->GetActiveView());
    g_total = CSize(2000, 3000);
    Frame()->SendMessage(WM_COMMAND, ID_TEST_BUMP, 0);
    QApplication::processEvents();
    QScrollBar* h = pArea->horizontalScrollBar();
    QScrollBar* v = pArea->verticalScrollBar();
    ASSERT_GT(v->maximum(), 1000);
    ASSERT_GT(h->maximum(), 1000);
    // Read after the repaint, because a horizontal bar that appears takes its height from the
    // viewport.
    const int cy = pArea->viewport()->height();
    ASSERT_GT(cy, 100);
    pArea->setFocus();

    struct Case {
        // Each direction falls back by itself: with (12, 0) the Down key moves by the bar's line
        // of 30. Without a key line Right moves 20, since 2000 / 10 is a page of 200 and a tenth
        // of that is 20.
        CSize keyLine; // what the view sets; (0, 0) for none
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QPoint move;
    };
    const Case cases[] = {
        {CSize(0, 0), Qt::Key_PageDown, Qt::NoModifier, {0, cy}},
        {CSize(0, 0), Qt::Key_PageUp, Qt::NoModifier, {0, -cy}},
        {CSize(0, 0), Qt::Key_PageDown, Qt::KeypadModifier, {0, cy}},
        {CSize(0, 0), Qt::Key_Down, Qt::NoModifier, {0, 30}},
        {CSize(0, 0), Qt::Key_Right, Qt::NoModifier, {20, 0}},
        {CSize(12, 20), Qt::Key_Down, Qt::NoModifier, {0, 20}},
        {CSize(12, 20), Qt::Key_Up, Qt::NoModifier, {0, -20}},
        {CSize(12, 20), Qt::Key_Right, Qt::NoModifier, {12, 0}},
        {CSize(12, 20), Qt::Key_Left, Qt::KeypadModifier, {-12, 0}},
        {CSize(12, 20), Qt::Key_PageDown, Qt::NoModifier, {0, cy}},
        {CSize(12, 0), Qt::Key_Down, Qt::NoModifier, {0, 30}},
    };
    // Far enough from both ends that no move in the table is cut short.
    const QPoint ptMiddle(1000, 1500);
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.mods).toString().toStdString() + " with a key line of " +
                     std::to_string(c.keyLine.cx) + "x" + std::to_string(c.keyLine.cy));
        // Set for each case, as the view would otherwise keep the key line of the one before.
        pView->SetKeyLineSize(c.keyLine);
        h->setValue(ptMiddle.x());
        v->setValue(ptMiddle.y());
        QTest::keyClick(pArea, c.key, c.mods);
        // Comparing both axes also catches a key that moves the other bar.
        EXPECT_EQ(QPoint(h->value(), v->value()) - ptMiddle, c.move);
        // The key line belongs to the keyboard alone and must not change the steps of the bars.
        EXPECT_EQ(v->pageStep(), 300);
        EXPECT_EQ(v->singleStep(), 30);
    }

    // Near the end a page goes as far as there is.
    v->setValue(v->maximum() - 5);
    // Only 5 units are left and a page is more than 100, so the bar stops at its maximum.
    QTest::keyClick(pArea, Qt::Key_PageDown);
    EXPECT_EQ(v->value(), v->maximum());

    // A drawing that only scrolls sideways pages sideways, by the window's width.
    g_total = CSize(3000, 10);
    Frame()->SendMessage(WM_COMMAND, ID_TEST_BUMP, 0);
    QApplication::processEvents();
    // Page Down turns sideways only when there is no vertical range, so this has to hold before
    // the key is sent.
    ASSERT_EQ(v->maximum(), 0);
    h->setValue(0);
    QTest::keyClick(pArea, Qt::Key_PageDown);
    EXPECT_EQ(h->value(), pArea->viewport()->width());
}

TEST_F(WindowFrame, FailingCreationFailsTheNewDocument)
{
    CTestFrame::s_bFail = true;
    // A null path asks for a new document. When the frame cannot be made, neither the document nor
    // a main window may stay behind.
    EXPECT_EQ(m_pTemplate->OpenDocumentFile(nullptr), nullptr);
    EXPECT_EQ(m_pTemplate->GetOnlyDocument(), nullptr);
    EXPECT_EQ(Frame(), nullptr);
    CCommandLineInfo cmdInfo;
    // A command line left at its defaults also asks for a new document, so the failing creation
    // runs a second time and the count below covers both attempts.
    EXPECT_FALSE(m_app.ProcessShellCommand(cmdInfo));
    // Everything made on the way is gone again.
    int nMade = 0;
    // A constructor's entry counts 1, a destructor's -1 and other entries 0, so a sum of 0 means
    // that as many objects were destroyed as were made.
    for (const std::string& s : g_log)
        nMade += s == "doc" || s == "frame" || s == "view" ? 1 : s[0] == '~' ? -1 : 0;
    EXPECT_EQ(nMade, 0);
}

TEST_F(WindowFrame, ClosingTheMainWindowClosesEverything)
{
    m_app.OnFileNew();
    Frame()->ShowWindow(SW_SHOW);
    QWidget* w = AfxWidgetOf(Frame());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    g_log.clear();
    // Closes the Qt window itself, as a user would. The checks follow without processing events,
    // so all the cleaning up has to happen within this call.
    w->close();
    EXPECT_EQ(m_app.m_pMainWnd, nullptr);
    EXPECT_EQ(m_pTemplate->GetOnlyDocument(), nullptr);
    // The view goes before the frame that holds it, and the document goes last, once no view is
    // left to refer to it.
    EXPECT_EQ(g_log, (std::vector<std::string>{"~view", "~frame", "~doc"}));
}
} // namespace
