// The program's B+ tree and what is done with it, without a document or a
// view: how it starts and grows (the document's first key and its
// random-insert command), how it is drawn (the view's drawing) and dumped.
// The document and the view call these, and so does the program that draws
// in the terminal without loading the window toolkit.
#pragma once

#include "bptree.h"
#include "cstring.h"
#include "geometry.h"

#include <string>
#include <vector>

class CDC;

using CKorvalithTree = CBPTree<int, CString, 4>;

// The values the random-insert command picks from, by index 0 to 11.
extern const CString g_SampleValues[12];

// Seeds the random generator with the tick count, so that every run grows
// another tree, and puts the first key in: the first value drawn.
void StartTree(CKorvalithTree& tree);

// Inserts a random key from 0 to 999 with a random sample value, never
// replacing a present key.
void InsertRandomKey(CKorvalithTree& tree);

// The keys the random-insert command draws from: 0 to 999.
constexpr int kDistinctRandomKeys = 1000;

// The keys in the tree.
int CountTreeKeys(CKorvalithTree& tree);

// Whether another random insertion could still change the tree: false once
// every key the command draws is in it.
bool TreeCanStillChange(CKorvalithTree& tree);

// "[251 411] [721 773 897]": one line per level from the root.
std::string DumpTree(CKorvalithTree& tree);

// Draws every node of the tree: the root in the first column, each level in
// the next, the nodes of a level stacked downwards in key order. Index
// nodes are narrow blue boxes with their keys, leaves wide red boxes with
// each key and its value. Returns the size that covers it all.
CSize DrawTree(CDC* pDC, CKorvalithTree& tree);

// The drawing's text lines are this many units apart (a node takes Order+1 of them).
constexpr int kTreeLinePitch = 12;

// A node as it is drawn: its column and row.
struct CPlacedNode {
    CBPTreeNode<int, CString, 4>* pNode;
    int col;
    int row;
};
// Every node with its place, in drawing order.
std::vector<CPlacedNode> PlaceNodes(CKorvalithTree& tree);
// The box of a node placed in column col and row row.
CRect NodeBox(bool bLeaf, int col, int row, int nOrder);
// A key as the drawing writes it.
CString KeyText(int nKey);
