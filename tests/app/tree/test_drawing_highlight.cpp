// The drawing with chosen keys and highlights: pictures as they were with
// nothing highlighted, the fills of a highlight under outlines and texts,
// and keys anywhere in the 32-bit range placed and written in full.
#include "dc.h"
#include "drawcli.h"
#include "drawcli_run.h"
#include "recordingdc.h"
#include "toolkitrenderfile.h"
#include "tree_colours.h"
#include "treeedit.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <climits>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

template <int Order>
QImage Render(const QString& path, CBPTree<int, CString, Order>& tree, const CTreeHighlight* pHighlight)
{
    CDC measure;
    const CSize size = DrawTreeT<Order>(&measure, tree, pHighlight);
    CString strError;
    EXPECT_TRUE(AfxRenderPicture(
        CString::FromUtf8(path.toStdString()), size,
        [&](CDC& dc) { DrawTreeT<Order>(&dc, tree, pHighlight); }, strError))
        << strError.ToUtf8();
    return QImage(path);
}

bool IsDark(const QColor& c)
{
    return c.red() < 128 && c.green() < 128 && c.blue() < 128;
}

// The rightmost dark pixel in columns [x0, x1) of rows [y0, y1), or x0 - 1.
int RightmostDark(const QImage& image, int x0, int x1, int y0, int y1)
{
    int nRight = x0 - 1;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (IsDark(image.pixelColor(x, y)))
                nRight = std::max(nRight, x);
    return nRight;
}

} // namespace

// The pictures of trees grown by the random-insert command, with nothing
// highlighted, are those the drawing made before highlights and chosen
// keys (kept in tests/app/tree/data): PNG pixel for pixel, SVG byte for byte.
TEST(DrawingHighlight, NothingHighlightedDrawsThePicturesOfBefore)
{
    QTemporaryDir dir;
    const struct {
        std::vector<std::string> args;
        const char* pszBefore;
    } cases[] = {
        {{"--seed", "20261226", "--insert", "60"}, "seed20261226-insert60.png"},
        {{"--seed", "42", "--insert", "400"}, "seed42-insert400.svg"},
    };
    for (const auto& c : cases) {
        const QString before = QStringLiteral(KORVALITH_SOURCE_DIR "/tests/app/tree/data/") + c.pszBefore;
        const QString now = dir.filePath(c.pszBefore);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--render", now.toStdString()});
        const CliRun run = RunCli(args);
        ASSERT_EQ(run.nExit, 0) << run.err;
        if (now.endsWith(".svg")) {
            EXPECT_EQ(ReadAll(now), ReadAll(before)) << c.pszBefore;
            continue;
        }
        const QImage imageNow(now);
        const QImage imageBefore(before);
        ASSERT_FALSE(imageBefore.isNull()) << c.pszBefore;
        ASSERT_EQ(imageNow.size(), imageBefore.size());
        EXPECT_EQ(imageNow.convertToFormat(QImage::Format_RGB32), imageBefore.convertToFormat(QImage::Format_RGB32))
            << c.pszBefore;
    }
}

// A root whose first key is below -1 is in the first column like any other
// (it took the second), and so is everything below it; the drawing reads no
// key to place a node.
TEST(DrawingHighlight, NegativeKeysArePlacedLikeAnyOthers)
{
    CKorvalithTree tree;
    CTreeHistory history;
    for (int nKey : {-30, -20, -10, -5, -3})
        history.Insert(tree, nKey, CString(u"v"));
    ASSERT_EQ(tree.DumpKeys(), "[-5]\n[-30 -20 -10] [-5 -3]");
    const std::vector<CPlacedNode> nodes = PlaceNodes(tree);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(NodeBox(false, nodes[0].col, nodes[0].row, 4), CRect(10, 10, 50, 61));
    EXPECT_EQ(NodeBox(true, nodes[1].col, nodes[1].row, 4), CRect(60, 10, 220, 61));
    EXPECT_EQ(NodeBox(true, nodes[2].col, nodes[2].row, 4), CRect(60, 70, 220, 121));
    CRecordingDC dc;
    EXPECT_EQ(DrawTree(&dc, tree), CSize(230, 131));
}

