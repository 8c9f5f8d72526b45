#include "korvalithview.h"

#include "dc.h"
#include "diag.h"
#include "frame.h"
#include "korvalithdoc.h"
#include "menu.h"
#include "msgbox.h"
#include "oleacc.h"
#include "resource.h"
#include "resources.h"
#include "stdids.h"
#include "texts.h"
#include "treedialogs.h"
#include "win32.h"
#include "winapp.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>
#include <vector>

IMPLEMENT_DYNCREATE(CKorvalithView, CScrollView)

BEGIN_MESSAGE_MAP(CKorvalithView, CScrollView)
    ON_COMMAND(ID_FILE_PRINT, &CView::OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_DIRECT, &CView::OnFilePrint)
    ON_COMMAND(ID_FILE_PRINT_PREVIEW, &CView::OnFilePrintPreview)
    ON_WM_CONTEXTMENU()
    ON_WM_DESTROY()
    ON_COMMAND(ID_TREE_INSERT_KEYS, &CKorvalithView::OnInsertKeys)
    ON_COMMAND(ID_TREE_DELETE_KEYS, &CKorvalithView::OnDeleteKeys)
    ON_COMMAND(ID_TREE_FIND_KEY, &CKorvalithView::OnFindKey)
    ON_COMMAND(ID_TREE_STEPS, &CKorvalithView::OnSteps)
    ON_COMMAND(ID_VIEW_ZOOM_IN, &CKorvalithView::OnZoomIn)
    ON_COMMAND(ID_VIEW_ZOOM_OUT, &CKorvalithView::OnZoomOut)
    ON_COMMAND(ID_VIEW_ZOOM_RESET, &CKorvalithView::OnZoomReset)
    ON_COMMAND(ID_TREE_CLEAR_HIGHLIGHT, &CKorvalithView::OnClearHighlight)
    ON_UPDATE_COMMAND_UI(ID_VIEW_ZOOM_IN, &CKorvalithView::OnUpdateZoomIn)
    ON_UPDATE_COMMAND_UI(ID_VIEW_ZOOM_OUT, &CKorvalithView::OnUpdateZoomOut)
    ON_UPDATE_COMMAND_UI(ID_VIEW_ZOOM_RESET, &CKorvalithView::OnUpdateZoomReset)
    ON_UPDATE_COMMAND_UI(ID_TREE_CLEAR_HIGHLIGHT, &CKorvalithView::OnUpdateClearHighlight)
    ON_UPDATE_COMMAND_UI(ID_TREE_DELETE_KEYS, &CKorvalithView::OnUpdateDeleteKeys)
    ON_COMMAND(ID_VIEW_TREE_SHAPE, &CKorvalithView::OnTreeShape)
    ON_UPDATE_COMMAND_UI(ID_VIEW_TREE_SHAPE, &CKorvalithView::OnUpdateTreeShape)
END_MESSAGE_MAP()

CKorvalithView::CKorvalithView()
{
    EnableActiveAccessibility();
    // The arrow keys move the drawing by one of its text lines.
    SetKeyLineSize(CSize(kTreeLinePitch, kTreeLinePitch));
    // Ctrl with the wheel, Ctrl+Plus, Ctrl+Minus and Ctrl+0 zoom the tree:
    // keys of the view, beside the frame's accelerators.
    EnableZoomKeys();
}

CKorvalithView::~CKorvalithView()
{
    CloseSteps();
}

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

