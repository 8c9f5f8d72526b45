// Print preview inside a main frame, used as a person uses it: opened from
// the File menu, paged through, closed by its button and by Escape.
#include "app_fixture.h"
#include "doctemplate.h"
#include "frame.h"
#include "preview.h"
#include "preview_p.h"
#include "print.h"
#include "printdlg.h"
#include "statusbar.h"
#include "toolbar.h"
#include "winapp.h"
#include "wnd_p.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QPointer>
#include <QProcess>
#include <QWheelEvent>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Drives the print preview of a single-document frame with menu commands, button clicks, keys, the
// wheel and the mouse, and checks the page shown, the zoom, the status text and what is put back
// on closing. The fixture builds an application with one document template, fills the tree and
// shows the window; its frame carries a toolbar and a status bar because the preview changes both.
// Tests open the preview from the menu or by WM_COMMAND, then read its state through
// CPreviewWidget::Of and through child widgets found by object name. The helpers look widgets up
// afresh on every call, since the preview exists only between opening and closing.
class CPreviewTestFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CPreviewTestFrame)
public:
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        // The base class runs first because both bars are created as children of this window.
        // Returning -1 from OnCreate makes the creation of the frame fail.
        if (CFrameWnd::OnCreate(lpcs) == -1)
            return -1;
        // A single ID_SEPARATOR gives the bar one pane, index 0, which shows the prompts and the
        // page numbers that Status() reads.
        static const UINT indicators[] = {ID_SEPARATOR};
        if (!m_wndToolBar.CreateEx(this) || !m_wndToolBar.LoadToolBar(IDR_MAINFRAME) ||
            !m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(indicators, 1))
            return -1;
        return 0;
    }
    CToolBar m_wndToolBar;
    CStatusBar m_wndStatusBar;
    DECLARE_MESSAGE_MAP()
};
// The document template creates the frame from its RUNTIME_CLASS, which needs dynamic creation.
IMPLEMENT_DYNCREATE(CPreviewTestFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(CPreviewTestFrame, CFrameWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

class PrintPreview : public ::testing::Test {
protected:
    // The order matters: the template must be registered before OnFileNew, which makes the
    // document, frame and view from it, and the tree is filled before the window shows. A failed
    // ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        AfxResetPrinterChoice();
        m_app.AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CKorvalithDoc),
                                                    RUNTIME_CLASS(CPreviewTestFrame), RUNTIME_CLASS(CKorvalithView)));
        m_app.OnFileNew();
        ASSERT_NE(Frame(), nullptr);
        auto* pDoc = static_cast<CKorvalithDoc*>(Frame()->GetActiveDocument());
        // 7919 shares no factor with 1000, so k = 0 to 999 yields every key from 0 to 999 exactly
        // once, in scattered order: 0, 919, 838, 757 and so on. The largest product, 999 * 7919,
        // fits easily in an int. With m_nKeys at 0 nothing is added.
        for (int k = 0; k < m_nKeys; ++k)
            pDoc->m_tree.Insert((k * 7919) % 1000, CString::FromUtf8(std::string("v").append(std::to_string(k))), false);
        Frame()->ShowWindow(SW_SHOW);
        Main()->resize(800, 600);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main()));
        QApplication::processEvents();
    }
    // Goes through m_app rather than Frame(), because one test has already closed the frame by now
    // and left m_pMainWnd null.
    void TearDown() override { m_app.CloseAllDocuments(TRUE); }

    CPreviewTestFrame* Frame() { return static_cast<CPreviewTestFrame*>(m_app.m_pMainWnd); }
    QMainWindow* Main() { return qobject_cast<QMainWindow*>(AfxWidgetOf(Frame())); }
    // Null when no preview exists. findChild also finds hidden children, so a null result means
    // the widget has gone from the window, not just from sight.
    QWidget* Preview() { return Main()->findChild<QWidget*>(QStringLiteral("printPreview")); }
    // Needs an open preview, as the result of Preview() is dereferenced unchecked; tests assert it
    // first. An unknown name gives null.
    QToolButton* Button(const char* name) { return Preview()->findChild<QToolButton*>(QString::fromLatin1(name)); }
    std::string Status() { return Frame()->m_wndStatusBar.GetPaneText(0).ToUtf8(); }
    QAbstractScrollArea* ViewArea() { return qobject_cast<QAbstractScrollArea*>(AfxWidgetOf(Frame()->GetActiveView())); }
    // Searches the menus under every title on the menu bar for the item and triggers it as a click
    // would. The text is compared by its beginning, so anything that follows the words in the
    // label does not matter. If no item matches, nothing opens and the caller's check on Preview()
    // fails.
    void OpenFromMenu()
    {
        for (QAction* pMenu : Main()->menuBar()->actions())
            if (pMenu->menu())
                for (QAction* a : pMenu->menu()->actions())
                    if (a->text().startsWith(QString::fromUtf16(u"인쇄 미리 보기")))
                        a->trigger();
        QApplication::processEvents();
    }

    CWinApp m_app{u"Korvalith"};
    int m_nKeys = 1000; // put into the tree before the window shows
};

