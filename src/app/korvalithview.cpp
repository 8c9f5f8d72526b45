#include "korvalithview.h"

#include "dc.h"
#include "diag.h"
#include "korvalithdoc.h"
#include "oleacc.h"
#include "stdids.h"
#include "win32.h"

#include <algorithm>
#include <queue>
#include <vector>

IMPLEMENT_DYNCREATE(CKorvalithView, CScrollView)

BEGIN_MESSAGE_MAP(CKorvalithView, CScrollView)
    ON_COMMAND(ID_FILE_PRINT, &CView::OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_DIRECT, &CView::OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_PREVIEW, &CView::OnFilePrintPreview)
END_MESSAGE_MAP()

CKorvalithView::CKorvalithView()
{
    EnableActiveAccessibility();
}

CKorvalithView::~CKorvalithView() = default;

CKorvalithDoc* CKorvalithView::GetDocument() const
{
    // Diagnostic builds check the kind; the pointer is returned as it is.
    ASSERT(m_pDocument == nullptr || m_pDocument->IsKindOf(RUNTIME_CLASS(CKorvalithDoc)));
    return static_cast<CKorvalithDoc*>(m_pDocument);
}

BOOL CKorvalithView::PreCreateWindow(CREATESTRUCT& cs)
{
    return CScrollView::PreCreateWindow(cs);
}

