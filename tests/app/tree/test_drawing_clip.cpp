// A repaint of part of the drawing hands over only the boxes and texts that
// meet the repainted area, and paints the very pixels the same drawing has
// there when nothing is culled, long values running past their boxes included.
#include "app_fixture.h"
#include "korvalithdoc.h"
#include "korvalithview.h"
#include "qtpainterdc_p.h"
#include "recordingdc.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// A tree of a few hundred keys grown by the random-insert command, with some
// values long enough to run past their boxes into the next columns.
std::unique_ptr<DocAndView> GrownTree()
{
    auto dv = std::make_unique<DocAndView>(20261224);
    for (int i = 0; i < 1200; ++i)
        dv->pDoc->OnInsertRandom();
    for (const int nKey : {-5, 17, 40001, 80000})
        dv->pDoc->m_tree.Insert(nKey, CString(u"A value far too long for its box, running on to the right"), false);
    return dv;
}

CSize DrawingSize(CKorvalithView* pView)
{
    CDC dc;
    pView->OnPrepareDC(&dc);
    pView->OnDraw(&dc);
    return pView->GetTotalSize();
}

// The drawing painted through the screen backend into an image of rcArea
// (device pixels of the whole drawing), told the repainted area or not.
QImage Painted(CKorvalithView* pView, const QRect& rcArea, bool bTellArea)
{
    QImage image(rcArea.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    CQtPainterBackend backend(&painter);
    if (bTellArea)
        backend.SetRepaintArea(QRect(QPoint(0, 0), rcArea.size()));
    CDC dc(&backend);
    pView->OnPrepareDC(&dc);
    dc.SetViewportOrg(-rcArea.left(), -rcArea.top()); // as the scroll bars place it
    pView->OnDraw(&dc);
    dc.AttachBackend(nullptr);
    return image;
}

} // namespace

TEST(DrawingClip, RepaintedAreasHaveTheFullDrawingsPixels)
{
    const auto dv = GrownTree();
    const CSize size = DrawingSize(dv->pView);
    ASSERT_GT(size.cy, 3000);
    const int nMiddle = size.cy / 2;
    const struct {
        const char* pszName;
        QRect rc;
    } cases[] = {
        {"top viewport", QRect(0, 0, 800, 600)},
        {"middle viewport", QRect(0, nMiddle, 800, 600)},
        {"end viewport", QRect(0, size.cy - 600, 800, 600)},
        {"right of the first columns, where long values reach", QRect(180, 0, 400, 900)},
        {"right edge", QRect(size.cx - 120, nMiddle, 120, 300)},
        {"one row of pixels through texts", QRect(0, nMiddle + 5, 800, 1)},
        {"band starting inside a text line", QRect(0, nMiddle + 17, 800, 40)},
        {"band ending inside a text line", QRect(0, nMiddle - 40, 800, 47)},
        {"small square", QRect(61, 600, 13, 13)},
        {"one column through the left edges of the first boxes", QRect(10, 0, 1, 900)},
        {"one column through the right edges of index boxes", QRect(99, 0, 1, 900)},
        {"one column through the right edges of leaf boxes", QRect(169, nMiddle, 1, 900)},
        {"a strip just right of a column's boxes", QRect(170, 0, 30, 900)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        const QImage whole = Painted(dv->pView, c.rc, false);
        const QImage part = Painted(dv->pView, c.rc, true);
        ASSERT_EQ(whole.size(), part.size());
        int nDiffer = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                nDiffer += whole.pixel(x, y) != part.pixel(x, y);
        EXPECT_EQ(nDiffer, 0);
    }
}

TEST(DrawingClip, BoxesAndTextsAboveAndBelowTheAreaAreNotHandedOver)
{
    const auto dv = GrownTree();
    CRecordingDC whole;
    dv->pView->OnPrepareDC(&whole);
    dv->pView->OnDraw(&whole);
    const size_t nAllTexts = whole.Lines({"TextOut"}).size();
    const size_t nAllBoxes = whole.Lines({"Rectangle"}).size();

    CRecordingDC part;
    part.SetDeviceClip(RECT{0, 600, 800, 1200});
    dv->pView->OnPrepareDC(&part);
    dv->pView->OnDraw(&part);
    const auto texts = part.Lines({"TextOut"});
    const auto boxes = part.Lines({"Rectangle"});
    // Only the boxes that meet the area and the texts of the boxes near it
    // are handed over.
    EXPECT_GT(boxes.size(), 0u);
    EXPECT_LT(boxes.size(), nAllBoxes / 4);
    for (const std::string& line : boxes) {
        int nLeft = 0, nTop = 0, nRight = 0, nBottom = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "Rectangle %d %d %d %d", &nLeft, &nTop, &nRight, &nBottom), 4) << line;
        // Its outline, or one of its texts (a row pitch above and two below).
        EXPECT_TRUE(nTop - 12 < 1200 && nBottom + 2 * 12 > 600) << line;
    }
    EXPECT_GT(texts.size(), 0u);
    EXPECT_LT(texts.size(), nAllTexts / 4);
    for (const std::string& line : texts) {
        const int y = std::stoi(line.substr(line.find(' ', 8) + 1));
        EXPECT_GT(y, 600 - 12 * 5 - 24) << line;
        EXPECT_LT(y, 1200 + 12 * 5) << line;
    }
    // The scrollable size is set from the whole tree all the same.
    EXPECT_EQ(dv->pView->GetTotalSize(), DrawingSize(dv->pView));
}
