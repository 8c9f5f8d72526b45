// The view's drawing, call by call, for the three trees the drawing is
// described with: one leaf; a root over two leaves; three levels.
#include "app_fixture.h"
#include "diag.h"
#include "recordingdc.h"
#include "tree_colours.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Draws small trees into a recording device context, which turns each call into a line of text,
// and compares those lines with expected ones. One helper builds a document and view from a list
// of keys, another prepares the context and draws, and two more write the expected box and text
// lines. Drawing also sets the view's scroll size, so the total is compared after a draw.
const std::string kIndexPen = SolidPenText(kTreeIndexColour);
const std::string kLeafPen = SolidPenText(kTreeLeafColour);
// The stock pen and font are what a new context holds, and what must be selected again at the end.
// In a SelectObject line the new object comes first and the one it replaces follows the arrow.
const std::string kStockPen = "stock pen(solid,1,#000000)";
const std::string kFont = "font(굴림체,-13)";
const std::string kStockFont = "stock font(,-16)";

std::string Rect(int l, int t, int r, int b, const std::string& pen)
{
    return "Rectangle " + std::to_string(l) + " " + std::to_string(t) + " " + std::to_string(r) + " " +
           std::to_string(b) + " " + pen;
}
// Each text is expected in kFont, so a text drawn with another font selected would not match.
std::string Text(int x, int y, const std::string& s)
{
    return "TextOut " + std::to_string(x) + " " + std::to_string(y) + " \"" + s + "\" " + kFont;
}

std::vector<std::string> Draw(CKorvalithView* pView, CRecordingDC& dc)
{
    // Preparing comes before drawing, the order in which the framework calls a view.
    pView->OnPrepareDC(&dc);
    pView->OnDraw(&dc);
    return dc.Lines();
}

// A document whose tree holds exactly these keys, the first one made by the
// constructor (with "Mercedez-Benz"), the others given the value "v<key>".
std::unique_ptr<DocAndView> MakeTree(const std::vector<int>& keys)
{
    // The list must not be empty, since its first key picks the seed. The order of the rest
    // matters too, because it decides where nodes split.
    auto dv = std::make_unique<DocAndView>(SeedForFirstKey(keys.front()));
    for (size_t i = 1; i < keys.size(); ++i)
        dv->pDoc->m_tree.Insert(keys[i], CString::FromUtf8(std::string(1, 'v').append(std::to_string(keys[i]))), false);
    return dv;
}

} // namespace

TEST(Drawing, OneLeafEveryCallInOrder)
{
    const auto dv = MakeTree({417});
    CRecordingDC dc;
    // The full log, so creation and deletion count as well. Both pens are made even though a
    // single leaf never uses the index pen, and each object is deleted only after the stock one
    // has replaced it.
    const std::vector<std::string> expected = {
        "CreatePen " + kIndexPen,
        "CreatePen " + kLeafPen,
        "CreatePointFont " + kFont,
        "SelectObject " + kFont + " -> " + kStockFont,
        "SelectObject " + kLeafPen + " -> " + kStockPen,
        Rect(60, 10, 220, 61, kLeafPen),
        Text(61, 11, "417"),
        Text(111, 11, "Mercedez-Benz"),
        "SelectObject " + kStockPen + " -> " + kLeafPen,
        "SelectObject " + kStockFont + " -> " + kFont,
        "DeleteObject " + kFont,
        "DeleteObject " + kIndexPen,
        "DeleteObject " + kLeafPen,
    };
    EXPECT_EQ(Draw(dv->pView, dc), expected);
    // The mended size covers the leaf box and a 10-unit margin.
    EXPECT_EQ(dv->pView->GetTotalSize(), CSize(230, 71));
    EXPECT_EQ(dc.GetCurrentPen()->Describe(), kStockPen);
    EXPECT_EQ(dc.GetCurrentFont()->Describe(), kStockFont);
}

