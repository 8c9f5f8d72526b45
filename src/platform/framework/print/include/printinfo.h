// CPrintInfo: what one print or preview job knows about itself. The print
// loop fills it and hands it to the view's printing hooks: the page range,
// the page being drawn and the part of the drawing that goes on it.
#pragma once

#include "cstring.h"
#include "geometry.h"

class CPrintDialog;

class CPrintInfo {
public:
    CPrintInfo();
    ~CPrintInfo();
    CPrintInfo(const CPrintInfo&) = delete;
    CPrintInfo& operator=(const CPrintInfo&) = delete;

    // The pages the document has; the loop sets the maximum from the drawing.
    void SetMinPage(UINT nMinPage) { m_nMinPage = nMinPage; }
    void SetMaxPage(UINT nMaxPage) { m_nMaxPage = nMaxPage; }
    UINT GetMinPage() const { return m_nMinPage; }
    UINT GetMaxPage() const { return m_nMaxPage; }
    // The pages the user asked for (the whole range unless the dialog narrowed it).
    UINT GetFromPage() const;
    UINT GetToPage() const;
    void SetPageRange(UINT nFromPage, UINT nToPage);

    // The print dialog of this job; DoPreparePrinting runs it.
    CPrintDialog* m_pPD;
    // No dialog: print at once to the kept printer (or m_strPrinter).
    BOOL m_bDirect = FALSE;
    // The job draws into print preview instead of a printer.
    BOOL m_bPreview = FALSE;
    // A hook may clear it to stop before the next page.
    BOOL m_bContinuePrinting = TRUE;
    // The page being drawn, from 1.
    UINT m_nCurPage = 1;
    // How many pages preview shows at once (1 or 2).
    UINT m_nNumPreviewPages = 1;
    // "페이지 %u\n페이지 %u-%u": how preview names its pages.
    CString m_strPageDesc;
    // The part of the drawing on the current page, in logical units.
    CRect m_rectDraw;
    // For the view's own use.
    void* m_lpUserData = nullptr;

    // Where a direct job goes: a printer's name, or a file whose name ends
    // in ".pdf"; empty for the printer kept by the dialogs.
    CString m_strPrinter;

private:
    UINT m_nMinPage = 1;
    UINT m_nMaxPage = 0xFFFF;
    UINT m_nFromPage = 0; // 0: from the first
    UINT m_nToPage = 0;   // 0: to the last
};
