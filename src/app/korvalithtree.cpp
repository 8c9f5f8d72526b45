#include "korvalithtree.h"

#include "dc.h"
#include "fontmap.h"
#include "gdiobj.h"
#include "memstatus.h"
#include "win32.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <numeric>

const CString g_SampleValues[12] = {
    CString(u"Hyundai"),    CString(u"GM Daewoo"), CString(u"Renault Samsung"), CString(u"Ssangyong"),
    CString(u"Lamborgini"), CString(u"Ford"),      CString(u"Peugeot"),         CString(u"Ferrari"),
    CString(u"Porsche"),    CString(u"Volvo"),     CString(u"BMW"),             CString(u"Audi"),
};
const CString g_FirstValue(u"Mercedez-Benz");
const WCHAR* const kTreeFontFace = kAfxFaceGulimChe;

// The program's trees have their large blocks of nodes backed by huge pages
// (the tree's one hint), set before main and so before any tree is made.
[[maybe_unused]] const bool g_bTreeBlocksHinted = (g_pfnBPTreeBlockHint = AfxAdviseHugePages, true);

int DrawRandomKey()
{
    return std::rand() % kDistinctRandomKeys;
}

int DrawRandomValueIndex()
{
    return std::rand() % kSampleValueCount;
}

void SeedRandomKeys()
{
    std::srand(GetTickCount());
}

void StartTree(CKorvalithTree& tree)
{
    SeedRandomKeys();
    tree.Insert(DrawRandomKey(), g_FirstValue, false);
}

void InsertRandomKey(CKorvalithTree& tree)
{
    const int nKey = DrawRandomKey();
    const int nIndex = DrawRandomValueIndex();
    tree.Insert(nKey, g_SampleValues[nIndex], false);
}

namespace {

template <int Order>
using TreeOf = CBPTree<int, CString, Order>;

// The leaf a descent for nKey reaches.
template <int Order>
CBPTreeLeaf<int, CString, Order>* LeafFor(TreeOf<Order>& tree, int nKey)
{
    CBPTreeNode<int, CString, Order>* pNode = tree.GetRoot();
    for (int nLevel = 0; nLevel < tree.m_nIndexLevels; ++nLevel) {
        auto* pIndex = static_cast<CBPTreeIndex<int, CString, Order>*>(pNode);
        pNode = pIndex->m_pChild[pIndex->FindChild(nKey)];
    }
    return static_cast<CBPTreeLeaf<int, CString, Order>*>(pNode);
}

template <int Order>
CBPTreeLeaf<int, CString, Order>* LastLeaf(TreeOf<Order>& tree)
{
    CBPTreeNode<int, CString, Order>* pNode = tree.GetRoot();
    for (int nLevel = 0; nLevel < tree.m_nIndexLevels; ++nLevel) {
        auto* pIndex = static_cast<CBPTreeIndex<int, CString, Order>*>(pNode);
        pNode = pIndex->m_pChild[pIndex->m_nCount];
    }
    return static_cast<CBPTreeLeaf<int, CString, Order>*>(pNode);
}

// Walks the tree as it is drawn: the root first, then each level from left
// to right, which is key order. Each node is placed in a column and row and
// given to fn(pNode, col, row). The last node's column and row are left in
// col and row.
//
// Each level is a column of its own: the root's (0 for an index root, 1 for
// a root leaf, so that the leaves of a one-level tree take the column that
// they keep once the root has split), then one further for each level. The
// nodes of a level take the slots down its column, one node's lines
// (Order of them) and one line apart.
template <int Order, class Fn>
void WalkPlaced(TreeOf<Order>& tree, int& col, int& row, Fn fn)
{
    using Node = CBPTreeNode<int, CString, Order>;
    using Index = CBPTreeIndex<int, CString, Order>;
    std::vector<Node*> level{tree.GetRoot()};
    std::vector<Node*> below;
    col = tree.m_nIndexLevels == 0 ? 1 : 0;
    row = 0;
    for (int nLevel = 0;; ++nLevel, ++col) {
        row = 0;
        for (std::size_t i = 0; i < level.size(); ++i) {
            if (i > 0)
                row += Order + 1;
            fn(level[i], col, row);
        }
        if (nLevel == tree.m_nIndexLevels)
            break;
        below.clear();
        for (Node* pNode : level) {
            Index* pIndex = static_cast<Index*>(pNode);
            below.insert(below.end(), pIndex->m_pChild, pIndex->m_pChild + pIndex->m_nCount + 1);
        }
        level.swap(below);
    }
}

int KeyChars(int nKey)
{
    return KeyText(nKey).GetLength();
}

} // namespace

