#include "treeshape.h"

#include "dc.h"
#include "gdiobj.h"
#include "resource.h"
#include "resources.h"

#include <algorithm>
#include <string>

namespace {
// The most units a value's text can take: a Latin character's advance or a
// wide one's (Hangul and the like).
int ValueWidthBound(const CString& str)
{
    int nWidth = 0;
    for (int i = 0; i < str.GetLength(); ++i)
        nWidth += str[i] < 0x1100 ? kTreeKeyCharWidth : CTreeShapeMetrics::kValueCharWidth;
    return nWidth;
}

// The index box's height: one line of keys, and the space below the lines
// that a column drawing's box has.
constexpr int kIndexHeight = kTreeLinePitch + kTreeBoxBelowLines;
// The chain's arrowhead: its length back from the tip and its half width.
constexpr int kArrowLength = 5;
constexpr int kArrowHalf = 3;
} // namespace

template <int Order>
CTreeShape<Order> PlaceTreeShape(CBPTree<int, CString, Order>& tree)
{
    using Shape = CTreeShape<Order>;
    using Index = CBPTreeIndex<int, CString, Order>;
    using Leaf = CBPTreeLeaf<int, CString, Order>;
    Shape shape;

    // The levels, breadth-first: each level's nodes in key order.
    shape.nodes.push_back({tree.GetRoot(), CRect(), 0, -1, 0, -1, 0, 0});
    shape.levelStart.push_back(0);
    int nMaxValueWidth = 0;
    for (size_t nLevelBegin = 0; nLevelBegin < shape.nodes.size();) {
        const size_t nLevelEnd = shape.nodes.size();
        for (size_t n = nLevelBegin; n < nLevelEnd; ++n) {
            auto* pNode = shape.nodes[n].pNode;
            if (pNode->IsLeaf()) {
                const Leaf* pLeaf = static_cast<const Leaf*>(pNode);
                for (int i = 0; i < pLeaf->m_nCount; ++i)
                    nMaxValueWidth = std::max(nMaxValueWidth, ValueWidthBound(pLeaf->m_Values[i]));
                continue;
            }
            Index* pIndex = static_cast<Index*>(pNode);
            shape.nodes[n].nFirstChild = static_cast<int>(shape.nodes.size());
            for (int i = 0; i <= pIndex->m_nCount; ++i)
                shape.nodes.push_back(
                    {pIndex->m_pChild[i], CRect(), shape.nodes[n].nLevel + 1, static_cast<int>(n), i, -1, 0, 0});
        }
        shape.levelStart.push_back(static_cast<int>(nLevelEnd));
        nLevelBegin = nLevelEnd;
    }

    // Widths: the column drawing's, widened as it widens them for the widest key.
    CTreeShapeMetrics& m = shape.metrics;
    m.nKeyExtra = TreeLayoutT<Order>(tree).nKeyExtra;
    m.nKeyCell = kTreeIndexBoxWidth + m.nKeyExtra;
    m.nLeafWidth = kTreeLeafBoxWidth + m.nKeyExtra;
    m.nValueOverrun = std::max(0, kTreeValueX + m.nKeyExtra + nMaxValueWidth - m.nLeafWidth);

    const int nLevels = shape.LevelCount();
    const auto LevelTop = [](int nLevel) {
        return kTreeMargin + nLevel * (kIndexHeight + CTreeShapeMetrics::kLevelGap);
    };

    // The leaves side by side, then each index level bottom-up, every node
    // centred over its first and last child.
    const int nLeafLevel = nLevels - 1;
    const int nLeafTop = LevelTop(nLeafLevel);
    const int nLeafHeight = kTreeLinePitch * Order + kTreeBoxBelowLines;
    int x = kTreeMargin;
    for (int n = shape.levelStart[nLeafLevel]; n < shape.levelStart[nLeafLevel + 1]; ++n) {
        auto& node = shape.nodes[n];
        node.box = CRect(x, nLeafTop, x + m.nLeafWidth, nLeafTop + nLeafHeight);
        const bool bLast = n + 1 == shape.levelStart[nLeafLevel + 1];
        node.nSpanLeft = node.box.left;
        node.nSpanRight = node.box.right + (bLast ? m.nValueOverrun : std::max(m.nValueOverrun, CTreeShapeMetrics::kLeafGap));
        x += m.nLeafWidth + CTreeShapeMetrics::kLeafGap;
    }
    for (int nLevel = nLeafLevel - 1; nLevel >= 0; --nLevel) {
        for (int n = shape.levelStart[nLevel]; n < shape.levelStart[nLevel + 1]; ++n) {
            auto& node = shape.nodes[n];
            const auto& first = shape.nodes[node.nFirstChild];
            const auto& last = shape.nodes[node.nFirstChild + node.pNode->m_nCount];
            const int nCentre = (first.box.left + first.box.right + last.box.left + last.box.right) / 4;
            const int nWidth = m.nKeyCell * std::max(1, node.pNode->m_nCount);
            const int nLeft = nCentre - nWidth / 2;
            node.box = CRect(nLeft, LevelTop(nLevel), nLeft + nWidth, LevelTop(nLevel) + kIndexHeight);
            node.nSpanLeft = std::min(node.box.left, first.box.CenterPoint().x);
            node.nSpanRight = std::max(node.box.right, last.box.CenterPoint().x + 1);
        }
    }

    const auto& lastLeaf = shape.nodes.back();
    shape.size = CSize(lastLeaf.box.right + m.nValueOverrun + kTreeMargin, lastLeaf.box.bottom + kTreeMargin);
    return shape;
}