// The document's own first key only.
class PrintPreviewSmallTree : public PrintPreview {
protected:
    // Set in the constructor because the base SetUp, which runs after construction, reads it.
    PrintPreviewSmallTree() { m_nKeys = 0; }
};

} // namespace

TEST_F(PrintPreview, OpensFromTheMenuPagesThroughAndClosesAsItWas)
{
    // Kept so that the end of the test can tell that the very same view widget returns as the
    // central widget, not a new one.
    QWidget* pViewWidget = ViewArea();
    ASSERT_NE(pViewWidget, nullptr);
    ViewArea()->verticalScrollBar()->setValue(700);
    // Read back because a scroll bar clamps what it is given: with a maximum below 700 the real
    // position is that maximum. It must be above 0, or the later check that the position returned
    // would prove nothing.
    const int nScroll = ViewArea()->verticalScrollBar()->value();
    ASSERT_GT(nScroll, 0);
    QWidget* pToolBar = AfxWidgetOf(&Frame()->m_wndToolBar);
    ASSERT_TRUE(pToolBar->isVisible());

    OpenFromMenu();
    ASSERT_NE(Preview(), nullptr);
    EXPECT_TRUE(AfxIsPrintPreviewOpen(Frame()));
    EXPECT_EQ(Main()->centralWidget(), Preview());
    EXPECT_FALSE(pToolBar->isVisible());
    EXPECT_EQ(Status(), "페이지 1");
    EXPECT_FALSE(Button("prev")->isEnabled());
    EXPECT_FALSE(Button("zoomOut")->isEnabled());
    EXPECT_EQ(Button("print")->text().toStdString(), "인쇄(&P)...");
    EXPECT_EQ(Button("close")->text().toStdString(), "닫기(&C)");

    Button("next")->click();
    EXPECT_EQ(Status(), "페이지 2");
    EXPECT_TRUE(Button("prev")->isEnabled());
    // Two-page mode starts at the current page, so page 2 becomes 2-3, and the button's text now
    // offers the way back to one page.
    Button("numPages")->click();
    EXPECT_EQ(Status(), "페이지 2-3");
    EXPECT_EQ(Button("numPages")->text().toStdString(), "한 페이지(&O)");
    // Moves by one page even with two shown: from 2-3 to 1-2, not by a whole pair.
    Button("prev")->click();
    // The bar's text adds how many pages there are.
    const UINT nPages = CPreviewWidget::Of(Frame())->PageCount();
    ASSERT_GT(nPages, 2u);
    EXPECT_EQ(Preview()->findChild<QLabel*>(QStringLiteral("pageText"))->text().toStdString(),
              "페이지 1-2 / " + std::to_string(nPages));
    // There are three zoom levels, 0 to 2. Two clicks reach the highest and disable zoomIn; two
    // clicks back reach the lowest and disable zoomOut.
    Button("zoomIn")->click();
    Button("zoomIn")->click();
    EXPECT_FALSE(Button("zoomIn")->isEnabled());
    Button("zoomOut")->click();
    Button("zoomOut")->click();
    EXPECT_FALSE(Button("zoomOut")->isEnabled());
    QApplication::processEvents();
    const QImage shot = Main()->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    if (!qEnvironmentVariableIsEmpty("KORVALITH_SCREENSHOT_DIR"))
        shot.save(qEnvironmentVariable("KORVALITH_SCREENSHOT_DIR") + QStringLiteral("/preview.png"));

    // The close button's prompt while the pointer rests on it.
    QEvent enter(QEvent::Enter);
    // sendEvent delivers at once, so the prompt can be checked on the next line without running
    // the event loop.
    QApplication::sendEvent(Button("close"), &enter);
    EXPECT_EQ(Status(), "인쇄 미리 보기 모드를 닫습니다.");
    EXPECT_EQ(Button("close")->toolTip().toStdString(), "미리 보기 취소");

    Button("close")->click();
    QApplication::processEvents();
    EXPECT_FALSE(AfxIsPrintPreviewOpen(Frame()));
    EXPECT_EQ(Main()->centralWidget(), pViewWidget);
    EXPECT_TRUE(pViewWidget->isVisible());
    EXPECT_TRUE(pToolBar->isVisible());
    EXPECT_EQ(ViewArea()->verticalScrollBar()->value(), nScroll);
    EXPECT_EQ(Status(), "준비");
    QApplication::processEvents();
    EXPECT_EQ(Preview(), nullptr);
}

