// The program's B+ tree and what is done with it, without a document or a
// view: how it starts and grows (the document's first key and its
// random-insert command), how it is drawn (the view's drawing) and dumped.
// The document and the view call these, and so does the program that draws
// in the terminal without loading the window toolkit.
//
// The drawing is a template over the tree's order, instantiated for orders
// 3 to 16 (the terminal's --order); the window's tree is order 4 and uses
// the names without "T".
#pragma once

#include "bptree.h"
#include "cstring.h"
#include "gdiobj.h"
#include "geometry.h"
#include "wintypes.h"

#include <string>
#include <vector>

class CDC;

using CKorvalithTree = CBPTree<int, CString, 4>;

// The values the random-insert command picks from, by index 0 to 11.
extern const CString g_SampleValues[12];
constexpr int kSampleValueCount = 12;
// The first key's value.
extern const CString g_FirstValue;

// The keys the random-insert command draws from: 0 to 999.
constexpr int kDistinctRandomKeys = 1000;

// The random-insert command's draws, in the order it makes them: the key
// (0 to 999), then the index of its value (0 to 11).
int DrawRandomKey();
int DrawRandomValueIndex();

// Seeds the random generator with the tick count, so that every run grows
// another tree. Done once, by whoever makes the program's first tree.
void SeedRandomKeys();

// Seeds the generator (SeedRandomKeys) and puts the first key in: the first
// value drawn.
void StartTree(CKorvalithTree& tree);

// Inserts a random key from 0 to 999 with a random sample value, never
// replacing a present key.
void InsertRandomKey(CKorvalithTree& tree);

// The keys in the tree.
template <int Order>
long long CountTreeKeysT(CBPTree<int, CString, Order>& tree);
int CountTreeKeys(CKorvalithTree& tree);

// Whether another random insertion could still change the tree: false once
// every key the command draws (0 to 999) is in it, whatever other keys it
// holds.
template <int Order>
bool TreeCanStillChangeT(CBPTree<int, CString, Order>& tree);
bool TreeCanStillChange(CKorvalithTree& tree);
// The keys from 0 to 999 in the tree.
template <int Order>
int CountRandomKeysT(CBPTree<int, CString, Order>& tree);

// Runs insert() (one random-insert command) nCount times, or until the tree
// can no longer change: inserting more would only draw numbers, so the
// insertions stop there with the same result. The one loop of --insert,
// with or without a window.
template <int Order, class InsertFn>
void RunRandomInserts(CBPTree<int, CString, Order>& tree, long long nCount, InsertFn insert)
{
    // An insert adds one key at most: after finding n keys still missing,
    // the next n inserts need no look.
    long long nBeforeLook = 0;
    for (long long i = 0; i < nCount; ++i, --nBeforeLook) {
        if (nBeforeLook == 0) {
            nBeforeLook = kDistinctRandomKeys - CountRandomKeysT<Order>(tree);
            if (nBeforeLook <= 0)
                return;
        }
        insert();
    }
}

// "[251 411]\n[72 91] [721 773 897]\n": one line per level from the root
// (CBPTree::DumpKeys), each line ended.
template <int Order>
std::string DumpTreeT(CBPTree<int, CString, Order>& tree);
std::string DumpTree(CKorvalithTree& tree);

// ---------------------------------------------------------------------------
// The drawing's layout and colours, named once
// ---------------------------------------------------------------------------
//
// Units are logical units of MM_TEXT, one pixel at 100 %. A node in column
// col and row row (row counts text lines) has its box's top-left corner at
// (kTreeMargin + pitch * col, kTreeMargin + kTreeLinePitch * row), the
// pitch kTreeColumnPitch plus the width the widest key needs beyond
// kTreeKeyCharsInColumn characters (none for the keys the random-insert
// command draws, which keeps the drawing as it has always been).