TEST(Drawing, RootOverTwoLeaves)
{
    // The fifth key splits the full leaf into three entries and two, and 500, the first key on the
    // right, is copied up into the root.
    const auto dv = MakeTree({120, 310, 420, 500, 640});
    CRecordingDC dc;
    Draw(dv->pView, dc);
    const std::vector<std::string> expected = {
        "SelectObject " + kFont + " -> " + kStockFont,
        "SelectObject " + kIndexPen + " -> " + kStockPen,
        Rect(10, 10, 50, 61, kIndexPen),
        Text(12, 11, "500"),
        "SelectObject " + kStockPen + " -> " + kIndexPen,
        "SelectObject " + kLeafPen + " -> " + kStockPen,
        Rect(60, 10, 220, 61, kLeafPen),
        Text(61, 11, "120"),
        Text(111, 11, "Mercedez-Benz"),
        Text(61, 23, "310"),
        Text(111, 23, "v310"),
        Text(61, 35, "420"),
        Text(111, 35, "v420"),
        "SelectObject " + kStockPen + " -> " + kLeafPen,
        "SelectObject " + kLeafPen + " -> " + kStockPen,
        Rect(60, 70, 220, 121, kLeafPen),
        Text(61, 71, "500"),
        Text(111, 71, "v500"),
        Text(61, 83, "640"),
        Text(111, 83, "v640"),
        "SelectObject " + kStockPen + " -> " + kLeafPen,
        "SelectObject " + kStockFont + " -> " + kFont,
    };
    // Only these three kinds of call are compared, which leaves creation and deletion to the
    // single-leaf test.
    EXPECT_EQ(dc.Lines({"SelectObject", "Rectangle", "TextOut"}), expected);
    EXPECT_EQ(dv->pView->GetTotalSize(), CSize(230, 131));
}

TEST(Drawing, ThreeLevels)
{
    // Ascending insertion builds the root [400] over [200 300] and [500 600]
    // over six leaves, the last one [600 610].
    const auto dv = MakeTree({100, 110, 120, 200, 210, 220, 300, 310, 320, 400, 410, 420, 500, 510, 520, 600, 610});
    CRecordingDC dc;
    Draw(dv->pView, dc);

    // Boxes come level by level. The left edges of the levels are 50 apart (10, 60, 110), and the
    // sixth leaf's top is 10 + 5 * 60 = 310.
    const std::vector<std::string> boxes = {
        Rect(10, 10, 50, 61, kIndexPen),     Rect(60, 10, 100, 61, kIndexPen),    Rect(60, 70, 100, 121, kIndexPen),
        Rect(110, 10, 270, 61, kLeafPen),    Rect(110, 70, 270, 121, kLeafPen),   Rect(110, 130, 270, 181, kLeafPen),
        Rect(110, 190, 270, 241, kLeafPen),  Rect(110, 250, 270, 301, kLeafPen),  Rect(110, 310, 270, 361, kLeafPen),
    };
    EXPECT_EQ(dc.Lines({"Rectangle"}), boxes);

    const std::vector<std::string> texts = dc.Lines({"TextOut"});
    // Eleven texts are the five index keys and then the first leaf's three entries, with a key and
    // a value each.
    const std::vector<std::string> firstTexts(texts.begin(), texts.begin() + 11);
    EXPECT_EQ(firstTexts, (std::vector<std::string>{
                              Text(12, 11, "400"),
                              Text(62, 11, "200"),
                              Text(62, 23, "300"),
                              Text(62, 71, "500"),
                              Text(62, 83, "600"),
                              Text(111, 11, "100"),
                              Text(161, 11, "Mercedez-Benz"),
                              Text(111, 23, "110"),
                              Text(161, 23, "v110"),
                              Text(111, 35, "120"),
                              Text(161, 35, "v120"),
                          }));
    const std::vector<std::string> lastTexts(texts.end() - 4, texts.end());
    EXPECT_EQ(lastTexts, (std::vector<std::string>{Text(111, 311, "600"), Text(161, 311, "v600"),
                                                   Text(111, 323, "610"), Text(161, 323, "v610")}));
    // Five index keys, then a key and a value for each of the 17 entries: 39 texts.
    EXPECT_EQ(texts.size(), 5u + 2u * 17u);
    EXPECT_EQ(dv->pView->GetTotalSize(), CSize(280, 371));
}