template <int Order>
CPoint TreeShapeSlotPoint(const CTreeShape<Order>& shape, const typename CTreeShape<Order>::Placed& node, int i)
{
    // The dividers between the key cells, and the box's corners for the
    // first and last child, on the box's bottom line.
    const int x = std::min(node.box.left + i * shape.metrics.nKeyCell, node.box.right - 1);
    return CPoint(x, node.box.bottom - 1);
}

template <int Order>
CSize DrawTreeShape(CDC* pDC, const CTreeShape<Order>& shape, const CTreeHighlight* pHighlight)
{
    using Leaf = CBPTreeLeaf<int, CString, Order>;
    if (pHighlight && pHighlight->IsEmpty())
        pHighlight = nullptr;
    CTreeDrawingTools tools(pDC);
    CPen* pOldPen = pDC->SelectObject(tools.PenOf(false));
    const int nPlainBkMode = pDC->GetBkMode();
    const auto UseBkMode = [pDC](int nMode) {
        if (pDC->GetBkMode() != nMode)
            pDC->SetBkMode(nMode);
    };

    // A highlighted box is filled by its rectangle, under its outline, and
    // its texts go over the fill without a background of their own.
    const auto DrawBox = [&](const auto& node) {
        COLORREF crFill = 0;
        if (!pHighlight || !pHighlight->BoxFillOf(node.pNode, crFill)) {
            UseBkMode(nPlainBkMode);
            pDC->Rectangle(&node.box);
            return;
        }
        CBrush* pOldBrush = pDC->SelectObject(tools.FillBrush(crFill));
        pDC->Rectangle(&node.box);
        pDC->SelectObject(pOldBrush);
        UseBkMode(TRANSPARENT);
    };

    // Without a clip box the area is all of the drawing.
    CRect rcClip;
    const bool bNothing = pDC->GetClipBox(&rcClip) == NULLREGION;
    // Units to spare around the area for outlines and the texts' pixels,
    // which reach a line pitch above a text's top and two below.
    constexpr int kSlack = 2 * kTreeLinePitch;

    const CTreeShapeMetrics& m = shape.metrics;
    for (int nLevel = 0; !bNothing && nLevel < shape.LevelCount(); ++nLevel) {
        const auto itBegin = shape.nodes.begin() + shape.levelStart[nLevel];
        const auto itEnd = shape.nodes.begin() + shape.levelStart[nLevel + 1];
        // A level reaches from its boxes' top to the next level's top (its lines).
        const int nTop = itBegin->box.top;
        const int nBottom = itBegin->pNode->IsLeaf() ? itBegin->box.bottom : shape.nodes[itBegin->nFirstChild].box.top;
        if (nTop - kSlack > rcClip.bottom || nBottom + kSlack < rcClip.top)
            continue;
        // The level's spans ascend: the first that reaches the area, then on
        // until one begins past it.
        auto it = std::partition_point(itBegin, itEnd, [&rcClip](const auto& node) {
            return node.nSpanRight + kSlack < rcClip.left;
        });
        for (; it != itEnd && it->nSpanLeft - kSlack <= rcClip.right; ++it) {
            const auto& node = *it;
            const int nCount = node.pNode->m_nCount;
            if (!node.pNode->IsLeaf()) {
                pDC->SelectObject(tools.PenOf(false));
                for (int i = 0; i <= nCount; ++i) {
                    const auto& child = shape.nodes[node.nFirstChild + i];
                    const CPoint from = TreeShapeSlotPoint(shape, node, i);
                    pDC->MoveTo(from.x, from.y);
                    pDC->LineTo(child.box.CenterPoint().x, child.box.top);
                }
                DrawBox(node);
                for (int i = 1; i < nCount; ++i) {
                    pDC->MoveTo(node.box.left + i * m.nKeyCell, node.box.top);
                    pDC->LineTo(node.box.left + i * m.nKeyCell, node.box.bottom - 1);
                }
                for (int i = 0; i < nCount; ++i)
                    pDC->TextOut(node.box.left + i * m.nKeyCell + kTreeIndexKeyX, node.box.top + kTreeTextY,
                                 KeyText(node.pNode->m_Keys[i]));
                continue;
            }
            const Leaf* pLeaf = static_cast<const Leaf*>(node.pNode);
            pDC->SelectObject(tools.PenOf(true));
            DrawBox(node);
            const auto LineTop = [&node](int i) { return node.box.top + kTreeTextY + kTreeLinePitch * i; };
            if (pHighlight && pHighlight->pEntryLeaf == node.pNode) {
                // The entry's line, or a bar across the gap above the line
                // where the key would go.
                const int nSlot = pHighlight->nEntrySlot;
                CRect mark(node.box.left + 1, LineTop(nSlot), node.box.right - 1, LineTop(nSlot + 1));
                if (!pHighlight->bEntryFound) {
                    mark.top = std::max(node.box.top + 1, mark.top - 2);
                    mark.bottom = std::min(node.box.bottom - 1, mark.top + kTreeGapMarkHeight);
                }
                UseBkMode(TRANSPARENT);
                pDC->FillSolidRect(&mark, kTreeEntryFill);
            }
            if (pLeaf->m_pNext) {
                // The next leaf is the next box of the row.
                const int y = node.box.top + kTreeLinePitch / 2 + 1;
                const int xTip = node.box.right + CTreeShapeMetrics::kLeafGap - 1;
                pDC->MoveTo(node.box.right, y);
                pDC->LineTo(xTip, y);
                pDC->MoveTo(xTip - kArrowLength, y - kArrowHalf);
                pDC->LineTo(xTip, y);
                pDC->LineTo(xTip - kArrowLength, y + kArrowHalf);
            }
            for (int i = 0; i < nCount; ++i) {
                pDC->TextOut(node.box.left + kTreeLeafKeyX, LineTop(i), KeyText(pLeaf->m_Keys[i]));
                pDC->TextOut(node.box.left + kTreeValueX + m.nKeyExtra, LineTop(i), pLeaf->m_Values[i]);
            }
        }
    }

    UseBkMode(nPlainBkMode);
    pDC->SelectObject(pOldPen);
    return shape.size;
}