constexpr int kTreeMargin = 10;          // above the first row and left of the first column
constexpr int kTreeColumnPitch = 50;     // between the left edges of neighbouring columns
constexpr int kTreeLinePitch = 12;       // between two lines of text
constexpr int kTreeIndexBoxWidth = 40;   // an index box, with keys of up to kTreeKeyCharsInColumn characters
constexpr int kTreeLeafBoxWidth = 160;   // a leaf box, likewise
constexpr int kTreeBoxBelowLines = 3;    // a box spans Order lines and this much more
constexpr int kTreeIndexKeyX = 2;        // an index key, right of its box's left edge
constexpr int kTreeLeafKeyX = 1;         // a leaf key, likewise
constexpr int kTreeValueX = 51;          // a value, likewise
constexpr int kTreeTextY = 1;            // the first line's top, below its box's top
constexpr int kTreeKeyCharsInColumn = 5; // key characters that fit the plain column ("-9999", "99999")
constexpr int kTreeKeyCharWidth = 7;     // the width of one more (the font's digits and minus sign)
constexpr int kTreeFontSize = 100;       // tenths of a point
extern const WCHAR* const kTreeFontFace;

constexpr COLORREF kTreeIndexColour = RGB(0, 0, 255);  // index boxes' outlines
constexpr COLORREF kTreeLeafColour = RGB(255, 0, 0);   // leaf boxes' outlines

// Highlights: light fills behind the boxes and lines, under their outlines
// and texts. They differ in lightness and along the blue-yellow axis, which
// the common kinds of colour blindness keep (and by 0.08 in relative
// luminance at least), and each leaves black text a contrast of 10:1 or
// more.
constexpr COLORREF kTreePathFill = RGB(255, 240, 168);    // a node on the way (pale yellow)
constexpr COLORREF kTreeEntryFill = RGB(255, 196, 72);    // the entry's line, or where it would be (amber)
constexpr COLORREF kTreeSplitFill = RGB(200, 228, 255);   // a node that split, and the node it split into (pale blue)
constexpr COLORREF kTreeNewRootFill = RGB(140, 180, 255); // the root a split made (light blue)
constexpr int kTreeGapMarkHeight = 3;                     // the place of a key not found, between two lines

// Where the nodes of a tree go: its order and the extra width its widest key
// needs. Every node of a drawing is placed with the same layout.
struct CTreeLayout {
    int nOrder = 4;
    int nKeyExtra = 0;  // added to the column pitch, the box widths and the value's x

    int ColumnLeft(int col) const { return kTreeMargin + (kTreeColumnPitch + nKeyExtra) * col; }
    int RowTop(int row) const { return kTreeMargin + kTreeLinePitch * row; }
    int BoxWidth(bool bLeaf) const { return (bLeaf ? kTreeLeafBoxWidth : kTreeIndexBoxWidth) + nKeyExtra; }
    CRect NodeBox(bool bLeaf, int col, int row) const;
    // The top of line i of a node (its texts' y).
    int LineTop(int row, int i) const { return RowTop(row) + kTreeTextY + kTreeLinePitch * i; }
    int KeyX(bool bLeaf, int col) const { return ColumnLeft(col) + (bLeaf ? kTreeLeafKeyX : kTreeIndexKeyX); }
    int ValueX(int col) const { return ColumnLeft(col) + kTreeValueX + nKeyExtra; }
    // The size that covers a drawing whose last leaf is at (col, row).
    CSize DrawingSize(int col, int row) const;
};

// The layout of a tree (the widest key is its smallest or its largest).
template <int Order>
CTreeLayout TreeLayoutT(CBPTree<int, CString, Order>& tree);
CTreeLayout TreeLayout(CKorvalithTree& tree);

// The box of a node placed in column col and row row, with keys of up to
// kTreeKeyCharsInColumn characters (the layout of any tree of the
// random-insert command's keys).
CRect NodeBox(bool bLeaf, int col, int row, int nOrder);

// A key as the drawing writes it ("%d").
CString KeyText(int nKey);
// The same into a buffer of kKeyTextSize code units, ended by a zero; returns
// its length. For texts made of many keys without a string for each.
constexpr int kKeyTextSize = 12;
int FormatKeyText(int nKey, WCHAR* pszText);

// ---------------------------------------------------------------------------
// Highlights
// ---------------------------------------------------------------------------