TEST_F(PrintPreview, EscapeClosesItAndHiddenBarsStayHidden)
{
    QWidget* pToolBar = AfxWidgetOf(&Frame()->m_wndToolBar);
    // Hidden before the preview opens, so that the last check can tell restoring the earlier state
    // from simply showing the bars again.
    Frame()->ShowControlBar(&Frame()->m_wndToolBar, FALSE, FALSE);
    Frame()->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
    ASSERT_TRUE(AfxIsPrintPreviewOpen(Frame()));
    Main()->activateWindow();
    QApplication::processEvents();
    // Goes to the child that holds the focus within the preview, or to the preview itself if none
    // does.
    QTest::keyClick(Preview()->focusWidget() ? Preview()->focusWidget() : Preview(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(AfxIsPrintPreviewOpen(Frame()));
    EXPECT_EQ(Main()->centralWidget(), ViewArea());
    EXPECT_FALSE(pToolBar->isVisible());
}

TEST_F(PrintPreview, ShowsTheSamePagesAsPrinting)
{
    Frame()->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
    ASSERT_TRUE(AfxIsPrintPreviewOpen(Frame()));
    QToolButton* pNext = Button("next");
    int nPages = 1;
    // Starts at 1 for the page already shown and adds one for each click, so three pages take two
    // clicks. The limit of 100 ends the loop should the button stay enabled.
    while (pNext->isEnabled() && nPages < 100) {
        pNext->click();
        ++nPages;
    }
    EXPECT_EQ(Status(), "페이지 " + std::to_string(nPages));
    AfxClosePrintPreview(Frame());

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("same.pdf"));
    // The pointer refers to the storage of pdf, which has to stay alive and unchanged during the
    // call.
    ASSERT_TRUE(AfxPrintViewDirect(Frame()->GetActiveView(), reinterpret_cast<LPCWSTR>(pdf.utf16())));
    QProcess p;
    // Needs the pdfinfo tool on the path; without it the output is empty and the check below
    // fails. The spaces in the text searched for match the column layout of pdfinfo.
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished();
    EXPECT_NE(QString::fromUtf8(p.readAllStandardOutput()).indexOf(QStringLiteral("Pages:           %1").arg(nPages)), -1);
}

namespace {
// The preview's scroll bars and its pages' canvas.
QScrollArea* PreviewArea(QWidget* pPreview) { return pPreview->findChild<QScrollArea*>(); }
// The canvas is the widget inside the scroll area, so it moves and grows under a fixed viewport
// when scrolled or zoomed.
QWidget* Canvas(QWidget* pPreview) { return PreviewArea(pPreview)->widget(); }
} // namespace

TEST_F(PrintPreview, PageKeysAndArrowsTurnThePagesOfTheWholePageView)
{
    OpenFromMenu();
    ASSERT_NE(Preview(), nullptr);
    Main()->activateWindow();
    QApplication::processEvents();
    QWidget* pFocus = QApplication::focusWidget();
    ASSERT_EQ(pFocus, Canvas(Preview()));
    const UINT nPages = CPreviewWidget::Of(Frame())->PageCount();
    // The key sequence below goes as far as page 4.
    ASSERT_GT(nPages, 3u);
    auto* pLabel = Preview()->findChild<QLabel*>(QStringLiteral("pageText"));
    EXPECT_EQ(pLabel->text().toStdString(), "페이지 1 / " + std::to_string(nPages));
    const QImage first = Canvas(Preview())->grab().toImage();
    if (!qEnvironmentVariableIsEmpty("KORVALITH_SCREENSHOT_DIR"))
        Main()->grab().save(qEnvironmentVariable("KORVALITH_SCREENSHOT_DIR") + QStringLiteral("/preview_before_page_down.png"));

    struct Step {
        Qt::Key key;
        UINT nPage;
    };
    // From page 1 the keys lead through 2, 3, 2, 3, 4, 3, 2 and 1; the last Page Up finds no
    // earlier page and stays on 1. The arrows act like the page keys here because the whole page
    // is in view.
    const Step steps[] = {{Qt::Key_PageDown, 2}, {Qt::Key_PageDown, 3}, {Qt::Key_PageUp, 2}, {Qt::Key_Down, 3},
                          {Qt::Key_Right, 4},    {Qt::Key_Up, 3},       {Qt::Key_Left, 2},   {Qt::Key_PageUp, 1},
                          {Qt::Key_PageUp, 1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
        QTest::keyClick(QApplication::focusWidget(), step.key);
        EXPECT_EQ(CPreviewWidget::Of(Frame())->CurrentPage(), step.nPage);
        EXPECT_EQ(Status(), "페이지 " + std::to_string(step.nPage));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    QApplication::processEvents();
    EXPECT_EQ(pLabel->text().toStdString(), "페이지 2 / " + std::to_string(nPages));
    const QImage second = Canvas(Preview())->grab().toImage();
    EXPECT_NE(first, second);
    if (!qEnvironmentVariableIsEmpty("KORVALITH_SCREENSHOT_DIR"))
        Main()->grab().save(qEnvironmentVariable("KORVALITH_SCREENSHOT_DIR") + QStringLiteral("/preview_after_page_down.png"));

    // The last page stays the last.
    for (UINT i = 0; i < nPages + 2; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    // The loop started on page 2 and pressed the key nPages + 2 times, more than the nPages - 2
    // needed, so the surplus presses must have left the last page in place.
    EXPECT_EQ(CPreviewWidget::Of(Frame())->CurrentPage(), nPages);
    EXPECT_FALSE(Button("next")->isEnabled());
}

// Home and End go to the first and the last page, also zoomed in, and with
// two pages side by side, to the last two.
TEST_F(PrintPreview, HomeAndEndGoToTheFirstAndTheLastPage)
{
    OpenFromMenu();
    ASSERT_NE(Preview(), nullptr);
    Main()->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), Canvas(Preview()));
    CPreviewWidget* p = CPreviewWidget::Of(Frame());
    const UINT nPages = p->PageCount();
    ASSERT_GT(nPages, 3u);
    auto* pLabel = Preview()->findChild<QLabel*>(QStringLiteral("pageText"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    ASSERT_EQ(p->CurrentPage(), 2u);

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        UINT nPage;
    };
    // Each key comes twice in a row to show that it does nothing more once there, then once with
    // the keypad modifier, which must make no difference.
    const Step steps[] = {{Qt::Key_End, Qt::NoModifier, nPages},   {Qt::Key_End, Qt::NoModifier, nPages},
                          {Qt::Key_Home, Qt::NoModifier, 1},       {Qt::Key_Home, Qt::NoModifier, 1},
                          {Qt::Key_End, Qt::KeypadModifier, nPages}, {Qt::Key_Home, Qt::KeypadModifier, 1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(QKeySequence(step.key | step.mods).toString().toStdString());
        QTest::keyClick(QApplication::focusWidget(), step.key, step.mods);
        EXPECT_EQ(p->CurrentPage(), step.nPage);
        EXPECT_EQ(pLabel->text().toStdString(), "페이지 " + std::to_string(step.nPage) + " / " + std::to_string(nPages));
        EXPECT_EQ(Button("prev")->isEnabled(), step.nPage > 1);
        EXPECT_EQ(Button("next")->isEnabled(), step.nPage < nPages);
    }
    if (!qEnvironmentVariableIsEmpty("KORVALITH_SCREENSHOT_DIR")) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QApplication::processEvents();
        Main()->grab().save(qEnvironmentVariable("KORVALITH_SCREENSHOT_DIR") + QStringLiteral("/preview_end.png"));
    }

    // Zoomed in and scrolled down, End shows the last page from its top.
    Button("zoomIn")->click();
    Button("zoomIn")->click();
    QApplication::processEvents();
    QScrollBar* v = PreviewArea(Preview())->verticalScrollBar();
    ASSERT_GT(v->maximum(), 0);
    // Half-way down, so that the 0 expected after End can come only from a reset of the scroll
    // position.
    v->setValue(v->maximum() / 2);
    // Sent to the canvas itself, so the result does not depend on where the focus is after the
    // button clicks.
    QTest::keyClick(Canvas(Preview()), Qt::Key_End);
    EXPECT_EQ(p->CurrentPage(), nPages);
    EXPECT_EQ(v->value(), 0);
    QTest::keyClick(Canvas(Preview()), Qt::Key_Home);
    EXPECT_EQ(p->CurrentPage(), 1u);

    // Two pages: End shows the last two, the last on the right.
    Button("zoomOut")->click();
    Button("zoomOut")->click();
    Button("numPages")->click();
    QApplication::processEvents();
    ASSERT_EQ(p->NumPages(), 2u);
    QTest::keyClick(Canvas(Preview()), Qt::Key_End);
    // CurrentPage is the left page of the pair: with 10 pages, End gives 9 and shows 9-10.
    EXPECT_EQ(p->CurrentPage(), nPages - 1);
    EXPECT_FALSE(Button("next")->isEnabled());
    QTest::keyClick(Canvas(Preview()), Qt::Key_Home);
    EXPECT_EQ(p->CurrentPage(), 1u);
}

TEST_F(PrintPreview, TheWheelTurnsWholePagesAndScrollsAZoomedOneUntilItsEdge)
{
    OpenFromMenu();
    ASSERT_NE(Preview(), nullptr);
    QWidget* pCanvas = Canvas(Preview());
    const QPoint ptMiddle = pCanvas->rect().center();
    // Sends one wheel event with an angle delta, where 120 is one notch and a negative value turns
    // towards the user. The local point is taken before any zooming and stays inside the canvas as
    // that grows; its global position is worked out anew for each event.
    auto wheel = [&](int nDelta) {
        QWheelEvent e(QPointF(ptMiddle), QPointF(pCanvas->mapToGlobal(ptMiddle)), QPoint(), QPoint(0, nDelta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(pCanvas, &e);
        QApplication::processEvents();
    };
    CPreviewWidget* p = CPreviewWidget::Of(Frame());
    wheel(-120);
    EXPECT_EQ(p->CurrentPage(), 2u);
    wheel(-60); // half a notch: nothing yet
    EXPECT_EQ(p->CurrentPage(), 2u);
    // The two halves add up to a full notch, so the first one must have been remembered.
    wheel(-60);
    EXPECT_EQ(p->CurrentPage(), 3u);
    wheel(120);
    EXPECT_EQ(p->CurrentPage(), 2u);

    // Zoomed in, the wheel scrolls down the page, and turns it at the bottom.
    Button("zoomIn")->click();
    Button("zoomIn")->click();
    QApplication::processEvents();
    QScrollBar* v = PreviewArea(Preview())->verticalScrollBar();
    ASSERT_GT(v->maximum(), 0);
    EXPECT_EQ(v->value(), 0);
    wheel(-120);
    EXPECT_EQ(p->CurrentPage(), 2u);
    EXPECT_GT(v->value(), 0);
    int nTurns = 0;
    // How many notches the page takes depends on its height, so the loop runs until the page
    // turns; the limit of 1000 ends it if that does not happen.
    while (p->CurrentPage() == 2u && nTurns < 1000) {
        wheel(-120);
        ++nTurns;
    }
    EXPECT_EQ(p->CurrentPage(), 3u);
    EXPECT_EQ(v->value(), 0); // the next page from its top
    // The view is at the top edge of page 3, so a single notch up turns back at once.
    wheel(120);
    EXPECT_EQ(p->CurrentPage(), 2u);
    EXPECT_EQ(v->value(), v->maximum()); // the previous one from its bottom
    // Page Down goes a window at a time within the page.
    v->setValue(0);
    QTest::keyClick(pCanvas, Qt::Key_PageDown);
    EXPECT_EQ(p->CurrentPage(), 2u);
    // A scroll bar clamps its value, so this also needs a zoomed page at least two windows high.
    EXPECT_EQ(v->value(), v->pageStep());
}

TEST_F(PrintPreview, AClickZoomsInAtThePointAndAClickAtTheHighestZoomShowsTheWholePage)
{
    OpenFromMenu();
    ASSERT_NE(Preview(), nullptr);
    QWidget* pCanvas = Canvas(Preview());
    QScrollArea* pArea = PreviewArea(Preview());
    CPreviewWidget* p = CPreviewWidget::Of(Frame());
    // Low on the page and to its right: the zoomed page keeps that point under the pointer.
    const QPoint ptClick(pCanvas->width() / 2 + 60, pCanvas->height() - 60);
    // The same point in viewport coordinates. Zooming moves and enlarges the canvas under the
    // viewport, so this stands for a pointer that is held still.
    const QPoint ptWindow = pCanvas->mapTo(pArea->viewport(), ptClick);
    QTest::mouseClick(pCanvas, Qt::LeftButton, {}, ptClick);
    QApplication::processEvents();
    EXPECT_EQ(p->ZoomLevel(), 1);
    EXPECT_TRUE(Button("zoomOut")->isEnabled());
    EXPECT_GT(pArea->verticalScrollBar()->value(), 0);
    // What is under the pointer now is the canvas point that was clicked, scaled up.
    const QPoint ptNow = pCanvas->mapFrom(pArea->viewport(), ptWindow);
    EXPECT_GT(ptNow.y(), pCanvas->height() / 2);

    // Mapped back to the canvas before each click, because the previous one changed the canvas's
    // size and position.
    QTest::mouseClick(pCanvas, Qt::LeftButton, {}, pCanvas->mapFrom(pArea->viewport(), ptWindow));
    QApplication::processEvents();
    EXPECT_EQ(p->ZoomLevel(), 2);
    EXPECT_FALSE(Button("zoomIn")->isEnabled());
    QTest::mouseClick(pCanvas, Qt::LeftButton, {}, pCanvas->mapFrom(pArea->viewport(), ptWindow));
    QApplication::processEvents();
    EXPECT_EQ(p->ZoomLevel(), 0);
    EXPECT_FALSE(Button("zoomOut")->isEnabled());
    // At level 0 the whole page fits the window, leaving nothing to scroll.
    EXPECT_EQ(pArea->verticalScrollBar()->maximum(), 0);
}

TEST_F(PrintPreviewSmallTree, ItRedrawsAndCountsThePagesAgainWhenTheTreeGrows)
{
    OpenFromMenu();
    ASSERT_NE(Preview(), nullptr);
    CPreviewWidget* p = CPreviewWidget::Of(Frame());
    EXPECT_EQ(p->PageCount(), 1u);
    EXPECT_FALSE(Button("next")->isEnabled());
    QApplication::processEvents();
    const QImage before = Canvas(Preview())->grab().toImage();

    // Ctrl+I, as the user presses it with the preview open, until a second page is needed.
    Main()->activateWindow();
    QApplication::processEvents();
    int nPresses = 0;
    // Watches the page count rather than a fixed number of keys, so it does not rely on how many
    // keys fill a page. If 2000 presses are not enough, the check after the loop fails.
    while (p->PageCount() == 1u && nPresses < 2000) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_I, Qt::ControlModifier);
        ++nPresses;
    }
    EXPECT_GT(p->PageCount(), 1u);
    EXPECT_TRUE(Button("next")->isEnabled());
    EXPECT_EQ(Preview()->findChild<QLabel*>(QStringLiteral("pageText"))->text().toStdString(),
              "페이지 1 / " + std::to_string(p->PageCount()));
    QApplication::processEvents();
    EXPECT_NE(Canvas(Preview())->grab().toImage(), before);
}

TEST_F(PrintPreview, ClosingTheFrameWithThePreviewOpenEndsCleanly)
{
    OpenFromMenu();
    ASSERT_TRUE(AfxIsPrintPreviewOpen(Frame()));
    // A QPointer becomes null when its object is destroyed, so these can be tested after the
    // close, when plain pointers would dangle and Frame() has no window to return.
    QPointer<QWidget> pPreview = Preview();
    QPointer<QWidget> pView = ViewArea();
    QPointer<QMainWindow> pMain = Main();
    // The window's close box, as the user clicks it.
    EXPECT_TRUE(Main()->close());
    QApplication::processEvents();
    // Carries out any deletions still queued by deleteLater, so that the checks below see the
    // final state.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m_app.m_pMainWnd, nullptr);
    EXPECT_TRUE(pMain.isNull());
    EXPECT_TRUE(pView.isNull());
    EXPECT_TRUE(pPreview.isNull());
}
