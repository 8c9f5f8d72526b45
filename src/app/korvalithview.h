// CKorvalithView: the scrolling view that draws the document's B+ tree,
// one column per level, on the screen and on paper alike.
#pragma once

#include "korvalithtree.h"
#include "scrollview.h"

#include <vector>

class CKorvalithDoc;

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
    long get_accFocus() const override;
    BOOL accSelect(long flagsSelect, long idChild) override;

protected:
    // Repaints, as every view does, and tells readers that the nodes changed.
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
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

protected:
    DECLARE_MESSAGE_MAP()

private:
    // The nodes as a reader finds them, placed when first asked for after the
    // document last changed (OnUpdate), so that reading every node places
    // them once; and how many each level holds, by column.
    const std::vector<CPlacedNode>& AccNodes() const;
    mutable std::vector<CPlacedNode> m_accNodes;
    mutable std::vector<int> m_accLevelSizes;
    mutable bool m_bAccNodesPlaced = false;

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
};