// What the drawing marks with a light fill behind boxes and lines. Nodes are
// named by their address in the tree being drawn; a highlight is valid
// until that tree changes (treeedit.h makes them: a find, a step).
struct CTreeHighlight {
    enum Mark : unsigned {
        kPath = 1,     // a node the search or the insertion went through
        kSplit = 2,    // a node that split in the step, or the new node it split into
        kNewRoot = 4,  // the root that the step made
        // A deletion's mending: the node that was short and took a key from
        // its sibling, the sibling that lent it, the node that holds both
        // halves of a merge, and the root that is left when the root shrank.
        kBorrowed = 8,
        kLent = 16,
        kMerged = 32,
        kRootShrank = 64,
    };
    struct CNodeMark {
        const void* pNode = nullptr;
        unsigned nMarks = 0;  // Mark bits
    };
    std::vector<CNodeMark> nodes;  // by address, each node once

    // The entry: the line of pEntryLeaf that holds the key (bEntryFound),
    // or the place where it would be (the gap above line nEntrySlot, which
    // may be the leaf's count: below its last key).
    const void* pEntryLeaf = nullptr;
    int nEntrySlot = -1;
    bool bEntryFound = false;

    bool IsEmpty() const { return nodes.empty() && pEntryLeaf == nullptr; }
    // The marks of a node, 0 when it has none.
    unsigned MarksOf(const void* pNode) const;
    void AddMarks(const void* pNode, unsigned nMarks);
    // The fill of a node's box, false when it has none: the new root's
    // before a split's, a split's before the path's. A deletion's marks
    // take the fills of the insertion's marks they mirror: a merged node
    // and the root a shrink left the new root's (one node now where there
    // were two), the nodes of a borrow the split's (a key moved between
    // two neighbours).
    bool BoxFillOf(const void* pNode, COLORREF& crFill) const;
};

// ---------------------------------------------------------------------------
// The drawing
// ---------------------------------------------------------------------------

// What a drawing of the tree draws with: its font, selected into the
// context for as long as the tools live, the index boxes' blue pen and the
// leaves' red one, and the brush of the box a highlight fills.
class CTreeDrawingTools {
public:
    explicit CTreeDrawingTools(CDC* pDC);
    // Selects the font that was before and deletes the objects; this may
    // fail as the drawing's own calls may (memory running out).
    ~CTreeDrawingTools() noexcept(false);
    CTreeDrawingTools(const CTreeDrawingTools&) = delete;
    CTreeDrawingTools& operator=(const CTreeDrawingTools&) = delete;

    CPen* PenOf(bool bLeaf) { return bLeaf ? &m_redPen : &m_bluePen; }
    // A brush of the fill's colour, made for each box filled; the last one
    // is kept until the tools go. Select it out before the next.
    CBrush* FillBrush(COLORREF crFill);

private:
    CDC* m_pDC;
    int m_nUncaught; // exceptions on their way when the drawing began
    CFont m_font;
    CPen m_bluePen;
    CPen m_redPen;
    CBrush m_fillBrush;
    bool m_bFillBrush = false;
    CFont* m_pOldFont = nullptr;
};

// Draws every node of the tree: the root in the first column, each level in
// the next, the nodes of a level stacked downwards in key order. Index
// nodes are narrow blue boxes with their keys, leaves wide red boxes with
// each key and its value. A root leaf is in the second column. With a
// highlight, its nodes and entry get their fills. Returns the size that
// covers it all.
template <int Order>
CSize DrawTreeT(CDC* pDC, CBPTree<int, CString, Order>& tree, const CTreeHighlight* pHighlight = nullptr);
CSize DrawTree(CDC* pDC, CKorvalithTree& tree, const CTreeHighlight* pHighlight = nullptr);

// A node as it is drawn: its column and row.
template <int Order>
struct CPlacedNodeT {
    CBPTreeNode<int, CString, Order>* pNode;
    int col;
    int row;
};
using CPlacedNode = CPlacedNodeT<4>;

// Every node with its place, in drawing order: the levels from the root
// down, each from left to right. The root is in column 0 if it is an index
// node, 1 if it is a leaf; every level is one column further.
template <int Order>
std::vector<CPlacedNodeT<Order>> PlaceNodesT(CBPTree<int, CString, Order>& tree);
std::vector<CPlacedNode> PlaceNodes(CKorvalithTree& tree);

