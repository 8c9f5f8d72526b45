// The tree drawn in its shape: where every node goes at every order the
// terminal draws (no two boxes meet, children centred under their parent,
// lines that cross neither a box nor each other), what a small tree draws
// call by call, and that a band of the drawing draws what the whole drawing
// draws there.
#include "recordingdc.h"
#include "tree_colours.h"
#include "toolkitrenderfile.h"
#include "treeedit.h"
#include "treeshape.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string kIndexPen = SolidPenText(kTreeIndexColour);
const std::string kLeafPen = SolidPenText(kTreeLeafColour);

template <int Order>
void FillRandom(CBPTree<int, CString, Order>& tree, int nKeys, unsigned seed, bool bWideKeys)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> key(bWideKeys ? INT_MIN : 0, bWideKeys ? INT_MAX : 999);
    for (int i = 0; i < nKeys; ++i)
        tree.Insert(key(gen), CString(u"Renault Samsung"), false);
    if (bWideKeys) {
        tree.Insert(INT_MIN, CString(u"가장 작은 키"), false);
        tree.Insert(INT_MAX, CString(u"x"), false);
    }
}

// Every property of the places, for one tree.
template <int Order>
void ExpectSoundShape(CBPTree<int, CString, Order>& tree)
{
    const CTreeShape<Order> shape = PlaceTreeShape(tree);
    ASSERT_GE(shape.LevelCount(), 1);
    int nLeaves = 0;
    for (int nLevel = 0; nLevel < shape.LevelCount(); ++nLevel) {
        const int nBegin = shape.levelStart[nLevel];
        const int nEnd = shape.levelStart[nLevel + 1];
        for (int n = nBegin; n < nEnd; ++n) {
            const auto& node = shape.nodes[n];
            SCOPED_TRACE("level " + std::to_string(nLevel) + ", node " + std::to_string(n - nBegin));
            EXPECT_EQ(node.nLevel, nLevel);
            EXPECT_EQ(node.box.top, shape.nodes[nBegin].box.top); // a level is a row
            EXPECT_GE(node.box.left, kTreeMargin);
            EXPECT_LE(node.box.right, shape.size.cx - kTreeMargin);
            EXPECT_LE(node.box.bottom, shape.size.cy - kTreeMargin);
            if (n + 1 < nEnd) { // the next box of the row lies right of this one, with a gap
                EXPECT_LT(node.box.right, shape.nodes[n + 1].box.left);
            }
            if (n > nBegin) { // the spans the drawing looks up ascend at both ends
                EXPECT_LT(shape.nodes[n - 1].nSpanLeft, node.nSpanLeft);
                EXPECT_LT(shape.nodes[n - 1].nSpanRight, node.nSpanRight);
            }
            EXPECT_LE(node.nSpanLeft, node.box.left);
            EXPECT_GE(node.nSpanRight, node.box.right);
            if (node.pNode->IsLeaf()) {
                ++nLeaves;
                EXPECT_EQ(nLevel, shape.LevelCount() - 1); // every leaf at one depth
                continue;
            }
            // The children lie in the next row, in slot order, and the node
            // is centred over the first and the last.
            const int nChildren = node.pNode->m_nCount + 1;
            const auto& first = shape.nodes[node.nFirstChild];
            const auto& last = shape.nodes[node.nFirstChild + nChildren - 1];
            EXPECT_NEAR(node.box.CenterPoint().x, (first.box.CenterPoint().x + last.box.CenterPoint().x) / 2, 1);
            EXPECT_GT(first.box.top, node.box.bottom);
            for (int i = 0; i < nChildren; ++i) {
                const auto& child = shape.nodes[node.nFirstChild + i];
                EXPECT_EQ(child.nParent, n);
                EXPECT_EQ(child.nSlot, i);
                const CPoint from = TreeShapeSlotPoint(shape, node, i);
                // From the box's bottom line, inside the box, to the child's top:
                // the line runs in the gap between the rows, crossing no box.
                EXPECT_EQ(from.y, node.box.bottom - 1);
                EXPECT_GE(from.x, node.box.left);
                EXPECT_LT(from.x, node.box.right);
                if (i > 0) { // slots and children in the same order: the lines do not cross
                    EXPECT_GT(from.x, TreeShapeSlotPoint(shape, node, i - 1).x);
                }
            }
            if (n + 1 < nEnd) { // nor do they cross the next node's lines
                const auto& next = shape.nodes[n + 1];
                EXPECT_LT(last.box.CenterPoint().x, shape.nodes[next.nFirstChild].box.CenterPoint().x);
            }
        }
    }
    int nChained = 0;
    for (auto* pLeaf = tree.m_pFirstLeaf; pLeaf; pLeaf = pLeaf->m_pNext)
        ++nChained;
    EXPECT_EQ(nLeaves, nChained);
}