template <int Order>
long long CountTreeKeysT(TreeOf<Order>& tree)
{
    long long nKeys = 0;
    for (auto* pLeaf = tree.m_pFirstLeaf; pLeaf; pLeaf = pLeaf->m_pNext)
        nKeys += pLeaf->m_nCount;
    return nKeys;
}

int CountTreeKeys(CKorvalithTree& tree)
{
    return static_cast<int>(CountTreeKeysT<4>(tree));
}

template <int Order>
int CountRandomKeysT(TreeOf<Order>& tree)
{
    // The keys from 0 on, along the leaves from the one 0 would be in.
    int nRandomKeys = 0;
    for (auto* pLeaf = LeafFor<Order>(tree, 0); pLeaf; pLeaf = pLeaf->m_pNext) {
        for (int i = 0; i < pLeaf->m_nCount; ++i) {
            if (pLeaf->m_Keys[i] >= kDistinctRandomKeys)
                return nRandomKeys;
            nRandomKeys += pLeaf->m_Keys[i] >= 0;
        }
    }
    return nRandomKeys;
}

template <int Order>
bool TreeCanStillChangeT(TreeOf<Order>& tree)
{
    return CountRandomKeysT<Order>(tree) < kDistinctRandomKeys;
}

bool TreeCanStillChange(CKorvalithTree& tree)
{
    return TreeCanStillChangeT<4>(tree);
}

template <int Order>
std::string DumpTreeT(TreeOf<Order>& tree)
{
    return tree.DumpKeys() + "\n";
}

std::string DumpTree(CKorvalithTree& tree)
{
    return DumpTreeT<4>(tree);
}

CRect CTreeLayout::NodeBox(bool bLeaf, int col, int row) const
{
    const int nLeft = ColumnLeft(col);
    const int nTop = RowTop(row);
    return CRect(nLeft, nTop, nLeft + BoxWidth(bLeaf), nTop + kTreeLinePitch * nOrder + kTreeBoxBelowLines);
}

CSize CTreeLayout::DrawingSize(int col, int row) const
{
    const CRect lastLeaf = NodeBox(true, col, row);
    return CSize(lastLeaf.right + kTreeMargin, lastLeaf.bottom + kTreeMargin);
}

template <int Order>
CTreeLayout TreeLayoutT(TreeOf<Order>& tree)
{
    CTreeLayout layout;
    layout.nOrder = Order;
    // Every key lies between the first leaf's first and the last leaf's
    // last (a separator too), and the longer text is one of those two.
    auto* pFirst = tree.m_pFirstLeaf;
    auto* pLast = LastLeaf<Order>(tree);
    int nChars = 0;
    if (pFirst->m_nCount > 0)
        nChars = std::max(nChars, KeyChars(pFirst->m_Keys[0]));
    if (pLast->m_nCount > 0)
        nChars = std::max(nChars, KeyChars(pLast->m_Keys[pLast->m_nCount - 1]));
    layout.nKeyExtra = std::max(0, nChars - kTreeKeyCharsInColumn) * kTreeKeyCharWidth;
    return layout;
}

CTreeLayout TreeLayout(CKorvalithTree& tree)
{
    return TreeLayoutT<4>(tree);
}

CRect NodeBox(bool bLeaf, int col, int row, int nOrder)
{
    CTreeLayout layout;
    layout.nOrder = nOrder;
    return layout.NodeBox(bLeaf, col, row);
}

template <int Order>
std::vector<CPlacedNodeT<Order>> PlaceNodesT(TreeOf<Order>& tree)
{
    std::vector<CPlacedNodeT<Order>> nodes;
    int col = 0;
    int row = 0;
    WalkPlaced<Order>(tree, col, row, [&nodes](CBPTreeNode<int, CString, Order>* pNode, int c, int r) {
        nodes.push_back({pNode, c, r});
    });
    return nodes;
}

std::vector<CPlacedNode> PlaceNodes(CKorvalithTree& tree)
{
    return PlaceNodesT<4>(tree);
}

int FormatKeyText(int nKey, WCHAR* pszText)
{
    return wsprintfW(pszText, u"%d", nKey);
}

CString KeyText(int nKey)
{
    WCHAR text[kKeyTextSize];
    return CString(text, FormatKeyText(nKey, text));
}

