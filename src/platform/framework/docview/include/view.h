// CView: a window that shows a document. This is the window-independent
// part: the link to the document, the update and drawing callbacks, and
// the printing hooks. The window layer paints through OnPrepareDC and
// OnDraw.
#pragma once

#include "wnd.h"

class CDC;
class CDocument;
class CPrintInfo;

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }

    // First update after the view is attached and created; the base runs OnUpdate(nullptr, 0, nullptr).
    virtual void OnInitialUpdate();
    // The document changed; the base invalidates the whole view.
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    virtual void OnDraw(CDC* pDC) = 0;
    // Prepares a context before OnDraw (mapping mode, scroll position).
    virtual void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr);

    // Printing: prepare (FALSE stops), begin, each page, end.
    virtual BOOL OnPreparePrinting(CPrintInfo* pInfo);
    virtual void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnPrint(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo);
    // The standard preparation: the print dialog, none for a direct print
    // or preview; FALSE when the user cancelled.
    virtual BOOL DoPreparePrinting(CPrintInfo* pInfo);

    // The standard print commands: ID_FILE_PRINT (with the dialog) and
    // ID_FILE_PRINT_DIRECT (without) share OnFilePrint; print preview shows
    // inside the main frame. The three are the printing layer's
    // (AFX_VIEW_PRINTING below).
    afx_msg void OnFilePrint();
    afx_msg void OnFilePrintPreview();

    // Set by a print preview of this view while it is open: told of each
    // change of the document, after the view was invalidated.
    void (*m_lpfnPreviewUpdate)(CView* pView) = nullptr;

    void AssertValid() const override;
    void Dump(CDumpContext& dc) const override;

protected:
    CView() = default;

    CDocument* m_pDocument = nullptr;
    friend class CDocument;

    DECLARE_MESSAGE_MAP()
};

// How views print: the printing layer above them gives its ways here
// (print.cpp), so that a view's standard print members reach them without
// the view knowing that layer. Without them a view prints nothing.
struct AFX_VIEW_PRINTING {
    BOOL (*pfnDoPreparePrinting)(CView* pView, CPrintInfo* pInfo);
    void (*pfnOnFilePrint)(CView* pView);
    void (*pfnOnFilePrintPreview)(CView* pView);
};
// The record must outlive the program's views.
void AfxSetViewPrinting(const AFX_VIEW_PRINTING* pPrinting);