template <int Order>
void ExpectSoundShapes()
{
    SCOPED_TRACE("order " + std::to_string(Order));
    for (const int nKeys : {0, 1, Order, Order + 1, 40, 1000}) {
        for (const bool bWide : {false, true}) {
            SCOPED_TRACE(std::to_string(nKeys) + (bWide ? " wide keys" : " keys"));
            CBPTree<int, CString, Order> tree;
            FillRandom(tree, nKeys, static_cast<unsigned>(nKeys * 31 + Order), bWide);
            ExpectSoundShape(tree);
        }
    }
}

template <int... Orders>
void ExpectSoundShapesAt(std::integer_sequence<int, Orders...>)
{
    (ExpectSoundShapes<Orders + 3>(), ...);
}

std::string Rect(const CRect& rc, const std::string& pen)
{
    return "Rectangle " + std::to_string(rc.left) + " " + std::to_string(rc.top) + " " + std::to_string(rc.right) +
           " " + std::to_string(rc.bottom) + " " + pen;
}
std::string Line(int x1, int y1, int x2, int y2, const std::string& pen)
{
    return "Line " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
           std::to_string(y2) + " " + pen;
}

// The drawing's calls, without the making and selecting of its objects.
std::vector<std::string> Calls(const CRecordingDC& dc)
{
    std::vector<std::string> calls;
    for (const std::string& line : dc.Lines())
        if (line.rfind("Rectangle", 0) == 0 || line.rfind("Line", 0) == 0 || line.rfind("TextOut", 0) == 0)
            calls.push_back(line.substr(0, line.rfind(" font(") == std::string::npos ? line.size() : line.rfind(" font(")));
    return calls;
}

} // namespace

TEST(TreeShape, EveryOrderPlacesBoxesApartChildrenCentredAndLinesClear)
{
    ExpectSoundShapesAt(std::make_integer_sequence<int, 14>());
}

TEST(TreeShape, ARootOverTwoLeavesCallByCall)
{
    CBPTree<int, CString, 4> tree;
    for (const int nKey : {120, 310, 420, 500, 640})
        tree.Insert(nKey, CString(u"v"), false);
    // [500] over [120 310 420] and [500 640].
    const CTreeShape<4> shape = PlaceTreeShape(tree);
    ASSERT_EQ(shape.LevelCount(), 2);
    const CRect left(10, 70, 170, 121), right(194, 70, 354, 121);
    EXPECT_EQ(shape.nodes[1].box, left);
    EXPECT_EQ(shape.nodes[2].box, right);
    const CRect root(162, 10, 202, 25); // centred on 182, between the leaves' middles 90 and 274
    EXPECT_EQ(shape.nodes[0].box, root);
    EXPECT_EQ(shape.size, CSize(364, 131));

    CRecordingDC dc;
    EXPECT_EQ(DrawTreeShape(&dc, shape), shape.size);
    const std::vector<std::string> expected = {
        Line(162, 24, 90, 70, kIndexPen),
        Line(201, 24, 274, 70, kIndexPen),
        Rect(root, kIndexPen),
        "TextOut 164 11 \"500\"",
        Rect(left, kLeafPen),
        Line(170, 77, 193, 77, kLeafPen), // the chain, and its arrowhead
        Line(188, 74, 193, 77, kLeafPen),
        Line(193, 77, 188, 80, kLeafPen),
        "TextOut 11 71 \"120\"",
        "TextOut 61 71 \"v\"",
        "TextOut 11 83 \"310\"",
        "TextOut 61 83 \"v\"",
        "TextOut 11 95 \"420\"",
        "TextOut 61 95 \"v\"",
        Rect(right, kLeafPen),
        "TextOut 195 71 \"500\"",
        "TextOut 245 71 \"v\"",
        "TextOut 195 83 \"640\"",
        "TextOut 245 83 \"v\"",
    };
    EXPECT_EQ(Calls(dc), expected);
}