unsigned CTreeHighlight::MarksOf(const void* pNode) const
{
    const auto it = std::lower_bound(nodes.begin(), nodes.end(), pNode,
                                     [](const CNodeMark& mark, const void* p) { return mark.pNode < p; });
    return it != nodes.end() && it->pNode == pNode ? it->nMarks : 0;
}

void CTreeHighlight::AddMarks(const void* pNode, unsigned nMarks)
{
    const auto it = std::lower_bound(nodes.begin(), nodes.end(), pNode,
                                     [](const CNodeMark& mark, const void* p) { return mark.pNode < p; });
    if (it != nodes.end() && it->pNode == pNode)
        it->nMarks |= nMarks;
    else
        nodes.insert(it, CNodeMark{pNode, nMarks});
}

bool CTreeHighlight::BoxFillOf(const void* pNode, COLORREF& crFill) const
{
    const unsigned nMarks = MarksOf(pNode);
    if (nMarks & (kNewRoot | kMerged | kRootShrank))
        crFill = kTreeNewRootFill;
    else if (nMarks & (kSplit | kBorrowed | kLent))
        crFill = kTreeSplitFill;
    else if (nMarks & kPath)
        crFill = kTreePathFill;
    else
        return false;
    return true;
}

CTreeDrawingTools::CTreeDrawingTools(CDC* pDC) : m_pDC(pDC), m_nUncaught(std::uncaught_exceptions())
{
    m_bluePen.CreatePen(PS_SOLID, 1, kTreeIndexColour);
    m_redPen.CreatePen(PS_SOLID, 1, kTreeLeafColour);
    m_font.CreatePointFont(kTreeFontSize, kTreeFontFace);
    m_pOldFont = m_pDC->SelectObject(&m_font);
}

CTreeDrawingTools::~CTreeDrawingTools() noexcept(false)
{
    // A drawing that failed leaves its context as it stopped: the objects
    // go with the tools, as a drawing's own would.
    if (std::uncaught_exceptions() > m_nUncaught)
        return;
    m_pDC->SelectObject(m_pOldFont);
    m_font.DeleteObject();
    m_bluePen.DeleteObject();
    m_redPen.DeleteObject();
    if (m_bFillBrush)
        m_fillBrush.DeleteObject();
}

CBrush* CTreeDrawingTools::FillBrush(COLORREF crFill)
{
    if (m_bFillBrush)
        m_fillBrush.DeleteObject();
    m_bFillBrush = m_fillBrush.CreateSolidBrush(crFill);
    return &m_fillBrush;
}