const CTreePlacements* CKorvalithView::Placements() const
{
    CKorvalithTree* pTree = GetShownTree();
    if (!m_bAccNodesPlaced || pTree != m_pPlacedTree) {
        m_placements.reset();
        m_shape = CTreeShape<4>();
        m_bShapePlaced = false;
        m_pPlacedTree = pTree;
        if (pTree)
            m_placements.emplace(*pTree);
        static const std::vector<CPlacedNode> s_none;
        const std::vector<CPlacedNode>& nodes = m_placements ? m_placements->GetNodes() : s_none;
        m_accLevelSizes.clear();
        for (const CPlacedNode& node : nodes) {
            if (static_cast<size_t>(node.col) >= m_accLevelSizes.size())
                m_accLevelSizes.resize(static_cast<size_t>(node.col) + 1);
            ++m_accLevelSizes[static_cast<size_t>(node.col)];
        }
        m_accTexts = CAccTexts{AfxLoadText(IDS_ACC_LEAF), AfxLoadText(IDS_ACC_INDEX), AfxLoadText(IDS_NODE_LEVEL),
                               AfxLoadText(IDS_NODE_NTH_OF)};
        m_bAccNodesPlaced = true;
        // What a reader reads from now on is what the next insert is told against.
        if (!m_bKeysKnown && IsAccessibilityHeard()) {
            m_keysKnown = KeysOf(nodes);
            m_bKeysKnown = true;
        }
    }
    return m_placements ? &*m_placements : nullptr;
}

// Every node of the tree shown with its place, in drawing order; none without a document.
const std::vector<CPlacedNode>& CKorvalithView::AccNodes() const
{
    static const std::vector<CPlacedNode> s_none;
    const CTreePlacements* pPlacements = Placements();
    return pPlacements ? pPlacements->GetNodes() : s_none;
}

const CTreeShape<4>& CKorvalithView::Shape() const
{
    Placements(); // the nodes placed anew when the tree changed, and the shape with them
    if (!m_bShapePlaced) {
        if (CKorvalithTree* pTree = GetShownTree())
            m_shape = PlaceTreeShape(*pTree);
        m_bShapePlaced = true;
    }
    return m_shape;
}

CRect CKorvalithView::NodeBoxAt(size_t i) const
{
    if (m_bShapeLayout)
        return Shape().nodes[i].box;
    const CTreePlacements* pPlacements = Placements();
    const CPlacedNode& node = pPlacements->GetNodes()[i];
    return pPlacements->GetLayout().NodeBox(node.pNode->IsLeaf(), node.col, node.row);
}

namespace {

CString Decimal(long long n)
{
    return CString::FromUtf8(std::to_string(n));
}

// Batches of more keys than this show their progress, and run in slices
// of kInsertSlice keys between which the window takes its events.
constexpr long long kProgressAbove = 50000;
constexpr long long kInsertSlice = 16384;
} // namespace

CKorvalithTree* CKorvalithView::GetShownTree() const
{
    CKorvalithDoc* pDoc = GetDocument();
    if (!pDoc)
        return nullptr;
    return m_nShownStep > 0 ? &pDoc->m_history.TreeAfter(m_nShownStep) : &pDoc->m_tree;
}

// Draws the tree shown (korvalithtree.h, or treeshape.h in the shape layout)
// with its highlight, then sets the scrollable size to cover it all.
void CKorvalithView::OnDraw(CDC* pDC)
{
    CKorvalithDoc* pDoc = GetDocument();
    ASSERT_VALID(pDoc);
    if (!pDoc)
        return;
    const CTreePlacements* pPlacements = Placements();
    if (!pPlacements)
        return;
    const CTreeHighlight* pHighlight = m_highlight.IsEmpty() ? nullptr : &m_highlight;
    if (m_bShapeLayout)
        SetScrollSizes(MM_TEXT, DrawTreeShape(pDC, Shape(), pHighlight));
    else
        SetScrollSizes(MM_TEXT, DrawTree(pDC, *pPlacements, pHighlight));
}

