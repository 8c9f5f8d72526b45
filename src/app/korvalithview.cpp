#include "korvalithview.h"

#include "dc.h"
#include "diag.h"
#include "korvalithdoc.h"
#include "stdids.h"
#include "win32.h"

#include <queue>

IMPLEMENT_DYNCREATE(CKorvalithView, CScrollView)

BEGIN_MESSAGE_MAP(CKorvalithView, CScrollView)
    ON_COMMAND(ID_FILE_PRINT, &CView::OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_DIRECT, &CView::OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_PREVIEW, &CView::OnFilePrintPreview)
END_MESSAGE_MAP()

CKorvalithView::CKorvalithView() = default;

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

    using Node = CBPTreeNode<int, CString, 4>;
    using Index = CBPTreeIndex<int, CString, 4>;
    using Leaf = CBPTreeLeaf<int, CString, 4>;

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

    Node* pNode = pDoc->m_tree.GetRoot();
    std::queue<Node*> qNode;
    int col = 0;
    int row = 0;
    int nLastKey = -1;
    bool bFirstLeaf = true;
    const int nOrder = pNode->GetOrder();

    for (;;) {
        // Place the node: a new column for the first leaf and for the first
        // node of each index level (its first key is below the last key of
        // the level above); otherwise the next slot down the column.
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

        if (pNode->IsLeaf()) {
            Leaf* pLeaf = static_cast<Leaf*>(pNode);
            CPen* pOldPen = pDC->SelectObject(&redPen);
            pDC->Rectangle(50 * col + 10, 12 * row + 10, 50 * col + 170, 12 * row + 12 * nOrder + 13);
            const bool bTexts = TextsMeetClip(50 * col + 11, 12 * row + 11, 12 * row + 12 * (pLeaf->m_nCount - 1) + 11);
            for (int i = 0; bTexts && i < pLeaf->m_nCount; ++i) {
                WCHAR text[20];
                wsprintfW(text, u"%d", pLeaf->m_Keys[i]);
                pDC->TextOut(50 * col + 11, 12 * row + 12 * i + 11, CString(text));
                pDC->TextOut(50 * col + 61, 12 * row + 12 * i + 11, pLeaf->m_Values[i]);
            }
            pDC->SelectObject(pOldPen);
        } else {
            Index* pIndex = static_cast<Index*>(pNode);
            CPen* pOldPen = pDC->SelectObject(&bluePen);
            pDC->Rectangle(50 * col + 10, 12 * row + 10, 50 * col + 50, 12 * row + 12 * nOrder + 13);
            const bool bTexts = TextsMeetClip(50 * col + 12, 12 * row + 11, 12 * row + 12 * (pIndex->m_nCount - 1) + 11);
            for (int i = 0; bTexts && i < pIndex->m_nCount; ++i) {
                WCHAR text[20];
                wsprintfW(text, u"%d", pIndex->m_Keys[i]);
                pDC->TextOut(50 * col + 12, 12 * row + 12 * i + 11, CString(text));
            }
            for (int i = 0; i <= pIndex->m_nCount; ++i)
                qNode.push(pIndex->m_pChild[i]);
            pDC->SelectObject(pOldPen);
        }

        if (qNode.empty())
            break;
        pNode = qNode.front();
        qNode.pop();
    }

    // The scrollable size reaches the last column's leaf boxes and the last
    // leaf's box, with the same 10-unit margin as at the top and left.
    SetScrollSizes(MM_TEXT, CSize(50 * col + 180, 12 * row + 12 * nOrder + 23));

    pDC->SelectObject(pOldFont);
    font.DeleteObject();
    bluePen.DeleteObject();
    redPen.DeleteObject();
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
