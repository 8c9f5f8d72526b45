#include "korvalithview.h"

#include "dc.h"
#include "diag.h"
#include "korvalithdoc.h"
#include "oleacc.h"
#include "stdids.h"
#include "win32.h"

#include <algorithm>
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
    // The arrow keys move the drawing by one of its text lines.
    SetKeyLineSize(CSize(kTreeLinePitch, kTreeLinePitch));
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
using Leaf = CBPTreeLeaf<int, CString, 4>;
} // namespace

// Every node with its place, in drawing order; none without a document.
namespace {
// The keys of the leaves, in order (the leaves are drawn in key order).
std::vector<int> KeysOf(const std::vector<CPlacedNode>& nodes)
{
    std::vector<int> keys;
    for (const CPlacedNode& node : nodes)
        if (node.pNode->IsLeaf())
            keys.insert(keys.end(), node.pNode->m_Keys, node.pNode->m_Keys + node.pNode->m_nCount);
    return keys;
}
} // namespace

const std::vector<CPlacedNode>& CKorvalithView::AccNodes() const
{
    if (!m_bAccNodesPlaced) {
        CKorvalithDoc* pDoc = GetDocument();
        m_accNodes = pDoc ? PlaceNodes(pDoc->m_tree) : std::vector<CPlacedNode>();
        m_accLevelSizes.clear();
        for (const CPlacedNode& node : m_accNodes) {
            if (static_cast<size_t>(node.col) >= m_accLevelSizes.size())
                m_accLevelSizes.resize(static_cast<size_t>(node.col) + 1);
            ++m_accLevelSizes[static_cast<size_t>(node.col)];
        }
        m_bAccNodesPlaced = true;
        // What a reader reads from now on is what the next insert is told against.
        if (!m_bKeysKnown && IsAccessibilityHeard()) {
            m_keysKnown = KeysOf(m_accNodes);
            m_bKeysKnown = true;
        }
    }
    return m_accNodes;
}

// Draws the tree (korvalithtree.h), then sets the scrollable size to cover it all.
void CKorvalithView::OnDraw(CDC* pDC)
{
    CKorvalithDoc* pDoc = GetDocument();
    ASSERT_VALID(pDoc);
    if (!pDoc)
        return;
    SetScrollSizes(MM_TEXT, DrawTree(pDC, pDoc->m_tree));
}

void CKorvalithView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint)
{
    m_bAccNodesPlaced = false;
    CScrollView::OnUpdate(pSender, lHint, pHint);
    NotifyWinEvent(EVENT_OBJECT_REORDER, OBJID_CLIENT, CHILDID_SELF);
    // A reader is taken to the node that took a new key, and hears it read.
    // When the reader is on that node already, it is told as a new node in
    // its place: readers say nothing when the name of the item they are on
    // changes, nor when the focus goes where it is.
    if (const long idNode = TakeNodeOfNewKey(); idNode != 0) {
        if (idNode == get_accFocus()) {
            NotifyWinEvent(EVENT_OBJECT_DESTROY, OBJID_CLIENT, idNode);
            NotifyWinEvent(EVENT_OBJECT_CREATE, OBJID_CLIENT, idNode);
        }
        m_nAccFocus = idNode;
        NotifyWinEvent(EVENT_OBJECT_FOCUS, OBJID_CLIENT, idNode);
    }
}

long CKorvalithView::TakeNodeOfNewKey()
{
    // Nobody to tell: the keys are not kept (a start's thousands of inserts
    // would each read the whole tree); they are taken again when a reader
    // next reads the nodes, or at the next update it hears.
    if (!IsAccessibilityHeard()) {
        m_keysKnown.clear();
        m_bKeysKnown = false;
        return 0;
    }
    const bool bKnown = m_bKeysKnown;
    const std::vector<int> known = std::move(m_keysKnown);
    m_bKeysKnown = true; // taken here, not by the placing below
    m_keysKnown = KeysOf(AccNodes());
    if (!bKnown)
        return 0;
    long idNew = 0;
    int nNew = 0;
    for (size_t i = 0; i < m_accNodes.size(); ++i) {
        Node* pNode = m_accNodes[i].pNode;
        if (!pNode->IsLeaf())
            continue;
        for (int k = 0; k < pNode->m_nCount; ++k)
            if (!std::binary_search(known.begin(), known.end(), pNode->m_Keys[k])) {
                idNew = static_cast<long>(i) + 1;
                ++nNew;
            }
    }
    // The insert command adds one key at a time; many at once name no one node.
    return nNew == 1 ? idNew : 0;
}

long CKorvalithView::get_accChildCount() const
{
    return static_cast<long>(AccNodes().size());
}

CString CKorvalithView::get_accName(long idChild) const
{
    if (idChild == CHILDID_SELF)
        return CString(u"B+ 트리");
    const std::vector<CPlacedNode>& nodes = AccNodes();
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
    const std::vector<CPlacedNode>& nodes = AccNodes();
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
    const int nInLevel = m_accLevelSizes[static_cast<size_t>(node.col)];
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
    const std::vector<CPlacedNode>& nodes = AccNodes();
    if (idChild < 1 || idChild > static_cast<long>(nodes.size()) || !GetSafeHwnd())
        return FALSE;
    const CPlacedNode& node = nodes[static_cast<size_t>(idChild - 1)];
    CRect box = NodeBox(node.pNode->IsLeaf(), node.col, node.row, node.pNode->GetOrder());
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
    m_bAccNodesPlaced = false;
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