// A reader hears the links the lines show: each node's parent, which child
// it is, and its children.
TEST(TreeShape, AReaderHearsEachNodesParentAndChildren)
{
    CBPTree<int, CString, 4> tree;
    for (const int nKey : {120, 310, 420, 500, 640})
        tree.Insert(nKey, CString(u"v"), false);
    const CTreeShape<4> shape = PlaceTreeShape(tree);
    EXPECT_EQ(DescribeShapeNode(shape, 0).ToUtf8(), "레벨 1, 루트, 자식 2개: [120 310 420], [500 640]");
    EXPECT_EQ(DescribeShapeNode(shape, 1).ToUtf8(), "레벨 2, 부모 [500]의 자식 2개 중 1번째");
    EXPECT_EQ(DescribeShapeNode(shape, 2).ToUtf8(), "레벨 2, 부모 [500]의 자식 2개 중 2번째");
    // The nodes are in the order a reader finds them in the columns.
    const std::vector<CPlacedNode> placed = PlaceNodes(tree);
    ASSERT_EQ(placed.size(), shape.nodes.size());
    for (size_t i = 0; i < placed.size(); ++i)
        EXPECT_EQ(static_cast<const void*>(placed[i].pNode), static_cast<const void*>(shape.nodes[i].pNode));
}

TEST(TreeShape, AnEmptyTreeIsOneEmptyLeafBox)
{
    CBPTree<int, CString, 4> tree;
    const CTreeShape<4> shape = PlaceTreeShape(tree);
    CRecordingDC dc;
    DrawTreeShape(&dc, shape);
    EXPECT_EQ(Calls(dc), std::vector<std::string>{Rect(CRect(10, 10, 170, 61), kLeafPen)});
}

// Keys as wide as a key can be widen the cells and columns, so that no text
// runs into its neighbour: "-2147483648" is 11 characters.
TEST(TreeShape, WideKeysWidenTheCells)
{
    CBPTree<int, CString, 4> tree;
    for (const int nKey : {INT_MIN, -5, 0, 7, INT_MAX})
        tree.Insert(nKey, CString(u"v"), false);
    const CTreeShape<4> shape = PlaceTreeShape(tree);
    EXPECT_GE(shape.metrics.nKeyCell, 11 * kTreeKeyCharWidth);
    EXPECT_EQ(shape.metrics.nKeyCell, TreeLayout(tree).BoxWidth(false));
    EXPECT_EQ(shape.metrics.nLeafWidth, TreeLayout(tree).BoxWidth(true));
}

// What a band of rows or columns draws is what the whole drawing draws that
// reaches it: the places are looked up by the area, not walked whole.
TEST(TreeShape, AClippedDrawingDrawsWhatReachesTheArea)
{
    CBPTree<int, CString, 4> tree;
    FillRandom(tree, 1000, 7, false);
    const CTreeShape<4> shape = PlaceTreeShape(tree);
    CRecordingDC whole;
    DrawTreeShape(&whole, shape);
    const std::vector<std::string> all = Calls(whole);
    const std::multiset<std::string> allCalls(all.begin(), all.end());
    const CRect areas[] = {CRect(0, 0, 300, 40), CRect(20000, 0, 20400, shape.size.cy),
                           CRect(shape.size.cx - 200, 0, shape.size.cx, shape.size.cy), CRect(5000, 60, 5001, 61)};
    for (const CRect& area : areas) {
        SCOPED_TRACE(std::to_string(area.left) + "," + std::to_string(area.top));
        CRecordingDC part;
        part.SetDeviceClip(area);
        DrawTreeShape(&part, shape);
        const std::vector<std::string> some = Calls(part);
        EXPECT_LT(some.size(), all.size() / 4);
        for (const std::string& call : some)
            EXPECT_EQ(allCalls.count(call), 1u) << call;
        const std::multiset<std::string> someCalls(some.begin(), some.end());
        for (const auto& node : shape.nodes) {
            CRect meet;
            if (meet.IntersectRect(node.box, area)) {
                EXPECT_EQ(someCalls.count(Rect(node.box, node.pNode->IsLeaf() ? kLeafPen : kIndexPen)), 1u);
            }
        }
    }
}