void CKorvalithView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint)
{
    m_bAccNodesPlaced = false;
    if (pSender != this) {
        // The live tree changed under the highlight: it marks nodes that
        // may read otherwise now. A step shown keeps its own.
        if (m_nShownStep == 0)
            m_highlight = CTreeHighlight();
        if (m_pSteps && GetDocument()) {
            m_pSteps->m_nSteps = GetDocument()->m_history.GetCount();
            m_pSteps->SetCaption(FormatStepCaption(m_nShownStep, m_pSteps->m_nSteps,
                                                   GetDocument()->m_history.GetStep(m_nShownStep)));
        }
    }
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
    const std::vector<CPlacedNode>& placed = AccNodes();
    for (size_t i = 0; i < placed.size(); ++i) {
        Node* pNode = placed[i].pNode;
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

void CKorvalithView::OnZoomChanged()
{
    NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, OBJID_CLIENT, CHILDID_SELF);
}

long CKorvalithView::get_accChildCount() const
{
    return static_cast<long>(AccNodes().size());
}

const CPlacedNode& CKorvalithView::AccNodeAt(long idChild) const
{
    const CTreePlacements& placements = *Placements();
    constexpr long kAhead = 4;
    placements.Prefetch(static_cast<size_t>(idChild - 1 + kAhead));
    return placements.GetNodes()[static_cast<size_t>(idChild - 1)];
}

CString CKorvalithView::get_accName(long idChild) const
{
    if (idChild == CHILDID_SELF)
        return AfxLoadText(IDS_ACC_TREE);
    const std::vector<CPlacedNode>& nodes = AccNodes();
    if (idChild < 1 || idChild > static_cast<long>(nodes.size()))
        return CString();
    Node* pNode = AccNodeAt(idChild).pNode;
    const bool bLeaf = pNode->IsLeaf();
    std::u16string& str = m_accText;
    str.assign((bLeaf ? m_accTexts.strLeaf : m_accTexts.strIndex).View());
    WCHAR szKey[kKeyTextSize];
    for (int i = 0; i < pNode->m_nCount; ++i) {
        if (i > 0)
            str += u", ";
        str.append(szKey, static_cast<size_t>(FormatKeyText(pNode->m_Keys[i], szKey)));
        if (bLeaf) {
            str += u' ';
            str.append(static_cast<Leaf*>(pNode)->m_Values[i].View());
        }
    }
    return CString(std::u16string_view(str));
}

// The level (1 for the root) and the place within the level, which the
// drawing shows as columns and the slots down a column; in the shape
// layout, the node's parent and children.
CString CKorvalithView::get_accDescription(long idChild) const
{
    const std::vector<CPlacedNode>& nodes = AccNodes();
    if (nodes.empty())
        return CString();
    const int nFirstCol = nodes.front().col;
    if (idChild == CHILDID_SELF)
        return AfxFormatText(IDS_ACC_TREE_SIZE, Decimal(static_cast<long long>(nodes.size())),
                             Decimal(nodes.back().col - nFirstCol + 1));
    if (idChild < 1 || idChild > static_cast<long>(nodes.size()))
        return CString();
    const CPlacedNode& node = AccNodeAt(idChild);
    std::u16string& str = m_accText;
    str.clear();
    if (m_bShapeLayout) {
        // The links the lines show: the parent and the children.
        str.append(DescribeShapeNode(Shape(), static_cast<int>(idChild - 1)).View());
    } else {
        const int nInLevel = m_accLevelSizes[static_cast<size_t>(node.col)];
        const int nOrder = node.pNode->GetOrder();
        WCHAR szLevel[kKeyTextSize];
        WCHAR szCount[kKeyTextSize];
        WCHAR szNth[kKeyTextSize];
        const auto Digits = [](WCHAR* psz, int n) {
            return std::u16string_view(psz, static_cast<size_t>(FormatKeyText(n, psz)));
        };
        AfxAppendSubstituted(str, m_accTexts.strLevel.View(), Digits(szLevel, node.col - nFirstCol + 1));
        str += u", ";
        AfxAppendSubstituted(str, m_accTexts.strNthOf.View(), Digits(szCount, nInLevel),
                             Digits(szNth, node.row / (nOrder + 1) + 1));
    }
    // A highlighted node says so, and which of its lines is the entry.
    const unsigned nMarks = m_highlight.MarksOf(node.pNode);
    const std::pair<unsigned, UINT> marks[] = {{CTreeHighlight::kNewRoot, IDS_ACC_MARK_NEW_ROOT},
                                               {CTreeHighlight::kRootShrank, IDS_ACC_MARK_ROOT_SHRANK},
                                               {CTreeHighlight::kSplit, IDS_ACC_MARK_SPLIT},
                                               {CTreeHighlight::kMerged, IDS_ACC_MARK_MERGED},
                                               {CTreeHighlight::kBorrowed, IDS_ACC_MARK_BORROWED},
                                               {CTreeHighlight::kLent, IDS_ACC_MARK_LENT},
                                               {CTreeHighlight::kPath, IDS_ACC_MARK_PATH}};
    for (const auto& [nMark, nIDS] : marks)
        if (nMarks & nMark) {
            str += u", ";
            str.append(AfxLoadText(nIDS).View());
        }
    if (m_highlight.pEntryLeaf == node.pNode && m_highlight.nEntrySlot >= 0) {
        CString strEntry;
        if (m_highlight.bEntryFound && m_highlight.nEntrySlot < node.pNode->m_nCount)
            AfxFormatString1(strEntry, IDS_ACC_ENTRY_FOUND, KeyText(node.pNode->m_Keys[m_highlight.nEntrySlot]));
        else
            AfxFormatString1(strEntry, IDS_ACC_ENTRY_PLACE, Decimal(m_highlight.nEntrySlot + 1));
        str += u", ";
        str.append(strEntry.View());
    }
    return CString(std::u16string_view(str));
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
    CRect box = NodeBoxAt(static_cast<size_t>(idChild - 1));
    DocToClient(&box); // the scroll position and the zoom
    ClientToScreen(&box);
    *lpRect = box;
    return TRUE;
}

// The node under a point of the screen, found by the layout among the few
// nodes near it (a reader's pointer moves over a drawing of any size), each
// then held to its rectangle as accLocation gives it.
long CKorvalithView::accHitTest(long xLeft, long yTop) const
{
    if (!GetSafeHwnd() || AccNodes().empty())
        return CHILDID_SELF;
    CRect rcOrigin(0, 0, 0, 0);
    ClientToScreen(&rcOrigin);
    CPoint pt(xLeft - rcOrigin.left, yTop - rcOrigin.top);
    ClientToDoc(&pt); // rounded to the drawing's units at any zoom: a margin for that
    constexpr int kSlack = 8;
    std::vector<std::size_t> near;
    if (m_bShapeLayout) {
        // A level's boxes lie left to right without overlapping.
        const CTreeShape<4>& shape = Shape();
        for (int nLevel = 0; nLevel < shape.LevelCount(); ++nLevel) {
            const auto first = shape.nodes.begin() + shape.levelStart[static_cast<std::size_t>(nLevel)];
            const auto last = shape.nodes.begin() + shape.levelStart[static_cast<std::size_t>(nLevel) + 1];
            auto it = std::upper_bound(first, last, pt.x + kSlack,
                                       [](long x, const auto& placed) { return x < placed.box.left; });
            while (it != first && (it - 1)->box.right + kSlack > pt.x) {
                --it;
                near.push_back(static_cast<std::size_t>(it - shape.nodes.begin()));
            }
        }
        std::sort(near.begin(), near.end());
    } else {
        Placements()->FindIn(CRect(pt.x - kSlack, pt.y - kSlack, pt.x + kSlack + 1, pt.y + kSlack + 1), near);
    }
    for (std::size_t i : near) {
        CRect rc;
        if (accLocation(&rc, static_cast<long>(i) + 1) && rc.PtInRect(CPoint(xLeft, yTop)))
            return static_cast<long>(i) + 1;
    }
    return CHILDID_SELF;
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

// ---- The context menu and its commands ---------------------------------------------

// The right button puts the menu at the pointer; the Menu key and
// Shift+F10 at the top-left corner of the view. Its items are brought up to
// date by the frame, which owns it while it shows.
void CKorvalithView::OnContextMenu(CWnd* pWnd, CPoint point)
{
    (void)pWnd;
    if (point.x == -1 && point.y == -1) {
        CRect rc(8, 8, 8, 8);
        ClientToScreen(&rc);
        point = rc.TopLeft();
    }
    CMenu menu;
    if (!menu.LoadMenu(IDR_VIEW_CONTEXT))
        return;
    CMenu* pPopup = menu.GetSubMenu(0);
    CWnd* pOwner = GetParentFrame();
    if (pPopup)
        pPopup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, pOwner ? pOwner : this);
}

void CKorvalithView::OnDestroy()
{
    CloseSteps();
    CScrollView::OnDestroy();
}

void CKorvalithView::SetStatus(const CString& strStatus)
{
    if (CFrameWnd* pFrame = GetParentFrame())
        pFrame->SetMessageText(strStatus);
}

void CKorvalithView::ShowNode(const void* pNode, const CString& strStatus)
{
    // The shown tree (or its nodes) may be another now; the status bar may
    // repaint the view at once.
    m_bAccNodesPlaced = false;
    Invalidate();
    SetStatus(strStatus);
    const std::vector<CPlacedNode>& nodes = AccNodes();
    const auto it = std::find_if(nodes.begin(), nodes.end(), [pNode](const CPlacedNode& n) { return n.pNode == pNode; });
    // Readers learn of the parts that read otherwise now, then of the one
    // they are on.
    NotifyWinEvent(EVENT_OBJECT_REORDER, OBJID_CLIENT, CHILDID_SELF);
    if (it == nodes.end())
        return;
    if (m_bShapeLayout) // the bars reach the shape before it is painted
        SetScrollSizes(MM_TEXT, Shape().size);
    EnsureVisible(NodeBoxAt(static_cast<size_t>(it - nodes.begin())));
    m_nAccFocus = static_cast<long>(it - nodes.begin()) + 1;
    NotifyWinEvent(EVENT_OBJECT_FOCUS, OBJID_CLIENT, m_nAccFocus);
}

void CKorvalithView::OnInsertKeys()
{
    CInsertKeysDlg dlg(this);
    if (dlg.DoModal() != IDOK)
        return;
    InsertKeys(std::move(dlg.m_tokens), dlg.m_value);
}

void CKorvalithView::InsertKeys(std::vector<CKeyToken> tokens, const CValueChoice& value)
{
    CKeyBatch batch(std::move(tokens), value);
    RunBatch(batch);
}

void CKorvalithView::OnDeleteKeys()
{
    CDeleteKeysDlg dlg(this);
    if (dlg.DoModal() != IDOK)
        return;
    DeleteKeys(std::move(dlg.m_tokens));
}

void CKorvalithView::DeleteKeys(std::vector<CKeyToken> tokens)
{
    CKeyBatch batch = CKeyBatch::Deleting(std::move(tokens));
    RunBatch(batch);
}

void CKorvalithView::RunBatch(CKeyBatch& batch)
{
    CKorvalithDoc* pDoc = GetDocument();
    if (!pDoc)
        return;
    CloseSteps();
    m_highlight = CTreeHighlight();
    const bool bDelete = batch.IsDeleting();
    // Memory running out stops the batch as a cancel would: the keys done
    // stay, each insertion or deletion whole, and the user is told once.
    bool bNoMemory = false;
    if (batch.GetTotal() > kProgressAbove) {
        // In slices, the window repainting and the cancel button heard
        // between them; what was done stays when it is pressed.
        // Memory running out while the progress opens stops the batch
        // before its first key.
        CInsertProgressDlg progress;
        try {
            const BOOL bShown = progress.Open(GetParentFrame(), batch.GetTotal(), bDelete);
            while (batch.Run(pDoc->m_tree, pDoc->m_history, kInsertSlice)) {
                if (!bShown)
                    continue;
                // The window may repaint in between: the tree is placed anew.
                m_bAccNodesPlaced = false;
                progress.Show(batch.GetDone());
                AfxPumpMessages();
                if (progress.IsCancelled())
                    batch.Cancel();
            }
        } catch (const std::bad_alloc&) {
            bNoMemory = true;
        }
        progress.DestroyWindow();
    } else {
        try {
            batch.RunAll(pDoc->m_tree, pDoc->m_history);
        } catch (const std::bad_alloc&) {
            bNoMemory = true;
        }
    }
    if (bNoMemory)
        batch.Cancel();
    // The document is never modified: the tree is not saved. The other
    // views hear of the change; this one places the tree anew.
    m_bAccNodesPlaced = false;
    pDoc->UpdateAllViews(this);
    CString strStatus = FormatBatchResult(batch.GetNew(), batch.GetPresent(), bDelete);
    if (batch.IsCancelled())
        AfxFormatString1(strStatus, bDelete ? IDS_DELETE_CANCELLED : IDS_INSERT_CANCELLED, CString(strStatus));
    const void* pLeaf = nullptr;
    if (batch.HasLastNewKey()) {
        // The last new key's entry, in its leaf; the last deleted key's
        // place, where it was. Memory running out on the way leaves the
        // tree without a highlight: the keys are in all the same.
        try {
            const CTreeFindResult found = FindKey(pDoc->m_tree, batch.GetLastNewKey());
            pLeaf = found.pLeaf;
            m_highlight.AddMarks(found.pLeaf, CTreeHighlight::kPath);
            m_highlight.pEntryLeaf = found.pLeaf;
            m_highlight.nEntrySlot = found.nSlot;
            m_highlight.bEntryFound = found.bFound;
        } catch (const std::bad_alloc&) {
            m_highlight = CTreeHighlight();
            pLeaf = nullptr;
        }
    }
    SetFocus(); // a reader goes on from the last key
    ShowNode(pLeaf, strStatus);
    if (bNoMemory)
        AfxMessageBox(AfxFormatText(bDelete ? IDS_DELETE_NO_MEMORY : IDS_INSERT_NO_MEMORY,
                                    CString::FromUtf8(std::to_string(batch.GetDone()))),
                      MB_OK | MB_ICONSTOP);
}

void CKorvalithView::OnFindKey()
{
    CFindKeyDlg dlg(this);
    if (dlg.DoModal() != IDOK)
        return;
    FindAndShow(dlg.m_nKey);
}

void CKorvalithView::FindAndShow(int nKey)
{
    CKorvalithDoc* pDoc = GetDocument();
    if (!pDoc)
        return;
    CloseSteps();
    const CTreeFindResult result = FindKey(pDoc->m_tree, nKey);
    m_highlight = result.MakeHighlight();
    SetFocus(); // a reader goes on from the node found
    ShowNode(result.pLeaf, FormatFindResult(nKey, result));
}

void CKorvalithView::OnSteps()
{
    CKorvalithDoc* pDoc = GetDocument();
    if (!pDoc || pDoc->m_history.GetCount() == 0)
        return;
    if (m_pSteps) {
        m_pSteps->SetFocus();
        return;
    }
    auto* pSteps = new CStepsDlg([this](long long nStep) { ShowStep(nStep); }, [this] { OnStepsClosed(); });
    if (!pSteps->Open(GetParentFrame())) {
        delete pSteps;
        return;
    }
    m_pSteps = pSteps;
    ShowStep(pDoc->m_history.GetCount());
}

void CKorvalithView::ShowStep(long long nStep)
{
    CKorvalithDoc* pDoc = GetDocument();
    if (!pDoc || nStep < 1 || nStep > pDoc->m_history.GetCount())
        return;
    m_nShownStep = nStep;
    m_highlight = pDoc->m_history.StepHighlight(nStep);
    const CString strCaption = FormatStepCaption(nStep, pDoc->m_history.GetCount(), pDoc->m_history.GetStep(nStep));
    if (m_pSteps) {
        m_pSteps->m_nStep = nStep;
        m_pSteps->m_nSteps = pDoc->m_history.GetCount();
        m_pSteps->SetCaption(strCaption);
    }
    ShowNode(m_highlight.pEntryLeaf, strCaption);
}

void CKorvalithView::OnStepsClosed()
{
    m_bAccNodesPlaced = false;
    m_pSteps = nullptr;
    m_nShownStep = 0;
    m_highlight = CTreeHighlight();
    if (CKorvalithDoc* pDoc = GetDocument())
        pDoc->m_history.ReleaseStepTree();
    Invalidate();
    SetStatus(AfxLoadText(IDS_STEPS_LIVE));
    NotifyWinEvent(EVENT_OBJECT_REORDER, OBJID_CLIENT, CHILDID_SELF);
}

// The step window goes (the view shows the live tree), without waiting.
void CKorvalithView::CloseSteps()
{
    if (CStepsDlg* pSteps = m_pSteps) {
        pSteps->Forget();
        m_pSteps = nullptr;
        pSteps->DestroyWindow(); // deletes it
        m_bAccNodesPlaced = false;
        m_nShownStep = 0;
        m_highlight = CTreeHighlight();
        if (CKorvalithDoc* pDoc = GetDocument())
            pDoc->m_history.ReleaseStepTree();
        Invalidate();
    }
}

void CKorvalithView::OnZoomIn() { ZoomIn(); }
void CKorvalithView::OnZoomOut() { ZoomOut(); }
void CKorvalithView::OnZoomReset() { SetZoom(100); }

void CKorvalithView::OnClearHighlight()
{
    m_highlight = CTreeHighlight();
    Invalidate();
    NotifyWinEvent(EVENT_OBJECT_REORDER, OBJID_CLIENT, CHILDID_SELF);
}

void CKorvalithView::OnTreeShape() { SetShapeLayout(!m_bShapeLayout); }

void CKorvalithView::SetShapeLayout(bool bShape)
{
    if (bShape == m_bShapeLayout)
        return;
    m_bShapeLayout = bShape;
    const CTreePlacements* pPlacements = Placements();
    if (!GetSafeHwnd() || !pPlacements)
        return;
    // The other drawing from its top-left corner, or where the highlight's
    // entry is in it.
    SetScrollSizes(MM_TEXT, bShape ? Shape().size : pPlacements->GetSize());
    ScrollToPosition(CPoint(0, 0));
    const void* pShown = m_highlight.pEntryLeaf;
    const std::vector<CPlacedNode>& nodes = pPlacements->GetNodes();
    const auto it = std::find_if(nodes.begin(), nodes.end(), [pShown](const CPlacedNode& n) { return n.pNode == pShown; });
    if (pShown && it != nodes.end())
        EnsureVisible(NodeBoxAt(static_cast<size_t>(it - nodes.begin())));
    Invalidate();
    // Readers find the nodes in other places, told otherwise.
    NotifyWinEvent(EVENT_OBJECT_REORDER, OBJID_CLIENT, CHILDID_SELF);
}

void CKorvalithView::OnUpdateZoomIn(CCmdUI* pCmdUI) { pCmdUI->Enable(CanZoomIn()); }
void CKorvalithView::OnUpdateZoomOut(CCmdUI* pCmdUI) { pCmdUI->Enable(CanZoomOut()); }
void CKorvalithView::OnUpdateZoomReset(CCmdUI* pCmdUI) { pCmdUI->Enable(GetZoom() != 100); }
void CKorvalithView::OnUpdateClearHighlight(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_highlight.IsEmpty()); }
void CKorvalithView::OnUpdateTreeShape(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetDocument() != nullptr);
    pCmdUI->SetCheck(m_bShapeLayout ? 1 : 0);
}

// Only a tree with a key has one to delete (a root index node holds one at least).
void CKorvalithView::OnUpdateDeleteKeys(CCmdUI* pCmdUI)
{
    CKorvalithDoc* pDoc = GetDocument();
    pCmdUI->Enable(pDoc && pDoc->m_tree.GetRoot()->m_nCount > 0);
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
