// Private to the platform: a print job's pages, shared by printing and
// print preview so that both show the same pages drawn the same way.
#pragma once

#include "geometry.h"
#include "print.h"

#include <vector>

class QPaintDevice;
class QPainter;
class QPagedPaintDevice;
class CPrintInfo;

class CPrintPages {
public:
    CPrintPages(CView* pView, CPrintInfo& info) : m_pView(pView), m_info(info) {}

    // Cuts the view's whole drawing into pages of the printable size (device
    // units at 96 dpi); text is measured on pDevice. Sets the job's last page.
    void LayOut(QPaintDevice* pDevice, int cxPage, int cyPage);
    UINT GetPageCount() const { return static_cast<UINT>(m_pages.size()); }
    const CRect& GetPageRect(UINT nPage) const { return m_pages[nPage - 1]; }

    // Draws page nPage (from 1) through the view's OnPrepareDC and OnPrint,
    // with the painter's origin at the printable area's top-left corner.
    // Only the page's band of the drawing is drawn, and the context's clip
    // box is that band.
    void DrawPage(QPainter& painter, UINT nPage);

private:
    CView* m_pView;
    CPrintInfo& m_info;
    std::vector<CRect> m_pages;
};

// Begins a painter on the printer or PDF file (aimed and at 96 dpi), runs
// OnBeginPrinting, lays the pages out, draws the asked-for pages and runs
// OnEndPrinting. FALSE when the printer failed; nErrno is ENOMEM when memory
// ran out (the painter is ended, nothing throws).
BOOL AfxDrawPrintJob(CView* pView, CPrintInfo& info, QPagedPaintDevice& printer, int& nErrno);