namespace {
// "[120 310 420]": a node by its keys, as the dump writes it.
template <class Node>
CString NodeKeysText(const Node* pNode)
{
    CString str(u"[");
    for (int i = 0; i < pNode->m_nCount; ++i) {
        if (i > 0)
            str += u' ';
        str += KeyText(pNode->m_Keys[i]);
    }
    str += u']';
    return str;
}

CString Number(long long n)
{
    return CString::FromUtf8(std::to_string(n));
}
} // namespace

template <int Order>
CString DescribeShapeNode(const CTreeShape<Order>& shape, int n)
{
    const auto& node = shape.nodes[static_cast<size_t>(n)];
    CString str = AfxFormatText(IDS_NODE_LEVEL, Number(node.nLevel + 1));
    if (node.nParent >= 0) {
        const auto& parent = shape.nodes[static_cast<size_t>(node.nParent)];
        str += AfxFormatText(IDS_NODE_PARENT, NodeKeysText(parent.pNode)) +
               AfxFormatText(IDS_NODE_NTH_OF, Number(parent.pNode->m_nCount + 1), Number(node.nSlot + 1));
    } else {
        str += AfxLoadText(IDS_NODE_ROOT);
    }
    if (node.nFirstChild >= 0) {
        const int nChildren = node.pNode->m_nCount + 1;
        str += AfxFormatText(IDS_NODE_CHILDREN, Number(nChildren));
        for (int i = 0; i < nChildren; ++i) {
            if (i > 0)
                str += u", ";
            str += NodeKeysText(shape.nodes[static_cast<size_t>(node.nFirstChild + i)].pNode);
        }
    }
    return str;
}

// The orders the program draws: 4 in the window, 3 to 16 in the terminal.
#define KORVALITH_TREE_SHAPE(N)                                                                                    \
    template CTreeShape<N> PlaceTreeShape<N>(CBPTree<int, CString, N>&);                                         \
    template CSize DrawTreeShape<N>(CDC*, const CTreeShape<N>&, const CTreeHighlight*);                                                  \
    template CPoint TreeShapeSlotPoint<N>(const CTreeShape<N>&, const CTreeShape<N>::Placed&, int);         \
    template CString DescribeShapeNode<N>(const CTreeShape<N>&, int);
KORVALITH_TREE_SHAPE(3)
KORVALITH_TREE_SHAPE(4)
KORVALITH_TREE_SHAPE(5)
KORVALITH_TREE_SHAPE(6)
KORVALITH_TREE_SHAPE(7)
KORVALITH_TREE_SHAPE(8)
KORVALITH_TREE_SHAPE(9)
KORVALITH_TREE_SHAPE(10)
KORVALITH_TREE_SHAPE(11)
KORVALITH_TREE_SHAPE(12)
KORVALITH_TREE_SHAPE(13)
KORVALITH_TREE_SHAPE(14)
KORVALITH_TREE_SHAPE(15)
KORVALITH_TREE_SHAPE(16)
#undef KORVALITH_TREE_SHAPE
