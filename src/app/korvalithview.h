// CKorvalithView: the scrolling view that draws the document's B+ tree,
// one column per level, on the screen and on paper alike.
#pragma once

#include "scrollview.h"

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

protected:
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
};