// Every node placed once, for as long as the tree does not change, and
// looked up by the area being drawn: a repaint, a band of a picture, a page
// or a reader's question visits only the nodes that fall in it (the
// columns are a handful, the slots down a column evenly spaced), so its
// cost does not grow with the tree. Node pointers are the tree's: make it
// again after every change.
template <int Order>
class CTreePlacementsT {
public:
    explicit CTreePlacementsT(CBPTree<int, CString, Order>& tree);

    // In drawing order (PlaceNodesT's).
    const std::vector<CPlacedNodeT<Order>>& GetNodes() const { return m_nodes; }
    const CTreeLayout& GetLayout() const { return m_layout; }
    // The size the drawing covers (DrawTreeT's).
    CSize GetSize() const { return m_size; }
    // The indexes into GetNodes(), ascending, of every node whose box or
    // texts may meet rc (a few more, never fewer).
    void FindIn(const CRect& rc, std::vector<std::size_t>& nodes) const;
    // Asks for node i's memory ahead of its use, when there is a node i: the
    // places lie in one array, but the nodes they name lie wherever the tree
    // made them, and a walk over many of them would wait for each in turn.
    void Prefetch(std::size_t i) const
    {
        if (i < m_nodes.size()) {
            const char* p = reinterpret_cast<const char*>(m_nodes[i].pNode);
            __builtin_prefetch(p);
            __builtin_prefetch(p + 64); // a leaf spans two cache lines
        }
    }

private:
    std::vector<CPlacedNodeT<Order>> m_nodes;
    std::vector<std::size_t> m_columnStart;  // each column's first node, then the end
    CTreeLayout m_layout;
    CSize m_size;
};
using CTreePlacements = CTreePlacementsT<4>;

// DrawTreeT of the placed tree, visiting only the nodes that meet the
// context's clip box: the same calls, the same pixels.
// Every output draws the tree through this: the window's repaint, a band
// of a PNG picture, a page of a PDF picture, a printed or previewed page.
template <int Order>
CSize DrawTreeT(CDC* pDC, const CTreePlacementsT<Order>& placements, const CTreeHighlight* pHighlight = nullptr);
CSize DrawTree(CDC* pDC, const CTreePlacements& placements, const CTreeHighlight* pHighlight = nullptr);

#define KORVALITH_EXTERN_TREE_DRAWING(Order)                                                              \
    extern template long long CountTreeKeysT<Order>(CBPTree<int, CString, Order>&);                       \
    extern template bool TreeCanStillChangeT<Order>(CBPTree<int, CString, Order>&);                       \
    extern template int CountRandomKeysT<Order>(CBPTree<int, CString, Order>&);                           \
    extern template std::string DumpTreeT<Order>(CBPTree<int, CString, Order>&);                          \
    extern template CTreeLayout TreeLayoutT<Order>(CBPTree<int, CString, Order>&);                        \
    extern template CSize DrawTreeT<Order>(CDC*, CBPTree<int, CString, Order>&, const CTreeHighlight*);   \
    extern template CSize DrawTreeT<Order>(CDC*, const CTreePlacementsT<Order>&, const CTreeHighlight*);  \
    extern template class CTreePlacementsT<Order>;                                                       \
    extern template std::vector<CPlacedNodeT<Order>> PlaceNodesT<Order>(CBPTree<int, CString, Order>&);
KORVALITH_EXTERN_TREE_DRAWING(3)
KORVALITH_EXTERN_TREE_DRAWING(4)
KORVALITH_EXTERN_TREE_DRAWING(5)
KORVALITH_EXTERN_TREE_DRAWING(6)
KORVALITH_EXTERN_TREE_DRAWING(7)
KORVALITH_EXTERN_TREE_DRAWING(8)
KORVALITH_EXTERN_TREE_DRAWING(9)
KORVALITH_EXTERN_TREE_DRAWING(10)
KORVALITH_EXTERN_TREE_DRAWING(11)
KORVALITH_EXTERN_TREE_DRAWING(12)
KORVALITH_EXTERN_TREE_DRAWING(13)
KORVALITH_EXTERN_TREE_DRAWING(14)
KORVALITH_EXTERN_TREE_DRAWING(15)
KORVALITH_EXTERN_TREE_DRAWING(16)
#undef KORVALITH_EXTERN_TREE_DRAWING