// On the pixels: a found key's path filled under outlines and texts as in
// the column drawing, every line from a slot to its child in blue, every
// arrow of the chain in red, and nothing filled without a highlight.
TEST(TreeShape, PicturesShowTheLinesTheChainAndTheHighlight)
{
    QTemporaryDir dir;
    CKorvalithTree tree;
    for (int nKey = 10; nKey <= 400; nKey += 10)
        tree.Insert(nKey, CString(u"v"), false);
    const CTreeShape<4> shape = PlaceTreeShape(tree);
    const CTreeFindResult found = FindKey(tree, 250);
    ASSERT_TRUE(found.bFound);
    const CTreeHighlight highlight = found.MakeHighlight();
    const auto Render = [&](const char* name, const CTreeHighlight* pHighlight) {
        const QString path = dir.filePath(name);
        CString strError;
        EXPECT_TRUE(AfxRenderPicture(
            CString::FromUtf8(path.toStdString()), shape.size,
            [&](CDC& dc) { DrawTreeShape(&dc, shape, pHighlight); }, strError))
            << strError.ToUtf8();
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    };
    const QImage plain = Render("plain.png", nullptr);
    const QImage marked = Render("marked.png", &highlight);
    ASSERT_EQ(plain.size(), QSize(shape.size.cx, shape.size.cy));
    int nMarked = 0;
    for (const auto& node : shape.nodes) {
        const bool bLeaf = node.pNode->IsLeaf();
        const QColor outline = QtColour(bLeaf ? kTreeLeafColour : kTreeIndexColour);
        EXPECT_EQ(plain.pixelColor(node.box.left, node.box.top + 3), outline);
        EXPECT_EQ(marked.pixelColor(node.box.right - 1, node.box.bottom - 1), outline);
        const QPoint inside(node.box.right - 3, node.box.bottom - 2);
        EXPECT_EQ(plain.pixelColor(inside), QColor(Qt::white));
        const bool bOnPath = highlight.MarksOf(node.pNode) != 0;
        nMarked += bOnPath;
        EXPECT_EQ(marked.pixelColor(inside), bOnPath ? QtColour(kTreePathFill) : QColor(Qt::white));
        if (bLeaf) {
            if (node.pNode != shape.nodes.back().pNode) { // the arrow to the next leaf, at its tip
                const int y = node.box.top + kTreeLinePitch / 2 + 1;
                EXPECT_EQ(plain.pixelColor(node.box.right + CTreeShapeMetrics::kLeafGap - 1, y), outline);
                EXPECT_EQ(plain.pixelColor(node.box.right + CTreeShapeMetrics::kLeafGap / 2, y), outline);
            }
            continue;
        }
        for (int i = 0; i <= node.pNode->m_nCount; ++i) { // halfway down each line to a child
            const CPoint from = TreeShapeSlotPoint(shape, node, i);
            const CRect& child = shape.nodes[node.nFirstChild + i].box;
            const int yMid = (from.y + child.top) / 2;
            const double t = double(yMid - from.y) / (child.top - from.y);
            const int xMid = int(std::lround(from.x + t * (child.CenterPoint().x - from.x)));
            bool bBlue = false;
            for (int dx = -1; dx <= 1; ++dx)
                bBlue = bBlue || plain.pixelColor(xMid + dx, yMid) == outline;
            EXPECT_TRUE(bBlue) << "line " << i << " at " << xMid << "," << yMid;
        }
    }
    EXPECT_EQ(nMarked, found.GetVisited());
}
