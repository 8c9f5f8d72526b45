// The far end of a drawing taller than 2^24 units, where a single float
// no longer holds every unit: the view scrolled to the end paints the last
// leaf's box on the very pixels it should, and its keys and values as the
// same calls paint them at the top of an image.
#include "app_fixture.h"
#include "korvalithdoc.h"
#include "korvalithview.h"
#include "qtpainterdc_p.h"
#include "tree_colours.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <string>
#include <vector>

namespace {

constexpr int kViewWidth = 800;
constexpr int kViewHeight = 600;

// The view's paint of the viewport scrolled down by nScrollY.
QImage EndViewport(CKorvalithView* pView, int nScrollY)
{
    QImage image(kViewWidth, kViewHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    CQtPainterBackend backend(&painter);
    backend.SetRepaintArea(QRect(0, 0, kViewWidth, kViewHeight));
    CDC dc(&backend);
    pView->OnPrepareDC(&dc);
    dc.SetViewportOrg(0, -nScrollY);
    pView->OnDraw(&dc);
    dc.AttachBackend(nullptr);
    return image;
}

} // namespace

TEST(FarEnd, TheLastBoxOfADrawingTallerThan2To24UnitsIsExact)
{
    DocAndView dv(20261226);
    // Keys in order leave three in a leaf: 300 000 leaves, 18 M units.
    for (int nKey = 1000; nKey < 1000 + 900000; ++nKey)
        dv.pDoc->m_tree.Insert(nKey, g_SampleValues[nKey % 12], false);
    CDC sizing;
    dv.pView->OnPrepareDC(&sizing);
    dv.pView->OnDraw(&sizing);
    const CSize size = dv.pView->GetTotalSize();
    ASSERT_GT(size.cy, 1 << 24);

    const std::vector<CPlacedNode> placed = PlaceNodes(dv.pDoc->m_tree);
    const CPlacedNode& last = placed.back();
    ASSERT_TRUE(last.pNode->IsLeaf());
    const CTreeLayout layout = TreeLayout(dv.pDoc->m_tree);
    const CRect box = layout.NodeBox(true, last.col, last.row);
    ASSERT_GT(box.top, 1 << 24);
    const int nScrollY = static_cast<int>(size.cy) - kViewHeight;
    const QImage shown = EndViewport(dv.pView, nScrollY);

    // The same box and texts drawn near the top of an image of their own.
    const int nUp = box.top - 10;
    QImage expected(kViewWidth, 80, QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        CQtPainterBackend backend(&painter);
        CDC dc(&backend);
        CFont font;
        font.CreatePointFont(100, u"굴림체");
        CPen leaf(PS_SOLID, 1, kTreeLeafColour);
        CFont* pOldFont = dc.SelectObject(&font);
        CPen* pOldPen = dc.SelectObject(&leaf);
        dc.Rectangle(box.left, box.top - nUp, box.right, box.bottom - nUp);
        auto* pLeaf = static_cast<CBPTreeLeaf<int, CString, 4>*>(last.pNode);
        for (int i = 0; i < pLeaf->m_nCount; ++i) {
            dc.TextOut(layout.KeyX(true, last.col), layout.LineTop(last.row, i) - nUp, KeyText(pLeaf->m_Keys[i]));
            dc.TextOut(layout.ValueX(last.col), layout.LineTop(last.row, i) - nUp, pLeaf->m_Values[i]);
        }
        dc.SelectObject(pOldPen);
        dc.SelectObject(pOldFont);
        dc.AttachBackend(nullptr);
    }
    // The box's rows, from the one above it to the end of the drawing, across
    // the columns of the leaves and what their values reach.
    const int nTopShown = box.top - nScrollY;
    ASSERT_GE(nTopShown - 1, 0);
    ASSERT_LE(nTopShown + (box.bottom - box.top) + 10, kViewHeight);
    const QRect rows(0, nTopShown - 1, kViewWidth, box.bottom - box.top + 11);
    EXPECT_EQ(shown.copy(rows), expected.copy(rows.translated(0, 10 - nTopShown)));
    EXPECT_EQ(shown.pixelColor(box.left, nTopShown), QtColour(kTreeLeafColour));
    EXPECT_EQ(shown.pixelColor(box.left, nTopShown + box.bottom - box.top - 1), QtColour(kTreeLeafColour));
    EXPECT_EQ(shown.pixelColor(box.left, nTopShown + box.bottom - box.top), QColor(255, 255, 255));
}
