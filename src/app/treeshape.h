// The tree drawn in its shape: each level a row from the root down, the
// children of an index node under it and centred on it, a line from each
// child slot of an index box to its child, and the leaf chain as arrows
// from each leaf to the next. The boxes and colours are the column
// drawing's: blue index boxes, red leaf boxes with each key and its value.
//
// The places are computed once for a tree (PlaceTreeShape) and then looked
// up by the area being drawn, so a repaint, a band of a picture or a page
// draws only what falls in it.
#pragma once

#include "korvalithtree.h"

#include <vector>

// Units of the shape's layout, beside the column drawing's (korvalithtree.h):
// an index box is one line of keys high, a cell per key as wide as a
// column drawing's index box; a leaf box is the column drawing's.
struct CTreeShapeMetrics {
    static constexpr int kLevelGap = 45;       // between a level's boxes and the next level's
    static constexpr int kLeafGap = 24;        // between neighbouring leaves: room for the chain's arrow
    static constexpr int kValueCharWidth = 13; // a wide (Hangul) character's advance

    int nKeyCell = kTreeIndexBoxWidth;   // an index box's cell per key, wide enough for the widest key
    int nKeyExtra = 0;                   // the column drawing's widening for that key (CTreeLayout)
    int nLeafWidth = kTreeLeafBoxWidth;  // likewise widened
    int nValueOverrun = 0;               // how far a value's text may run past its leaf's right edge
};

template <int Order>
struct CTreeShape {
    using Node = CBPTreeNode<int, CString, Order>;

    struct Placed {
        Node* pNode;
        CRect box;
        int nLevel;      // 0 for the root
        int nParent;     // index of the parent in nodes, -1 for the root
        int nSlot;       // the parent's child slot that leads here
        int nFirstChild; // index of the first child in nodes, -1 for a leaf
        int nSpanLeft;   // the leftmost and rightmost units of the node and
        int nSpanRight;  // the lines to its children
    };

    // By level from the root, each level from left to right in key order.
    std::vector<Placed> nodes;
    // Index of each level's first node in nodes, and the end.
    std::vector<int> levelStart;
    CTreeShapeMetrics metrics;
    CSize size; // covers every box, line and text, with the margin

    int LevelCount() const { return static_cast<int>(levelStart.size()) - 1; }
};

// Places every node of the tree. An empty root leaf is placed as a box with
// no lines in it.
template <int Order>
CTreeShape<Order> PlaceTreeShape(CBPTree<int, CString, Order>& tree);

// Draws what of the shape falls in the context's clip box (all of it
// without one), with the highlight's fills as the column drawing has them,
// and returns the size that covers it all.
template <int Order>
CSize DrawTreeShape(CDC* pDC, const CTreeShape<Order>& shape, const CTreeHighlight* pHighlight = nullptr);

// What a reader hears of node n's place in the shape, the links the lines
// show: its level, its parent (by its keys) and which of the parent's
// children it is, and its children ("레벨 2, 부모 [500]의 자식 2개 중
// 1번째, 자식 2개: [120 310], [500 640]"). The nodes are in the order a
// reader finds them in the column drawing too: by level from the root, each
// from left to right.
template <int Order>
CString DescribeShapeNode(const CTreeShape<Order>& shape, int n);

// The slot points of an index box: where the line to child i leaves it.
template <int Order>
CPoint TreeShapeSlotPoint(const CTreeShape<Order>& shape, const typename CTreeShape<Order>::Placed& node, int i);
