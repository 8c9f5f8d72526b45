#include "korvalithtree.h"

#include "dc.h"
#include "gdiobj.h"
#include "win32.h"

#include <cstdlib>
#include <queue>

const CString g_SampleValues[12] = {
    CString(u"Hyundai"),    CString(u"GM Daewoo"), CString(u"Renault Samsung"), CString(u"Ssangyong"),
    CString(u"Lamborgini"), CString(u"Ford"),      CString(u"Peugeot"),         CString(u"Ferrari"),
    CString(u"Porsche"),    CString(u"Volvo"),     CString(u"BMW"),             CString(u"Audi"),
};

void StartTree(CKorvalithTree& tree)
{
    std::srand(GetTickCount());
    const CString strFirst(u"Mercedez-Benz");
    const int nKey = std::rand() % 1000;
    tree.Insert(nKey, strFirst, false);
}

void InsertRandomKey(CKorvalithTree& tree)
{
    const int nKey = std::rand() % 1000;
    const int nIndex = std::rand() % 12;
    tree.Insert(nKey, g_SampleValues[nIndex], false);
}

int CountTreeKeys(CKorvalithTree& tree)
{
    int nKeys = 0;
    for (auto* pLeaf = tree.m_pFirstLeaf; pLeaf; pLeaf = pLeaf->m_pNext)
        nKeys += pLeaf->m_nCount;
    return nKeys;
}

bool TreeCanStillChange(CKorvalithTree& tree)
{
    return CountTreeKeys(tree) < kDistinctRandomKeys;
}

namespace {
using Node = CBPTreeNode<int, CString, 4>;
using Index = CBPTreeIndex<int, CString, 4>;
using Leaf = CBPTreeLeaf<int, CString, 4>;

// Walks the tree as it is drawn: the root first, then breadth-first, which
// is each level from left to right in key order. Each node is placed in a
// column and row and given to fn(pNode, col, row), which returns false to
// stop the walk. The last node's column and row are left in *pCol and *pRow.
//
// A new column starts with the first leaf and with the first node of each
// index level (its first key is below the last key of the level above);
// every other node takes the next slot down the column.
template <class Fn>
void WalkPlaced(CKorvalithTree& tree, int* pCol, int* pRow, Fn fn)
{
    Node* pNode = tree.GetRoot();
    std::queue<Node*> qNode;
    int col = 0;
    int row = 0;
    int nLastKey = -1;
    bool bFirstLeaf = true;
    const int nOrder = pNode->GetOrder();

    for (;;) {
        if (pNode->IsLeaf()) {
            if (bFirstLeaf) {
                row = 0;
                ++col;
                bFirstLeaf = false;
            } else {
                row += nOrder + 1;
            }
        } else if (pNode->m_Keys[0] < nLastKey) {
            row = 0;
            ++col;
        } else if (pNode != tree.GetRoot()) {
            row += nOrder + 1;
        }
        nLastKey = pNode->m_Keys[pNode->m_nCount - 1];

        if (!fn(pNode, col, row))
            break;
        if (!pNode->IsLeaf()) {
            Index* pIndex = static_cast<Index*>(pNode);
            for (int i = 0; i <= pIndex->m_nCount; ++i)
                qNode.push(pIndex->m_pChild[i]);
        }

        if (qNode.empty())
            break;
        pNode = qNode.front();
        qNode.pop();
    }
    *pCol = col;
    *pRow = row;
}
} // namespace

// A leaf is 160 units wide, an index node 40; both take Order lines and 3 units.
CRect NodeBox(bool bLeaf, int col, int row, int nOrder)
{
    return CRect(50 * col + 10, 12 * row + 10, 50 * col + (bLeaf ? 170 : 50), 12 * row + 12 * nOrder + 13);
}

std::vector<CPlacedNode> PlaceNodes(CKorvalithTree& tree)
{
    std::vector<CPlacedNode> nodes;
    int col = 0;
    int row = 0;
    WalkPlaced(tree, &col, &row, [&nodes](Node* pNode, int c, int r) {
        nodes.push_back({pNode, c, r});
        return true;
    });
    return nodes;
}

CString KeyText(int nKey)
{
    WCHAR text[20];
    wsprintfW(text, u"%d", nKey);
    return CString(text);
}

