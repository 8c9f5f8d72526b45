// CKorvalithView: the scrolling view that draws the document's B+ tree,
// one column per level, on the screen and on paper alike.
#pragma once

#include "korvalithtree.h"
#include "scrollview.h"
#include "treeedit.h"
#include "treeshape.h"

#include <optional>
#include <vector>

class CKorvalithDoc;
class CStepsDlg;

class CKorvalithView : public CScrollView {
protected:
    // Made only by dynamic creation, through the document template.
    CKorvalithView();
    DECLARE_DYNCREATE(CKorvalithView)

public:
    CKorvalithDoc* GetDocument() const;

    void OnDraw(CDC* pDC) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    // What a screen reader finds: the drawing as a list with one item per
    // node, in the order they are drawn, each named by its kind and
    // contents and located at its box on the screen.
    long get_accChildCount() const override;
    CString get_accName(long idChild) const override;
    CString get_accDescription(long idChild) const override;
    long get_accRole(long idChild) const override;
    BOOL accLocation(LPRECT lpRect, long idChild) const override;
    long accHitTest(long xLeft, long yTop) const override;
    long get_accFocus() const override;
    BOOL accSelect(long flagsSelect, long idChild) override;

    // What the view shows: the document's tree, or while the step window is
    // open the tree as it was after the step shown; null without a document.
    CKorvalithTree* GetShownTree() const;
    const CTreeHighlight& GetHighlight() const { return m_highlight; }
    // The step shown, 0 for the live tree.
    long long GetShownStep() const { return m_nShownStep; }
    // The step window, while it is open.
    CStepsDlg* GetStepsWindow() const { return m_pSteps; }

    // The context menu's commands (also for tests and scripted runs): a
    // batch of keys inserted as the insert dialog inserts them, or deleted
    // as the delete dialog deletes them, a find.
    void InsertKeys(std::vector<CKeyToken> tokens, const CValueChoice& value);
    void DeleteKeys(std::vector<CKeyToken> tokens);
    void FindAndShow(int nKey);
    // Shows step nStep of the history (1 .. its count) in the step window's place.
    void ShowStep(long long nStep);

    // The tree drawn in its shape (treeshape.h) in place of the columns: the
    // view's own choice, kept while the window lasts, whatever document it
    // shows, and not saved. The highlight stays and stays in sight.
    bool IsShapeLayout() const { return m_bShapeLayout; }
    void SetShapeLayout(bool bShape);

protected:
    // Repaints, as every view does, and tells readers that the nodes changed.
    // A change of the tree that is not the view's own ends its highlight.
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnZoomChanged() override;
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override;
    void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) override;

public:
    void OnInitialUpdate() override;
    ~CKorvalithView() override;
#ifdef _DEBUG
    void AssertValid() const override;
    void Dump(CDumpContext& dc) const override;
#endif

    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg void OnDestroy();
    afx_msg void OnInsertKeys();
    afx_msg void OnDeleteKeys();
    afx_msg void OnFindKey();
    afx_msg void OnSteps();
    afx_msg void OnZoomIn();
    afx_msg void OnZoomOut();
    afx_msg void OnZoomReset();
    afx_msg void OnClearHighlight();
    afx_msg void OnTreeShape();
    afx_msg void OnUpdateZoomIn(CCmdUI* pCmdUI);
    afx_msg void OnUpdateZoomOut(CCmdUI* pCmdUI);
    afx_msg void OnUpdateZoomReset(CCmdUI* pCmdUI);
    afx_msg void OnUpdateClearHighlight(CCmdUI* pCmdUI);
    afx_msg void OnUpdateTreeShape(CCmdUI* pCmdUI);
    afx_msg void OnUpdateDeleteKeys(CCmdUI* pCmdUI);

protected:
    DECLARE_MESSAGE_MAP()

private:
    // The nodes of the tree shown with their places, made when first asked
    // for after the tree last changed (OnUpdate) or another tree was shown,
    // so that a repaint, a printed page and a reader's question look up the
    // nodes in their area instead of walking the tree; and how many each
    // level holds, by column. Null without a document.
    const CTreePlacements* Placements() const;
    // The nodes as a reader finds them, in drawing order.
    const std::vector<CPlacedNode>& AccNodes() const;
    mutable std::optional<CTreePlacements> m_placements;
    mutable const CKorvalithTree* m_pPlacedTree = nullptr;
    mutable std::vector<int> m_accLevelSizes;
    mutable bool m_bAccNodesPlaced = false;
    // The texts a node's name and description are made of, loaded when the
    // nodes are placed, and the buffer each answer is put together in: a
    // reader asks for every node, and each answer is one string.
    struct CAccTexts {
        CString strLeaf, strIndex, strLevel, strNthOf;
    };
    mutable CAccTexts m_accTexts;
    mutable std::u16string m_accText;
    // The node a reader asks for, idChild - 1, with the nodes after it
    // asked for from memory: readers go through them in order.
    const CPlacedNode& AccNodeAt(long idChild) const;
    // The tree shown in its shape, placed when first drawn or asked for after
    // the nodes were last placed (Placements); in the order of AccNodes().
    const CTreeShape<4>& Shape() const;
    mutable CTreeShape<4> m_shape;
    mutable bool m_bShapePlaced = false;
    bool m_bShapeLayout = false;
    // Node i of AccNodes() as it is drawn now, in the drawing's units.
    CRect NodeBoxAt(size_t i) const;
    // Runs a batch of the context menu on the live tree, with its progress
    // when it is long, and shows what it did.
    void RunBatch(CKeyBatch& batch);
    // The step window went: the view shows the live tree again.
    void OnStepsClosed();
    void CloseSteps();
    // Scrolls so that the node (of the shown tree) shows, puts a reader on
    // it and tells the reader; the status bar's first pane says strStatus.
    void ShowNode(const void* pNode, const CString& strStatus);
    void SetStatus(const CString& strStatus);

    // The node (1 for the first drawn) that holds the one key the tree did
    // not have at the last call; 0 for none, for several, at the first call
    // and while no reader listens.
    long TakeNodeOfNewKey();

    // The node a reader is on (1 for the first drawn), kept within the nodes there are.
    long m_nAccFocus = 1;
    // The tree's keys at the last update a reader heard, or when a reader
    // last read the nodes, in order.
    mutable std::vector<int> m_keysKnown;
    mutable bool m_bKeysKnown = false;
    // What the drawing marks; empty when nothing is highlighted.
    CTreeHighlight m_highlight;
    long long m_nShownStep = 0;
    CStepsDlg* m_pSteps = nullptr;
};
