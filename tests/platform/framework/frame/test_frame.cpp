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
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
std::vector<std::string> g_log;
int g_nDraws = 0;
CSize g_total(0, 0);

constexpr UINT ID_TEST_BUMP = 40001;
constexpr UINT ID_TEST_NOBODY = 40002;

class CTestDoc : public CDocument {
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
        SetScrollSizes(MM_TEXT, CSize(0, 0));
    }
    void OnDraw(CDC* pDC) override
    {
        (void)pDC;
        ++g_nDraws;
        SetScrollSizes(MM_TEXT, g_total);
    }
};
IMPLEMENT_DYNCREATE(CTestView, CScrollView)

class CTestFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CTestFrame)
public:
    CTestFrame() { g_log.push_back("frame"); }
    ~CTestFrame() override { g_log.push_back("~frame"); }
    static bool s_bFail;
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
        g_log.clear();
        g_nDraws = 0;
        g_total = CSize(0, 0);
        CTestFrame::s_bFail = false;
        m_pTemplate = new CSingleDocTemplate(1, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CTestFrame),
                                             RUNTIME_CLASS(CTestView));
        m_app.AddDocTemplate(m_pTemplate);
    }
    void TearDown() override { m_app.CloseAllDocuments(TRUE); }

    CFrameWnd* Frame() { return static_cast<CFrameWnd*>(m_app.m_pMainWnd); }
    CWinApp m_app{u"Test"};
    CSingleDocTemplate* m_pTemplate = nullptr;
};

TEST_F(WindowFrame, NewDocumentMakesDocumentFrameAndViewInOrder)
{
    m_app.OnFileNew();
    ASSERT_NE(Frame(), nullptr);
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
    EXPECT_EQ(g_log, (std::vector<std::string>{"OnNewDocument", "OnInitialUpdate"}));
}

TEST_F(WindowFrame, CommandsRouteToTheDocumentAndRepaintTheView)
{
    m_app.OnFileNew();
    Frame()->ShowWindow(SW_SHOW);
    QWidget* w = AfxWidgetOf(Frame());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QApplication::processEvents();
    const int nBefore = g_nDraws;
    EXPECT_TRUE(Frame()->IsCommandEnabled(ID_TEST_BUMP));
    Frame()->SendMessage(WM_COMMAND, ID_TEST_BUMP, 0);
    auto* pDoc = static_cast<CTestDoc*>(m_pTemplate->GetOnlyDocument());
    EXPECT_EQ(pDoc->m_nBumps, 1);
    QApplication::processEvents();
    EXPECT_GT(g_nDraws, nBefore);
}

TEST_F(WindowFrame, CommandsWithoutHandlerAreDisabledAndDoNothing)
{
    m_app.OnFileNew();
    EXPECT_FALSE(Frame()->IsCommandEnabled(ID_TEST_NOBODY));
    EXPECT_EQ(Frame()->SendMessage(WM_COMMAND, ID_TEST_NOBODY, 0), 1);
}

TEST_F(WindowFrame, ScrollBarsOnlyWhenTheDrawingIsLarger)
{
    m_app.OnFileNew();
    Frame()->ShowWindow(SW_SHOW);
    QWidget* w = AfxWidgetOf(Frame());
    w->resize(400, 300);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    auto* pArea = qobject_cast<QAbstractScrollArea*>(AfxWidgetOf(Frame()->GetActiveView()));
    ASSERT_NE(pArea, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(pArea->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(pArea->horizontalScrollBar()->maximum(), 0);

    g_total = CSize(100, 3000);
    Frame()->SendMessage(WM_COMMAND, ID_TEST_BUMP, 0);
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

TEST_F(WindowFrame, FailingCreationFailsTheNewDocument)
{
    CTestFrame::s_bFail = true;
    EXPECT_EQ(m_pTemplate->OpenDocumentFile(nullptr), nullptr);
    EXPECT_EQ(m_pTemplate->GetOnlyDocument(), nullptr);
    EXPECT_EQ(Frame(), nullptr);
    CCommandLineInfo cmdInfo;
    EXPECT_FALSE(m_app.ProcessShellCommand(cmdInfo));
    // Everything made on the way is gone again.
    int nMade = 0;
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
    w->close();
    EXPECT_EQ(m_app.m_pMainWnd, nullptr);
    EXPECT_EQ(m_pTemplate->GetOnlyDocument(), nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"~view", "~frame", "~doc"}));
}
} // namespace