std::string DumpTree(CKorvalithTree& tree)
{
    std::string out;
    std::vector<Node*> level{tree.GetRoot()};
    while (!level.empty()) {
        std::vector<Node*> next;
        for (size_t n = 0; n < level.size(); ++n) {
            Node* pNode = level[n];
            out += n ? " [" : "[";
            for (int i = 0; i < pNode->m_nCount; ++i) {
                if (i)
                    out += ' ';
                out += std::to_string(pNode->m_Keys[i]);
            }
            out += "]";
            if (!pNode->IsLeaf()) {
                Index* pIndex = static_cast<Index*>(pNode);
                for (int i = 0; i <= pIndex->m_nCount; ++i)
                    next.push_back(pIndex->m_pChild[i]);
            }
        }
        out += "\n";
        level = std::move(next);
    }
    return out;
}

CSize DrawTree(CDC* pDC, CKorvalithTree& tree)
{
    CFont font;
    CPen bluePen;
    CPen redPen;
    bluePen.CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    redPen.CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    font.CreatePointFont(100, u"굴림체");

    CFont* pOldFont = pDC->SelectObject(&font);

    // The area being drawn. The texts of a box whose lines all lie above or
    // below it, or which begins right of it, are neither formatted nor handed
    // to the context, which would draw none of their pixels. A text's pixels
    // lie within a row pitch (12 units) above its top and two below it (the
    // font's line is 13); a value may run past its box to the right, so a box
    // left of the area keeps its texts.
    CRect rcClip;
    pDC->GetClipBox(&rcClip);
    const auto TextsMeetClip = [&rcClip](int nLeft, int nFirstLine, int nLastLine) {
        return nFirstLine - 12 < rcClip.bottom && nLastLine + 2 * 12 > rcClip.top && nLeft - 12 < rcClip.right;
    };
    // A box wholly outside the area (with units to spare for its outline)
    // draws no pixel either: a node of which nothing shows is passed over,
    // its pens not even selected.
    const auto BoxMeetsClip = [&rcClip](const CRect& box) {
        return box.left - 2 < rcClip.right && box.right + 2 > rcClip.left && box.top - 2 < rcClip.bottom &&
               box.bottom + 2 > rcClip.top;
    };

    const int nOrder = tree.GetRoot()->GetOrder();
    int col = 0;
    int row = 0;
    WalkPlaced(tree, &col, &row, [&](Node* pNode, int c, int r) {
        if (pNode->IsLeaf()) {
            Leaf* pLeaf = static_cast<Leaf*>(pNode);
            const CRect box = NodeBox(true, c, r, nOrder);
            const bool bTexts = TextsMeetClip(50 * c + 11, 12 * r + 11, 12 * r + 12 * (pLeaf->m_nCount - 1) + 11);
            if (!bTexts && !BoxMeetsClip(box))
                return true;
            CPen* pOldPen = pDC->SelectObject(&redPen);
            pDC->Rectangle(&box);
            for (int i = 0; bTexts && i < pLeaf->m_nCount; ++i) {
                pDC->TextOut(50 * c + 11, 12 * r + 12 * i + 11, KeyText(pLeaf->m_Keys[i]));
                pDC->TextOut(50 * c + 61, 12 * r + 12 * i + 11, pLeaf->m_Values[i]);
            }
            pDC->SelectObject(pOldPen);
        } else {
            Index* pIndex = static_cast<Index*>(pNode);
            const CRect box = NodeBox(false, c, r, nOrder);
            const bool bTexts = TextsMeetClip(50 * c + 12, 12 * r + 11, 12 * r + 12 * (pIndex->m_nCount - 1) + 11);
            if (!bTexts && !BoxMeetsClip(box))
                return true;
            CPen* pOldPen = pDC->SelectObject(&bluePen);
            pDC->Rectangle(&box);
            for (int i = 0; bTexts && i < pIndex->m_nCount; ++i)
                pDC->TextOut(50 * c + 12, 12 * r + 12 * i + 11, KeyText(pIndex->m_Keys[i]));
            pDC->SelectObject(pOldPen);
        }
        return true;
    });

    pDC->SelectObject(pOldFont);
    font.DeleteObject();
    bluePen.DeleteObject();
    redPen.DeleteObject();

    // The size reaches the last column's leaf boxes and the last leaf's box,
    // with the same 10-unit margin as at the top and left.
    return CSize(50 * col + 180, 12 * row + 12 * nOrder + 23);
}