// The widest keys widen the columns just enough: each key ends inside its
// box, a leaf's key before its value, at every order.
TEST(DrawingHighlight, TheWidestKeysFitTheirBoxes)
{
    QTemporaryDir dir;
    CBPTree<int, CString, 3> tree;
    CTreeHistoryT<3> history;
    for (int nKey : {INT_MIN, INT_MAX, -1, 0, INT_MIN + 1, INT_MAX - 1, -1000000000, 1000000000})
        history.Insert(tree, nKey, CString());  // no value text beside the keys
    const CTreeLayout layout = TreeLayoutT<3>(tree);
    EXPECT_EQ(layout.nKeyExtra, (11 - kTreeKeyCharsInColumn) * kTreeKeyCharWidth);
    const QImage image = Render<3>(dir.filePath("wide.png"), tree, nullptr);
    ASSERT_FALSE(image.isNull());
    int nChecked = 0;
    for (const CPlacedNodeT<3>& placed : PlaceNodesT<3>(tree)) {
        const bool bLeaf = placed.pNode->IsLeaf();
        const CRect box = layout.NodeBox(bLeaf, placed.col, placed.row);
        for (int i = 0; i < placed.pNode->m_nCount; ++i) {
            const int y = layout.LineTop(placed.row, i);
            const int nEnd = bLeaf ? layout.ValueX(placed.col) : box.right;
            const int nRight = RightmostDark(image, layout.KeyX(bLeaf, placed.col), nEnd + 4, y, y + 12);
            EXPECT_LT(nRight, nEnd - 1) << placed.pNode->m_Keys[i];
            if (placed.pNode->m_Keys[i] == INT_MIN) {
                EXPECT_GE(nRight, nEnd - 3 * kTreeKeyCharWidth - 4) << "no more room than the widest key needs";
            }
            ++nChecked;
        }
    }
    EXPECT_GT(nChecked, 8);
    const CPlacedNodeT<3> last = PlaceNodesT<3>(tree).back();
    const CSize size = layout.DrawingSize(last.col, last.row);
    EXPECT_EQ(image.size(), QSize(size.cx, size.cy));
}

