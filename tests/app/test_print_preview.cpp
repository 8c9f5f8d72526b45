// Print preview inside a main frame, used as a person uses it: opened from
// the File menu, paged through, closed by its button and by Escape.
#include "app_fixture.h"
#include "doctemplate.h"
#include "frame.h"
#include "preview.h"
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
#include <QScrollBar>
#include <QTest>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Opens print preview in a real frame window and checks what a person would see: the page text,
// the buttons that can be used, and the view and bars coming back afterwards. The fixture builds
// one application for each test, fills its document with enough entries to scroll and to need
// several pages, and shows the window. Tests then open the preview by menu or by command and read
// the result from the status bar and from child widgets. Those widgets are looked up afresh by
// object name on each call, so the lookup gives null once the preview is gone.
class CPreviewTestFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CPreviewTestFrame)
public:
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        // The base class goes first because both bars are created as children of this frame. A -1
        // from here makes the window's creation fail.
        if (CFrameWnd::OnCreate(lpcs) == -1)
            return -1;
        // The single separator pane has index 0, which is the pane Status() reads.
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
IMPLEMENT_DYNCREATE(CPreviewTestFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(CPreviewTestFrame, CFrameWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

class PrintPreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        AfxResetPrinterChoice();
        // OnFileNew below makes the document, frame and view from these three runtime classes,
        // which is why the frame needs its DYNCREATE macros.
        m_app.AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CKorvalithDoc),
                                                    RUNTIME_CLASS(CPreviewTestFrame), RUNTIME_CLASS(CKorvalithView)));
        m_app.OnFileNew();
        ASSERT_NE(Frame(), nullptr);
        auto* pDoc = static_cast<CKorvalithDoc*>(Frame()->GetActiveDocument());
        // 7919 and 1000 share no factor, so the thousand keys are all different and cover 0 to 999
        // out of order: k = 1 gives 919, k = 2 gives 838. The scroll check and the "2-3" page text
        // both need this many entries.
        for (int k = 0; k < 1000; ++k)
            pDoc->m_tree.Insert((k * 7919) % 1000, CString::FromUtf8("v" + std::to_string(k)), false);
        Frame()->ShowWindow(SW_SHOW);
        Main()->resize(800, 600);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main()));
        QApplication::processEvents();
    }
    void TearDown() override { m_app.CloseAllDocuments(TRUE); }

    CPreviewTestFrame* Frame() { return static_cast<CPreviewTestFrame*>(m_app.m_pMainWnd); }
    QMainWindow* Main() { return qobject_cast<QMainWindow*>(AfxWidgetOf(Frame())); }
    QWidget* Preview() { return Main()->findChild<QWidget*>(QStringLiteral("printPreview")); }
    // Dereferences Preview(), so it may be called only while a preview exists.
    QToolButton* Button(const char* name) { return Preview()->findChild<QToolButton*>(QString::fromLatin1(name)); }
    std::string Status() { return Frame()->m_wndStatusBar.GetPaneText(0).ToUtf8(); }
    QAbstractScrollArea* ViewArea() { return qobject_cast<QAbstractScrollArea*>(AfxWidgetOf(Frame()->GetActiveView())); }
    void OpenFromMenu()
    {
        // Looks one level deep and matches the start of the text, so whatever follows the words in
        // the item does not matter. If nothing matches, nothing opens, and the caller's own check
        // reports it.
        for (QAction* pMenu : Main()->menuBar()->actions())
            if (pMenu->menu())
                for (QAction* a : pMenu->menu()->actions())
                    if (a->text().startsWith(QString::fromUtf16(u"인쇄 미리 보기")))
                        a->trigger();
        QApplication::processEvents();
    }

    CWinApp m_app{u"Korvalith"};
};

} // namespace

TEST_F(PrintPreview, OpensFromTheMenuPagesThroughAndClosesAsItWas)
{
    // Kept from before the preview takes the central place, so that the end of the test can tell
    // that this very widget came back, not a new one.
    QWidget* pViewWidget = ViewArea();
    ASSERT_NE(pViewWidget, nullptr);
    ViewArea()->verticalScrollBar()->setValue(700);
    // Read back because the scroll bar limits 700 to its range. A value above 0 is needed, or the
    // later comparison could not show that the position was restored.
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
    // Switching to two pages keeps the current page as the first of the pair, and the button's
    // text turns into the offer to go back to one.
    Button("numPages")->click();
    EXPECT_EQ(Status(), "페이지 2-3");
    EXPECT_EQ(Button("numPages")->text().toStdString(), "한 페이지(&O)");
    // Steps by one page even with two on show: 2-3 becomes 1-2.
    Button("prev")->click();
    EXPECT_EQ(Preview()->findChild<QLabel*>(QStringLiteral("pageText"))->text().toStdString(), "페이지 1-2");
    // Two steps lead from the smallest zoom to the largest, and two lead back.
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
    // A made-up Enter event stands for the pointer, so the test does not depend on where the real
    // one is.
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
    // Checked after one more round of events, later than the open state, which must be false
    // already.
    EXPECT_EQ(Preview(), nullptr);
}

TEST_F(PrintPreview, EscapeClosesItAndHiddenBarsStayHidden)
{
    QWidget* pToolBar = AfxWidgetOf(&Frame()->m_wndToolBar);
    // Hidden before the preview opens, so closing has to bring back each bar's earlier state and
    // not simply show them all.
    Frame()->ShowControlBar(&Frame()->m_wndToolBar, FALSE, FALSE);
    Frame()->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0);
    ASSERT_TRUE(AfxIsPrintPreviewOpen(Frame()));
    Main()->activateWindow();
    QApplication::processEvents();
    // The key goes straight to the preview's focused child, or to the preview itself if it has
    // none.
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
    // Starts at 1 for the page already on show, so two clicks mean three pages. The limit of 100
    // ends the loop even if the button stays enabled.
    int nPages = 1;
    while (pNext->isEnabled() && nPages < 100) {
        pNext->click();
        ++nPages;
    }
    EXPECT_EQ(Status(), "페이지 " + std::to_string(nPages));
    AfxClosePrintPreview(Frame());

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("same.pdf"));
    ASSERT_TRUE(AfxPrintViewDirect(Frame()->GetActiveView(), reinterpret_cast<LPCWSTR>(pdf.utf16())));
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished();
    // Needs the pdfinfo tool. Without it the output is empty and the expectation fails. The spaces
    // are part of the text searched for.
    EXPECT_NE(QString::fromUtf8(p.readAllStandardOutput()).indexOf(QStringLiteral("Pages:           %1").arg(nPages)), -1);
}