namespace {

// Draws the nodes forEach(fn) hands to fn(pNode, col, row), in that order,
// with layout: every node that meets the context's clip box, and nothing of
// those that do not.
template <int Order, class ForEach>
void DrawNodes(CDC* pDC, const CTreeLayout& layout, const CTreeHighlight* pHighlight, ForEach forEach)
{
    using Node = CBPTreeNode<int, CString, Order>;
    using Index = CBPTreeIndex<int, CString, Order>;
    using Leaf = CBPTreeLeaf<int, CString, Order>;
    if (pHighlight && pHighlight->IsEmpty())
        pHighlight = nullptr;

    CTreeDrawingTools tools(pDC);

    // The area being drawn. The texts of a box whose lines all lie above or
    // below it, or which begins right of it, are neither formatted nor handed
    // to the context, which would draw none of their pixels. A text's pixels
    // lie within a row pitch above its top and two below it (the font's line
    // is 13); a value may run past its box to the right, so a box left of the
    // area keeps its texts.
    CRect rcClip;
    pDC->GetClipBox(&rcClip);
    const auto TextsMeetClip = [&rcClip](int nLeft, int nFirstLine, int nLastLine) {
        return nFirstLine - kTreeLinePitch < rcClip.bottom && nLastLine + 2 * kTreeLinePitch > rcClip.top &&
               nLeft - kTreeLinePitch < rcClip.right;
    };
    // A box wholly outside the area (with units to spare for its outline)
    // draws no pixel either: a node of which nothing shows is passed over,
    // its pens not even selected.
    const auto BoxMeetsClip = [&rcClip](const CRect& box) {
        return box.left - 2 < rcClip.right && box.right + 2 > rcClip.left && box.top - 2 < rcClip.bottom &&
               box.bottom + 2 > rcClip.top;
    };

    // A highlighted box is filled by its rectangle (under the outline), and
    // its texts are drawn over the fills without a background of their own
    // (an opaque text's background reaches a pixel into the next line).
    const int nPlainBkMode = pDC->GetBkMode();
    const auto BeginFill = [&](Node* pNode, CBrush*& pOldBrush) {
        COLORREF crFill = 0;
        if (!pHighlight || !pHighlight->BoxFillOf(pNode, crFill))
            return false;
        pOldBrush = pDC->SelectObject(tools.FillBrush(crFill));
        pDC->SetBkMode(TRANSPARENT);
        return true;
    };
    const auto EndFill = [&](CBrush* pOldBrush) {
        if (pOldBrush)
            pDC->SelectObject(pOldBrush);
        pDC->SetBkMode(nPlainBkMode);
    };

    forEach([&](Node* pNode, int c, int r) {
        const bool bLeaf = pNode->IsLeaf();
        const CRect box = layout.NodeBox(bLeaf, c, r);
        const int nKeyX = layout.KeyX(bLeaf, c);
        const bool bTexts = TextsMeetClip(nKeyX, layout.LineTop(r, 0), layout.LineTop(r, pNode->m_nCount - 1));
        if (!bTexts && !BoxMeetsClip(box))
            return;
        CPen* pOldPen = pDC->SelectObject(tools.PenOf(bLeaf));
        CBrush* pOldBrush = nullptr;
        const bool bFilled = BeginFill(pNode, pOldBrush);
        pDC->Rectangle(&box);
        if (bLeaf) {
            Leaf* pLeaf = static_cast<Leaf*>(pNode);
            const bool bEntry = pHighlight && pHighlight->pEntryLeaf == pNode;
            if (bEntry) {
                // The entry's line, or a bar across the gap above the line
                // where the key would go.
                const int nSlot = pHighlight->nEntrySlot;
                CRect mark(box.left + 1, layout.LineTop(r, nSlot), box.right - 1, layout.LineTop(r, nSlot + 1));
                if (!pHighlight->bEntryFound) {
                    mark.top = std::max(box.top + 1, mark.top - 2);
                    mark.bottom = std::min(box.bottom - 1, mark.top + kTreeGapMarkHeight);
                }
                if (!bFilled)
                    pDC->SetBkMode(TRANSPARENT);
                pDC->FillSolidRect(&mark, kTreeEntryFill);
            }
            for (int i = 0; bTexts && i < pLeaf->m_nCount; ++i) {
                pDC->TextOut(nKeyX, layout.LineTop(r, i), KeyText(pLeaf->m_Keys[i]));
                pDC->TextOut(layout.ValueX(c), layout.LineTop(r, i), pLeaf->m_Values[i]);
            }
            if (bEntry && !bFilled)
                pDC->SetBkMode(nPlainBkMode);
        } else {
            Index* pIndex = static_cast<Index*>(pNode);
            for (int i = 0; bTexts && i < pIndex->m_nCount; ++i)
                pDC->TextOut(nKeyX, layout.LineTop(r, i), KeyText(pIndex->m_Keys[i]));
        }
        if (bFilled)
            EndFill(pOldBrush);
        pDC->SelectObject(pOldPen);
    });
}

} // namespace

template <int Order>
CSize DrawTreeT(CDC* pDC, TreeOf<Order>& tree, const CTreeHighlight* pHighlight)
{
    const CTreeLayout layout = TreeLayoutT<Order>(tree);
    int col = 0;
    int row = 0;
    DrawNodes<Order>(pDC, layout, pHighlight, [&](auto fn) { WalkPlaced<Order>(tree, col, row, fn); });
    // The size reaches the last column's leaf boxes and the last leaf's box,
    // with the same margin as at the top and left.
    return layout.DrawingSize(col, row);
}

template <int Order>
CTreePlacementsT<Order>::CTreePlacementsT(TreeOf<Order>& tree) : m_layout(TreeLayoutT<Order>(tree))
{
    int col = 0;
    int row = 0;
    WalkPlaced<Order>(tree, col, row, [this](CBPTreeNode<int, CString, Order>* pNode, int c, int r) {
        if (m_columnStart.empty() || m_nodes.back().col != c)
            m_columnStart.push_back(m_nodes.size());
        m_nodes.push_back({pNode, c, r});
    });
    m_columnStart.push_back(m_nodes.size());
    m_size = m_layout.DrawingSize(col, row);
}