// A found key: every box on the way filled, the entry's line in the entry's
// fill, outlines and texts above the fills; the other boxes as before.
TEST(DrawingHighlight, FillsLieUnderTheOutlinesAndTexts)
{
    QTemporaryDir dir;
    CKorvalithTree tree;
    CTreeHistory history;
    CKeyBatch batch({{100, 400, false, CString()}}, CValueChoice());
    batch.RunAll(tree, history);
    const CTreeFindResult found = FindKey(tree, 250);
    ASSERT_TRUE(found.bFound);
    const CTreeHighlight highlight = found.MakeHighlight();
    const QImage image = Render<4>(dir.filePath("found.png"), tree, &highlight);
    const QImage plain = Render<4>(dir.filePath("plain.png"), tree, nullptr);
    ASSERT_FALSE(image.isNull());
    const CTreeLayout layout = TreeLayout(tree);
    int nHighlighted = 0;
    for (const CPlacedNode& placed : PlaceNodes(tree)) {
        const bool bLeaf = placed.pNode->IsLeaf();
        const CRect box = layout.NodeBox(bLeaf, placed.col, placed.row);
        const bool bOnPath = highlight.MarksOf(placed.pNode) != 0;
        const QColor outline = QtColour(bLeaf ? kTreeLeafColour : kTreeIndexColour);
        EXPECT_EQ(image.pixelColor(box.left, box.top + 5), outline);
        EXPECT_EQ(image.pixelColor(box.right - 1, box.bottom - 1), outline);
        // Below the last line, inside the box.
        const QColor inside = image.pixelColor(box.right - 3, box.bottom - 2);
        EXPECT_EQ(inside, bOnPath ? QtColour(kTreePathFill) : QColor(Qt::white));
        if (!bOnPath)
            continue;
        ++nHighlighted;
        for (int i = 0; i < placed.pNode->m_nCount; ++i) {
            const int y = layout.LineTop(placed.row, i);
            const bool bEntry = bLeaf && i == found.nSlot;
            const QColor fill = QtColour(bEntry ? kTreeEntryFill : kTreePathFill);
            // Every pixel of the line is the fill or text; the text's own
            // pixels are where they are without a highlight.
            int nText = 0;
            for (int yy = y; yy < y + 12; ++yy)
                for (int x = box.left + 1; x < box.right - 1; ++x) {
                    const QColor c = image.pixelColor(x, yy);
                    const bool bTextBefore = plain.pixelColor(x, yy) != QColor(Qt::white);
                    if (!bTextBefore) {
                        ASSERT_EQ(c, fill) << x << "," << yy;
                    }
                    nText += bTextBefore && IsDark(c);
                }
            EXPECT_GT(nText, 10) << "line " << i;
        }
    }
    EXPECT_EQ(nHighlighted, found.GetVisited());

    // A key that is not there: its place is a bar between two lines.
    const CTreeFindResult missing = FindKey(tree, 1000);
    ASSERT_FALSE(missing.bFound);
    const CTreeHighlight where = missing.MakeHighlight();
    const QImage missingImage = Render<4>(dir.filePath("missing.png"), tree, &where);
    for (const CPlacedNode& placed : PlaceNodes(tree)) {
        if (placed.pNode != missing.pLeaf)
            continue;
        const CRect box = layout.NodeBox(true, placed.col, placed.row);
        const int y = layout.LineTop(placed.row, missing.nSlot);
        EXPECT_EQ(missingImage.pixelColor(box.left + 80, y - 1), QtColour(kTreeEntryFill));
        EXPECT_EQ(missingImage.pixelColor(box.right - 3, layout.LineTop(placed.row, missing.nSlot ? 0 : 1) + 6),
                  QtColour(kTreePathFill));
    }
}

// The fills differ from each other and from white in lightness, not only
// in hue, so that they stay apart without colour vision; black text keeps
// a contrast of 10:1 or more on each.
// Each mark's fill, and which wins on a node with several: a root (made or
// left) before a change of shape, a change of shape before the way.
TEST(DrawingHighlight, EveryMarkHasTheFillOfWhatItMirrors)
{
    using H = CTreeHighlight;
    struct Case {
        unsigned nMarks;
        COLORREF crFill;
    };
    const Case cases[] = {
        {H::kPath, kTreePathFill},
        {H::kSplit, kTreeSplitFill},
        {H::kBorrowed, kTreeSplitFill},
        {H::kLent, kTreeSplitFill},
        {H::kNewRoot, kTreeNewRootFill},
        {H::kMerged, kTreeNewRootFill},
        {H::kRootShrank, kTreeNewRootFill},
        {H::kBorrowed | H::kPath, kTreeSplitFill},
        {H::kMerged | H::kBorrowed | H::kPath, kTreeNewRootFill},
        {H::kRootShrank | H::kMerged | H::kPath, kTreeNewRootFill},
    };
    int nNode = 0;
    for (const Case& c : cases) {
        H highlight;
        highlight.AddMarks(&nNode, c.nMarks);
        COLORREF crFill = 0;
        ASSERT_TRUE(highlight.BoxFillOf(&nNode, crFill)) << c.nMarks;
        EXPECT_EQ(crFill, c.crFill) << c.nMarks;
    }
    COLORREF crFill = 0;
    EXPECT_FALSE(H().BoxFillOf(&nNode, crFill));
}