namespace {
using Node = CBPTreeNode<int, CString, 4>;
using Index = CBPTreeIndex<int, CString, 4>;
using Leaf = CBPTreeLeaf<int, CString, 4>;

// The box of a node placed in column col and row row: a leaf is 160 units
// wide, an index node 40; both take Order lines and 3 units.
CRect BoxOf(bool bLeaf, int col, int row, int nOrder)
{
    return CRect(50 * col + 10, 12 * row + 10, 50 * col + (bLeaf ? 170 : 50), 12 * row + 12 * nOrder + 13);
}

// Walks the tree as it is drawn: the root first, then breadth-first, which
// is each level from left to right in key order. Each node is placed in a
// column and row and given to fn(pNode, col, row), which returns false to
// stop the walk. The last node's column and row are left in *pCol and *pRow.
//
// A new column starts with the first leaf and with the first node of each
// index level (its first key is below the last key of the level above);
// every other node takes the next slot down the column.
template <class Fn>
void WalkPlaced(CKorvalithDoc* pDoc, int* pCol, int* pRow, Fn fn)
{
    Node* pNode = pDoc->m_tree.GetRoot();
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
        } else if (pNode != pDoc->m_tree.GetRoot()) {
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

struct CPlacedNode {
    Node* pNode;
    int col;
    int row;
};

// Every node with its place, in drawing order.
std::vector<CPlacedNode> PlaceNodes(CKorvalithDoc* pDoc)
{
    std::vector<CPlacedNode> nodes;
    if (!pDoc)
        return nodes;
    int col = 0;
    int row = 0;
    WalkPlaced(pDoc, &col, &row, [&nodes](Node* pNode, int c, int r) {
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
} // namespace

// Draws every node of the tree: the root in the first column, each level in
// the next, the nodes of a level stacked downwards in key order. Index
// nodes are narrow blue boxes with their keys, leaves wide red boxes with
// each key and its value. Then the scrollable size is set to cover it all.
void CKorvalithView::OnDraw(CDC* pDC)
{
    CKorvalithDoc* pDoc = GetDocument();
    ASSERT_VALID(pDoc);
    if (!pDoc)
        return;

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

    const int nOrder = pDoc->m_tree.GetRoot()->GetOrder();
    int col = 0;
    int row = 0;
    WalkPlaced(pDoc, &col, &row, [&](Node* pNode, int c, int r) {
        if (pNode->IsLeaf()) {
            Leaf* pLeaf = static_cast<Leaf*>(pNode);
            CPen* pOldPen = pDC->SelectObject(&redPen);
            const CRect box = BoxOf(true, c, r, nOrder);
            pDC->Rectangle(&box);
            const bool bTexts = TextsMeetClip(50 * c + 11, 12 * r + 11, 12 * r + 12 * (pLeaf->m_nCount - 1) + 11);
            for (int i = 0; bTexts && i < pLeaf->m_nCount; ++i) {
                pDC->TextOut(50 * c + 11, 12 * r + 12 * i + 11, KeyText(pLeaf->m_Keys[i]));
                pDC->TextOut(50 * c + 61, 12 * r + 12 * i + 11, pLeaf->m_Values[i]);
            }
            pDC->SelectObject(pOldPen);
        } else {
            Index* pIndex = static_cast<Index*>(pNode);
            CPen* pOldPen = pDC->SelectObject(&bluePen);
            const CRect box = BoxOf(false, c, r, nOrder);
            pDC->Rectangle(&box);
            const bool bTexts = TextsMeetClip(50 * c + 12, 12 * r + 11, 12 * r + 12 * (pIndex->m_nCount - 1) + 11);
            for (int i = 0; bTexts && i < pIndex->m_nCount; ++i)
                pDC->TextOut(50 * c + 12, 12 * r + 12 * i + 11, KeyText(pIndex->m_Keys[i]));
            pDC->SelectObject(pOldPen);
        }
        return true;
    });

    // The scrollable size reaches the last column's leaf boxes and the last
    // leaf's box, with the same 10-unit margin as at the top and left.
    SetScrollSizes(MM_TEXT, CSize(50 * col + 180, 12 * row + 12 * nOrder + 23));

    pDC->SelectObject(pOldFont);
    font.DeleteObject();
    bluePen.DeleteObject();
    redPen.DeleteObject();
}

void CKorvalithView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint)
{
    CScrollView::OnUpdate(pSender, lHint, pHint);
    NotifyWinEvent(EVENT_OBJECT_REORDER, OBJID_CLIENT, CHILDID_SELF);
}

long CKorvalithView::get_accChildCount() const
{
    return static_cast<long>(PlaceNodes(GetDocument()).size());
}

CString CKorvalithView::get_accName(long idChild) const
{
    if (idChild == CHILDID_SELF)
        return CString(u"B+ 트리");
    const std::vector<CPlacedNode> nodes = PlaceNodes(GetDocument());
    if (idChild < 1 || idChild > static_cast<long>(nodes.size()))
        return CString();
    Node* pNode = nodes[static_cast<size_t>(idChild - 1)].pNode;
    CString str(pNode->IsLeaf() ? u"리프 노드: " : u"인덱스 노드: ");
    for (int i = 0; i < pNode->m_nCount; ++i) {
        if (i > 0)
            str += u", ";
        str += KeyText(pNode->m_Keys[i]);
        if (pNode->IsLeaf()) {
            str += u' ';
            str += static_cast<Leaf*>(pNode)->m_Values[i];
        }
    }
    return str;
}

// The level (1 for the root) and the place within the level, which the
// drawing shows as columns and the slots down a column.
CString CKorvalithView::get_accDescription(long idChild) const
{
    const std::vector<CPlacedNode> nodes = PlaceNodes(GetDocument());
    if (nodes.empty())
        return CString();
    const int nFirstCol = nodes.front().col;
    WCHAR text[80];
    if (idChild == CHILDID_SELF) {
        wsprintfW(text, u"노드 %d개, 레벨 %d개", static_cast<int>(nodes.size()), nodes.back().col - nFirstCol + 1);
        return CString(text);
    }
    if (idChild < 1 || idChild > static_cast<long>(nodes.size()))
        return CString();
    const CPlacedNode& node = nodes[static_cast<size_t>(idChild - 1)];
    const int nInLevel = static_cast<int>(
        std::count_if(nodes.begin(), nodes.end(), [&node](const CPlacedNode& n) { return n.col == node.col; }));
    const int nOrder = node.pNode->GetOrder();
    wsprintfW(text, u"레벨 %d, %d개 중 %d번째", node.col - nFirstCol + 1, nInLevel, node.row / (nOrder + 1) + 1);
    return CString(text);
}

long CKorvalithView::get_accRole(long idChild) const
{
    return idChild == CHILDID_SELF ? ROLE_SYSTEM_LIST : ROLE_SYSTEM_LISTITEM;
}

// A node's box as it is on the screen: the drawing's coordinates, moved by
// the scroll position, from the view's client area to the screen.
BOOL CKorvalithView::accLocation(LPRECT lpRect, long idChild) const
{
    if (idChild == CHILDID_SELF)
        return CScrollView::accLocation(lpRect, idChild);
    const std::vector<CPlacedNode> nodes = PlaceNodes(GetDocument());
    if (idChild < 1 || idChild > static_cast<long>(nodes.size()) || !GetSafeHwnd())
        return FALSE;
    const CPlacedNode& node = nodes[static_cast<size_t>(idChild - 1)];
    CRect box = BoxOf(node.pNode->IsLeaf(), node.col, node.row, node.pNode->GetOrder());
    const CPoint pos = GetDeviceScrollPosition();
    box.OffsetRect(-pos.x, -pos.y);
    ClientToScreen(&box);
    *lpRect = box;
    return TRUE;
}

long CKorvalithView::get_accFocus() const
{
    const long nCount = get_accChildCount();
    if (nCount == 0)
        return CHILDID_SELF;
    return std::min(std::max(m_nAccFocus, 1L), nCount);
}

// A reader moves onto a node: the view takes the keyboard focus if it has
// not got it, and the node is announced.
BOOL CKorvalithView::accSelect(long flagsSelect, long idChild)
{
    if (!(flagsSelect & SELFLAG_TAKEFOCUS) || idChild < 1 || idChild > get_accChildCount())
        return FALSE;
    m_nAccFocus = idChild;
    SetFocus();
    NotifyWinEvent(EVENT_OBJECT_FOCUS, OBJID_CLIENT, idChild);
    return TRUE;
}

void CKorvalithView::OnInitialUpdate()
{
    CScrollView::OnInitialUpdate();
    SetScrollSizes(MM_TEXT, CSize(0, 0));
}

BOOL CKorvalithView::OnPreparePrinting(CPrintInfo* pInfo)
{
    return DoPreparePrinting(pInfo) ? TRUE : FALSE;
}

void CKorvalithView::OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo)
{
    (void)pDC;
    (void)pInfo;
}

void CKorvalithView::OnEndPrinting(CDC* pDC, CPrintInfo* pInfo)
{
    (void)pDC;
    (void)pInfo;
}

#ifdef _DEBUG
void CKorvalithView::AssertValid() const
{
    CScrollView::AssertValid();
}

void CKorvalithView::Dump(CDumpContext& dc) const
{
    CScrollView::Dump(dc);
}

#endif