template <int Order>
void CTreePlacementsT<Order>::FindIn(const CRect& rc, std::vector<std::size_t>& nodes) const
{
    nodes.clear();
    // A node's box and texts lie from a line above its top to two lines
    // below its last line; texts run right of their box (a value past its
    // leaf), never left of it.
    const int nPitch = kTreeLinePitch * (Order + 1);
    const int nReach = kTreeLinePitch * Order + 3 * kTreeLinePitch;
    for (std::size_t c = 0; c + 1 < m_columnStart.size(); ++c) {
        const std::size_t nFirst = m_columnStart[c];
        const std::size_t nEnd = m_columnStart[c + 1];
        if (m_layout.ColumnLeft(m_nodes[nFirst].col) - kTreeLinePitch >= rc.right)
            break;
        // Slots down a column are nPitch apart from the margin.
        const long long nFrom = (static_cast<long long>(rc.top) - nReach - kTreeMargin) / nPitch - 1;
        const long long nTo = (static_cast<long long>(rc.bottom) + kTreeLinePitch - kTreeMargin) / nPitch + 2;
        const std::size_t nLo = nFrom <= 0 ? nFirst : std::min(nEnd, nFirst + static_cast<std::size_t>(nFrom));
        const std::size_t nHi = nTo <= 0 ? nFirst : std::min(nEnd, nFirst + static_cast<std::size_t>(nTo));
        const std::size_t nOld = nodes.size();
        nodes.resize(nOld + (std::max(nLo, nHi) - nLo));
        std::iota(nodes.begin() + static_cast<std::ptrdiff_t>(nOld), nodes.end(), nLo);
    }
}

template <int Order>
CSize DrawTreeT(CDC* pDC, const CTreePlacementsT<Order>& placements, const CTreeHighlight* pHighlight)
{
    CRect rcClip;
    pDC->GetClipBox(&rcClip);
    std::vector<std::size_t> visible;
    placements.FindIn(rcClip, visible);
    const auto& nodes = placements.GetNodes();
    DrawNodes<Order>(pDC, placements.GetLayout(), pHighlight, [&](auto fn) {
        // The nodes a few ahead are asked for while this one is drawn.
        constexpr std::size_t kAhead = 8;
        for (std::size_t j = 0; j < visible.size(); ++j) {
            if (j + kAhead < visible.size())
                placements.Prefetch(visible[j + kAhead]);
            const std::size_t i = visible[j];
            fn(nodes[i].pNode, nodes[i].col, nodes[i].row);
        }
    });
    return placements.GetSize();
}


CSize DrawTree(CDC* pDC, CKorvalithTree& tree, const CTreeHighlight* pHighlight)
{
    return DrawTreeT<4>(pDC, tree, pHighlight);
}

CSize DrawTree(CDC* pDC, const CTreePlacements& placements, const CTreeHighlight* pHighlight)
{
    return DrawTreeT<4>(pDC, placements, pHighlight);
}

#define KORVALITH_TREE_DRAWING(Order)                                                                   \
    template long long CountTreeKeysT<Order>(TreeOf<Order>&);                                           \
    template bool TreeCanStillChangeT<Order>(TreeOf<Order>&);                                           \
    template int CountRandomKeysT<Order>(TreeOf<Order>&);                                               \
    template std::string DumpTreeT<Order>(TreeOf<Order>&);                                              \
    template CTreeLayout TreeLayoutT<Order>(TreeOf<Order>&);                                            \
    template CSize DrawTreeT<Order>(CDC*, TreeOf<Order>&, const CTreeHighlight*);                       \
    template CSize DrawTreeT<Order>(CDC*, const CTreePlacementsT<Order>&, const CTreeHighlight*);       \
    template class CTreePlacementsT<Order>;                                                             \
    template std::vector<CPlacedNodeT<Order>> PlaceNodesT<Order>(TreeOf<Order>&);
KORVALITH_TREE_DRAWING(3)
KORVALITH_TREE_DRAWING(4)
KORVALITH_TREE_DRAWING(5)
KORVALITH_TREE_DRAWING(6)
KORVALITH_TREE_DRAWING(7)
KORVALITH_TREE_DRAWING(8)
KORVALITH_TREE_DRAWING(9)
KORVALITH_TREE_DRAWING(10)
KORVALITH_TREE_DRAWING(11)
KORVALITH_TREE_DRAWING(12)
KORVALITH_TREE_DRAWING(13)
KORVALITH_TREE_DRAWING(14)
KORVALITH_TREE_DRAWING(15)
KORVALITH_TREE_DRAWING(16)
#undef KORVALITH_TREE_DRAWING