TEST(DrawingHighlight, TheFillsDifferInLightnessAndKeepTextReadable)
{
    const auto Luminance = [](COLORREF cr) {
        const auto Channel = [](int n) {
            const double c = n / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * Channel(GetRValue(cr)) + 0.7152 * Channel(GetGValue(cr)) + 0.0722 * Channel(GetBValue(cr));
    };
    const COLORREF fills[] = {RGB(255, 255, 255), kTreePathFill, kTreeSplitFill, kTreeNewRootFill, kTreeEntryFill};
    for (std::size_t i = 0; i < std::size(fills); ++i) {
        EXPECT_GT((Luminance(fills[i]) + 0.05) / 0.05, 10.0) << i;
        for (std::size_t j = i + 1; j < std::size(fills); ++j)
            EXPECT_GT(std::abs(Luminance(fills[i]) - Luminance(fills[j])), 0.08) << i << " " << j;
    }
}

// The placements made once and looked up by area draw what the whole walk
// draws, call for call, in every area (highlighted or not), and look at a
// few nodes only whatever the size of the tree. An area and a highlight a
// case, so that they run side by side: an area as tall as the tree has every
// node drawn and written down, twice.
constexpr int kPlacementAreas = 8;
class DrawingByArea : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(DrawingByArea, PlacementsLookedUpByAreaDrawWhatTheWalkDraws)
{
    CBPTree<int, CString, 5> tree;
    CTreeHistoryT<5> history;
    CKeyBatchT<5> batch({{-20000, 20000, false, CString()}}, CValueChoice());
    batch.RunAll(tree, history);
    history.Insert(tree, 100001, CString(u"A value far too long for its box, running on to the right"));
    const CTreePlacementsT<5> placements(tree);
    const CTreeHighlight highlight = FindKeyT<5>(tree, 7777).MakeHighlight();
    const CSize size = placements.GetSize();
    const RECT areas[] = {
        {0, 0, 800, 600},
        {0, size.cy / 2, 800, size.cy / 2 + 600},
        {0, size.cy - 600, 800, size.cy},
        {200, size.cy - 100, 900, size.cy + 50},
        {300, 1000, 301, 1001},
        {0, 0, 5, 5},
        {-50, -50, size.cx + 50, 700},
        {size.cx - 3, 0, size.cx + 900, size.cy},
    };
    static_assert(sizeof(areas) / sizeof(areas[0]) == kPlacementAreas);
    const RECT& area = areas[std::get<0>(GetParam())];
    const CTreeHighlight* pHighlight = std::get<1>(GetParam()) ? &highlight : nullptr;
    CRecordingDC walked;
    walked.SetDeviceClip(area);
    EXPECT_EQ(DrawTreeT<5>(&walked, tree, pHighlight), size);
    CRecordingDC looked;
    looked.SetDeviceClip(area);
    EXPECT_EQ(DrawTreeT<5>(&looked, placements, pHighlight), size);
    EXPECT_EQ(looked.Lines(), walked.Lines()) << area.left << "," << area.top;

    std::vector<std::size_t> nodes;
    placements.FindIn(CRect(area.left, area.top, area.right, area.bottom), nodes);
    // A few slots more than fit in the area, in each column.
    const std::size_t nColumns = static_cast<std::size_t>(placements.GetNodes().back().col + 1);
    if (area.bottom - area.top <= 700) {
        EXPECT_LE(nodes.size(), nColumns * (700 / (kTreeLinePitch * 6) + 6)) << area.top;
    }
    EXPECT_EQ(placements.GetNodes().size(), PlaceNodesT<5>(tree).size());
}
INSTANTIATE_TEST_SUITE_P(Areas, DrawingByArea, ::testing::Combine(::testing::Range(0, kPlacementAreas), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& param) {
                             return "Area" + std::to_string(std::get<0>(param.param)) +
                                    (std::get<1>(param.param) ? "Highlighted" : "");
                         });