TEST(Drawing, NothingIsDeletedWhileSelectedAndAllIsRestored)
{
    const auto dv = MakeTree({100, 110, 120, 200, 210, 220, 300, 310, 320, 400, 410, 420, 500, 510, 520, 600, 610});
    int nReports = 0;
    // The hook counts into a local variable, so the earlier hook is put back before that variable
    // goes out of scope.
    AfxAssertHook old = AfxSetAssertHook([&](const AfxAssertReport&) {
        ++nReports;
        return FALSE;
    });
    CRecordingDC dc;
    Draw(dv->pView, dc);
    AfxSetAssertHook(std::move(old));
    EXPECT_EQ(nReports, 0);
    EXPECT_TRUE(dc.Lines({"DeleteObject!"}).empty());
    // The two pens and the font.
    EXPECT_EQ(dc.Lines({"DeleteObject"}).size(), 3u);
    // Every pen selection of a node is undone right after it.
    const std::vector<std::string> selects = dc.Lines({"SelectObject"});
    // Two selections for the font and two for each of the nine nodes, three index nodes and six
    // leaves: 20 in all.
    ASSERT_EQ(selects.size(), 2u + 2u * 9u);
    // Entry 0 selects the font and entry 19 restores it, so the pen pairs are 1 and 2 up to 17 and
    // 18. The rfind from position 0 tests only how the line starts.
    for (size_t i = 1; i + 1 < selects.size(); i += 2)
        EXPECT_EQ(selects[i + 1].rfind("SelectObject " + kStockPen + " -> ", 0), 0u) << selects[i + 1];
    EXPECT_TRUE(dc.GetCurrentPen()->IsStockObject());
    EXPECT_TRUE(dc.GetCurrentFont()->IsStockObject());
}

TEST(Drawing, ScrollSizesAfterInitialUpdateAndPaint)
{
    const auto dv = MakeTree({417});
    int nMapMode = 0;
    SIZE total{}, page{}, line{};
    dv->pView->GetDeviceScrollSizes(nMapMode, total, page, line);
    EXPECT_EQ(nMapMode, MM_TEXT);
    // Nothing has been drawn yet, so the size is still zero.
    EXPECT_EQ(CSize(total), CSize(0, 0));

    CRecordingDC dc;
    Draw(dv->pView, dc);
    dv->pView->GetDeviceScrollSizes(nMapMode, total, page, line);
    EXPECT_EQ(CSize(total), CSize(230, 71));
    EXPECT_EQ(CSize(page), CSize(23, 7)); // a tenth of the total
    // Whole-number division: 71 gives a page of 7, and 7 gives a line of 0.
    EXPECT_EQ(CSize(line), CSize(2, 0));  // a tenth of the page

    dv->pView->OnInitialUpdate(); // runs again for a new document
    // The old size is dropped until the next draw sets it again.
    EXPECT_EQ(dv->pView->GetTotalSize(), CSize(0, 0));
}

TEST(Drawing, AViewWithoutADocumentDrawsNothing)
{
    // Made straight from its runtime class, so no document is attached.
    std::unique_ptr<CObject> pObject(RUNTIME_CLASS(CKorvalithView)->CreateObject());
    auto* pView = static_cast<CKorvalithView*>(pObject.get());
    // Takes any assertion raised during the draw, so that the test can go on to check the log.
    AfxAssertHook old = AfxSetAssertHook([](const AfxAssertReport&) { return FALSE; });
    CRecordingDC dc;
    pView->OnDraw(&dc);
    AfxSetAssertHook(std::move(old));
    // The log must be wholly empty: not even a pen or font may be created.
    EXPECT_TRUE(dc.Lines().empty());
}
