/*
 * Checks the document's view list, the reset behind a new document, the scroll view's sizes and
 * origin, and rectangle arithmetic, on plain objects made on the stack. The test view and document
 * override virtual callbacks with counters, so a test makes a framework call and then reads how
 * often it called back. A recording device context turns what was drawn into text that can be
 * compared.
 */
#include "document.h"
#include "geometry.h"
#include "recordingdc.h"
#include "scrollview.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class CTestView : public CScrollView {
public:
    void OnDraw(CDC* pDC) override { pDC->Rectangle(0, 0, 10, 10); }
    void Invalidate(BOOL) override { ++m_nInvalidated; }
    // Takes the position from a field, so a test can scroll the view without any scroll bars.
    CPoint GetDeviceScrollPosition() const override { return m_ptScroll; }
    int m_nInvalidated = 0;
    CPoint m_ptScroll;
};

class CResetDoc : public CDocument {
public:
    void DeleteContents() override { ++m_nResets; }
    int m_nResets = 0;
};

} // namespace

TEST(Document, UpdatesEveryViewButTheSender)
{
    CDocument doc;
    CTestView a, b;
    doc.AddView(&a);
    doc.AddView(&b);
    doc.AddView(&a); // only once
    EXPECT_EQ(doc.GetViewCount(), 2);
    EXPECT_EQ(a.GetDocument(), &doc);

    doc.UpdateAllViews(nullptr);
    // The sender is skipped: a keeps its 1 from the round without a sender, while b counts both.
    doc.UpdateAllViews(&a);
    EXPECT_EQ(a.m_nInvalidated, 1);
    EXPECT_EQ(b.m_nInvalidated, 2);

    std::vector<CView*> seen;
    // GetNextView moves pos on itself; a null pos after the last view ends the loop.
    for (POSITION pos = doc.GetFirstViewPosition(); pos;)
        seen.push_back(doc.GetNextView(pos));
    EXPECT_EQ(seen, (std::vector<CView*>{&a, &b}));
    doc.RemoveView(&a);
    EXPECT_EQ(a.GetDocument(), nullptr);
    EXPECT_EQ(doc.GetViewCount(), 1);
}

TEST(Document, NewDocumentResetsThroughTheCallback)
{
    CResetDoc doc;
    doc.SetPathName(u"/some/folder/나무.kvl");
    EXPECT_EQ(doc.GetTitle(), u"나무.kvl");
    doc.SetModifiedFlag();
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.m_nResets, 1);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(doc.GetPathName().IsEmpty());
}

TEST(ScrollView, DefaultPageAndLineSizesAndTheScrollPosition)
{
    CTestView view;
    view.OnInitialUpdate();
    EXPECT_EQ(view.m_nInvalidated, 1); // the first update invalidates

    view.SetScrollSizes(MM_TEXT, CSize(1000, 500));
    int nMapMode = 0;
    SIZE total{}, page{}, line{};
    view.GetDeviceScrollSizes(nMapMode, total, page, line);
    // Without explicit sizes a page is a tenth of the total and a line a tenth of a page: 1000
    // gives 100, then 10.
    EXPECT_EQ(CSize(page), CSize(100, 50));
    EXPECT_EQ(CSize(line), CSize(10, 5));
    view.SetScrollSizes(MM_TEXT, CSize(1000, 500), CSize(300, 200), CSize(7, 8));
    view.GetDeviceScrollSizes(nMapMode, total, page, line);
    EXPECT_EQ(CSize(page), CSize(300, 200));
    EXPECT_EQ(CSize(line), CSize(7, 8));

    view.m_ptScroll = CPoint(30, 40);
    CRecordingDC dc;
    view.OnPrepareDC(&dc);
    view.OnDraw(&dc);
    // OnPrepareDC has to run before OnDraw: it sets the origin to the negated scroll position,
    // which shifts the recorded corner (0, 0) to (-30, -40).
    EXPECT_EQ(dc.GetViewportOrg(), CPoint(-30, -40));
    EXPECT_EQ(dc.Lines({"Rectangle"}).front(), "Rectangle -30 -40 -20 -30 stock pen(solid,1,#000000)");

    CRecordingDC printer;
    printer.m_bPrinting = TRUE; // paper is not scrolled
    view.OnPrepareDC(&printer);
    EXPECT_EQ(printer.GetViewportOrg(), CPoint(0, 0));
}

TEST(Geometry, RectanglesIntersectAndUnite)
{
    CRect r;
    EXPECT_TRUE(r.IntersectRect(CRect(0, 0, 10, 10), CRect(5, 5, 20, 20)));
    EXPECT_EQ(r, CRect(5, 5, 10, 10));
    EXPECT_FALSE(r.IntersectRect(CRect(0, 0, 10, 10), CRect(10, 0, 20, 10))); // touching is not overlapping
    EXPECT_TRUE(r.IsRectEmpty());
    EXPECT_TRUE(r.UnionRect(CRect(0, 0, 1, 1), CRect(5, 5, 6, 7)));
    EXPECT_EQ(r, CRect(0, 0, 6, 7));
    EXPECT_EQ(r.Size(), CSize(6, 7));
    EXPECT_TRUE(CRect(0, 0, 10, 10).PtInRect(CPoint(9, 9)));
    // The right edge is outside: x = 9 is the last column of a rectangle ending at 10.
    EXPECT_FALSE(CRect(0, 0, 10, 10).PtInRect(CPoint(10, 9)));
}
