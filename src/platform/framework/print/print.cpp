#include "print.h"
#include "qtstring_p.h"

#include "atomicdevice_p.h"
#include "atomicfile.h"
#include "cmdtarget.h"
#include "dc.h"
#include "diag.h"
#include "texts.h"
#include "fontmap_p.h"
#include "msgbox.h"
#include "print_p.h"
#include "printdlg_p.h"
#include "printinfo.h"
#include "qtpainterdc_p.h"
#include "scrollview.h"
#include "stdids.h"
#include "view.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cerrno>
#include <new>

namespace {

// The space kept above the first item of a page that follows a break, as the
// drawing keeps above its first row.
constexpr int kBreakMargin = 10;

// Between the print context and the painter: measures what the drawing
// draws (the items the page breaks must not cut), or, while drawing a page,
// passes on only what touches the page's band, measured exactly, so that an
// item of the neighbouring page never shows (not even as clipped text in a
// PDF file). Coordinates are device units of the page.
class CPrintBandBackend : public CDCBackend {
public:
    // pInner null: measure only.
    CPrintBandBackend(CDCBackend* pInner, QPaintDevice* pDevice) : m_pInner(pInner), m_pDevice(pDevice) {}

    void SetBand(const QRect& rc) { m_band = rc; }
    const std::vector<QRect>& Items() const { return m_items; }

    void SetPen(const LOGPEN& lp) override
    {
        if (m_pInner)
            m_pInner->SetPen(lp);
    }
    void SetBrush(const LOGBRUSH& lb) override
    {
        if (m_pInner)
            m_pInner->SetBrush(lb);
    }
    void SetFont(const LOGFONT& lf) override
    {
        m_metrics = std::make_unique<QFontMetrics>(AfxQFontFromLogFont(lf), m_pDevice);
        if (m_pInner)
            m_pInner->SetFont(lf);
    }
    void SetTextAttributes(COLORREF crText, COLORREF crBk, int nBkMode) override
    {
        if (m_pInner)
            m_pInner->SetTextAttributes(crText, crBk, nBkMode);
    }
    void Rectangle(const RECT& rc) override
    {
        if (Take(QRect(QPoint(rc.left, rc.top), QPoint(rc.right - 1, rc.bottom - 1))))
            m_pInner->Rectangle(rc);
    }
    void TextOut(int x, int y, const CString& text) override
    {
        if (!m_metrics)
            SetFont(LOGFONT{});
        const QString s = AfxToQString(text);
        if (Take(QRect(x, y, std::max(1, m_metrics->horizontalAdvance(s)), m_metrics->height())))
            m_pInner->TextOut(x, y, text);
    }
    void FillSolidRect(const RECT& rc, COLORREF cr) override
    {
        if (Take(QRect(QPoint(rc.left, rc.top), QPoint(rc.right - 1, rc.bottom - 1))))
            m_pInner->FillSolidRect(rc, cr);
    }
    BOOL GetClipBox(RECT& rc) const override
    {
        if (!m_pInner)
            return FALSE;
        rc = RECT{m_band.left(), m_band.top(), m_band.right() + 1, m_band.bottom() + 1};
        return TRUE;
    }
    int GetLogPixelsY() const override { return CDC::kScreenDpi; }
    void OnSelectObject(const CDC& dc, const CGdiObject* pNew, const CGdiObject* pOld) override
    {
        if (m_pInner)
            m_pInner->OnSelectObject(dc, pNew, pOld);
    }

private:
    // Measuring: records the item. Drawing: whether it reaches the band.
    bool Take(const QRect& rc)
    {
        if (!m_pInner) {
            if (!rc.isEmpty())
                m_items.push_back(rc);
            return false;
        }
        return rc.intersects(m_band);
    }

    CDCBackend* m_pInner;
    QPaintDevice* m_pDevice;
    std::unique_ptr<QFontMetrics> m_metrics;
    QRect m_band;
    std::vector<QRect> m_items;
};

CString Message(const QString& text)
{
    return AfxFromQString(AfxToQString(u"인쇄하지 못했습니다.\n") + text);
}

QString Where(const CPrintSettings& s)
{
    if (!s.m_outputFile.isEmpty())
        return AfxToQString(u"파일 \"%1\"에 쓸 수 없습니다.").arg(AfxToQString(AfxFromQString(s.m_outputFile).ToDisplay()));
    return AfxToQString(u"프린터 \"%1\"을(를) 열 수 없습니다.").arg(s.m_printerName);
}

} // namespace

std::vector<AfxPrintBand> AfxCutIntoBands(std::vector<std::pair<int, int>> spans, int nTotal, int nPage)
{
    nTotal = std::max(nTotal, 1);
    nPage = std::max(nPage, 1);
    // The occupied stretches: overlapping items merged; touching ones may part.
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<int, int>> busy;
    for (const auto& s : spans) {
        if (s.second <= s.first)
            continue;
        if (!busy.empty() && s.first < busy.back().second)
            busy.back().second = std::max(busy.back().second, s.second);
        else
            busy.push_back(s);
    }

    std::vector<AfxPrintBand> bands;
    int nBegin = 0;
    while (nBegin < nTotal) {
        // Only blank space is left (the margin below the drawing): no page for it.
        if (!bands.empty() && (busy.empty() || busy.back().second <= nBegin))
            break;
        const int nLimit = nBegin + nPage;
        if (nLimit >= nTotal) {
            bands.push_back({nBegin, nTotal});
            break;
        }
        // Break in the last gap that begins on this page, keeping a little
        // space above what comes after it; if the page holds no gap at all (an
        // item longer than a page), cut at the page's end.
        int nBreak = nLimit;
        bool bGap = false;
        for (size_t i = 0; i < busy.size() && busy[i].second <= nLimit; ++i) {
            if (busy[i].second <= nBegin)
                continue;
            const int nNext = i + 1 < busy.size() ? busy[i + 1].first : nTotal;
            nBreak = std::min(nLimit, std::max(busy[i].second, nNext - kBreakMargin));
            bGap = true;
        }
        if (!bGap) {
            // Nothing ends on this page: the gap before an item that starts on it.
            for (const auto& b : busy) {
                if (b.first > nBegin && b.first <= nLimit) {
                    nBreak = b.first - kBreakMargin > nBegin ? b.first - kBreakMargin : b.first;
                    break;
                }
            }
        }
        bands.push_back({nBegin, nBreak});
        nBegin = nBreak;
    }
    return bands;
}

void CPrintPages::LayOut(QPaintDevice* pDevice, int cxPage, int cyPage)
{
    CPrintBandBackend measure(nullptr, pDevice);
    CDC dc(&measure);
    dc.m_bPrinting = TRUE;
    m_info.m_nCurPage = 1;
    m_pView->OnPrepareDC(&dc, &m_info);
    const CPoint ptOrg = dc.GetViewportOrg();
    try {
        m_pView->OnDraw(&dc);
    } catch (...) {
        dc.AbandonSelection();
        throw;
    }
    dc.AttachBackend(nullptr);

    // The whole drawing: the scrollable size, and whatever reaches beyond it.
    int cxTotal = 1;
    int cyTotal = 1;
    if (auto* pScroll = dynamic_cast<CScrollView*>(m_pView)) {
        cxTotal = std::max(cxTotal, static_cast<int>(pScroll->GetTotalSize().cx));
        cyTotal = std::max(cyTotal, static_cast<int>(pScroll->GetTotalSize().cy));
    }
    std::vector<std::pair<int, int>> spansX;
    std::vector<std::pair<int, int>> spansY;
    for (const QRect& rc : measure.Items()) {
        const QRect r = rc.translated(-ptOrg.x, -ptOrg.y);
        spansX.emplace_back(r.left(), r.right() + 1);
        spansY.emplace_back(r.top(), r.bottom() + 1);
        cxTotal = std::max(cxTotal, r.right() + 1);
        cyTotal = std::max(cyTotal, r.bottom() + 1);
    }
    const std::vector<AfxPrintBand> across = AfxCutIntoBands(std::move(spansX), cxTotal, cxPage);
    const std::vector<AfxPrintBand> down = AfxCutIntoBands(std::move(spansY), cyTotal, cyPage);
    m_pages.clear();
    for (const AfxPrintBand& y : down)
        for (const AfxPrintBand& x : across)
            m_pages.emplace_back(x.nBegin, y.nBegin, x.nEnd, y.nEnd);
    if (m_info.GetMaxPage() == 0xFFFF || m_info.GetMaxPage() > GetPageCount())
        m_info.SetMaxPage(GetPageCount());
}

void CPrintPages::DrawPage(QPainter& painter, UINT nPage)
{
    const CRect& rc = GetPageRect(nPage);
    CQtPainterBackend qtBackend(&painter, CDC::kScreenDpi);
    CPrintBandBackend band(&qtBackend, painter.device());
    CDC dc(&band);
    dc.m_bPrinting = TRUE;
    m_info.m_nCurPage = nPage;
    m_info.m_rectDraw = rc;
    m_pView->OnPrepareDC(&dc, &m_info);
    if (m_info.m_bContinuePrinting) {
        // The page shows its band of the drawing from its top-left corner.
        dc.OffsetViewportOrg(-rc.left, -rc.top);
        const QRect devBand(0, 0, rc.Width(), rc.Height());
        band.SetBand(devBand);
        painter.save();
        painter.setClipRect(devBand, Qt::IntersectClip);
        try {
            m_pView->OnPrint(&dc, &m_info);
        } catch (...) {
            // The context lets go of the painter (and of what the view had
            // selected) before the unwinding.
            dc.AbandonSelection();
            painter.restore();
            throw;
        }
        painter.restore();
    }
    dc.AttachBackend(nullptr);
}

BOOL AfxDrawPrintJob(CView* pView, CPrintInfo& info, QPagedPaintDevice& printer, int& nErrno)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return FALSE;
    bool bOk = true;
    bool bBegun = false;
    CDC dc;
    dc.m_bPrinting = TRUE;
    try {
        const QRect rcPage = printer.pageLayout().paintRectPixels(CDC::kScreenDpi);
        pView->OnBeginPrinting(&dc, &info);
        bBegun = true;
        CPrintPages pages(pView, info);
        pages.LayOut(&printer, rcPage.width(), rcPage.height());
        bool bFirst = true;
        for (UINT nPage = info.GetFromPage(); nPage <= info.GetToPage() && info.m_bContinuePrinting; ++nPage) {
            if (!bFirst && !printer.newPage()) {
                bOk = false;
                break;
            }
            bFirst = false;
            pages.DrawPage(painter, nPage);
        }
    } catch (const std::bad_alloc&) {
        nErrno = ENOMEM;
        bOk = false;
    }
    // The painter is ended here, never in its destructor while an exception
    // unwinds.
    try {
        if (bBegun)
            pView->OnEndPrinting(&dc, &info);
        if (!painter.end())
            bOk = false;
    } catch (const std::bad_alloc&) {
        nErrno = ENOMEM;
        bOk = false;
    }
    if (painter.isActive()) {
        try {
            painter.end();
        } catch (...) {
        }
    }
    return bOk ? TRUE : FALSE;
}

BOOL CView::DoPreparePrinting(CPrintInfo* pInfo)
{
    ASSERT(pInfo != nullptr);
    if (pInfo->m_bDirect || pInfo->m_bPreview) {
        pInfo->m_pPD->Settings() = AfxPrintSettingsFor(pInfo->m_strPrinter);
        return TRUE;
    }
    CPrintDialog* pDlg = pInfo->m_pPD;
    pDlg->m_nMinPage = pInfo->GetMinPage();
    pDlg->m_nMaxPage = pInfo->GetMaxPage();
    if (pDlg->DoModal() != IDOK)
        return FALSE;
    pInfo->SetPageRange(pDlg->GetFromPage(), pDlg->GetToPage());
    return TRUE;
}

void CView::OnFilePrint()
{
    CPrintInfo printInfo;
    printInfo.m_bDirect = AfxGetCurrentCommandId() == ID_FILE_PRINT_DIRECT ? TRUE : FALSE;
    AfxPrintView(this, printInfo);
}

BOOL AfxPrintViewDirect(CView* pView, LPCWSTR lpszPrinter)
{
    CPrintInfo printInfo;
    printInfo.m_bDirect = TRUE;
    if (lpszPrinter)
        printInfo.m_strPrinter = lpszPrinter;
    return AfxPrintView(pView, printInfo);
}

BOOL AfxPrintView(CView* pView, CPrintInfo& info)
{
    ASSERT(pView != nullptr);
    if (!pView->OnPreparePrinting(&info))
        return FALSE; // cancelled: nothing is drawn

    const CPrintSettings& s = info.m_pPD->Settings();
    auto fail = [](const QString& text) {
        AfxMessageBox(Message(text).GetString(), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    };
    if (s.m_outputFile.isEmpty() && s.m_printerName.isEmpty())
        return fail(AfxToQString(u"사용할 수 있는 프린터가 없습니다. 인쇄 설정에서 프린터나 PDF 파일을 고르십시오."));
    if (s.m_outputFile.isEmpty() && QPrinterInfo::printerInfo(s.m_printerName).isNull())
        return fail(Where(s));

    auto failWith = [&](int nErrno) {
        QString text = Where(s);
        if (nErrno)
            text += QLatin1Char('\n') + AfxToQString(AfxErrnoText(nErrno));
        return fail(text);
    };
    int nErrno = 0;
    if (s.m_outputFile.isEmpty()) {
        QPrinter printer(QPrinter::HighResolution);
        s.ApplyTo(printer);
        if (!AfxDrawPrintJob(pView, info, printer, nErrno))
            return failWith(nErrno);
        return TRUE;
    }
    // A PDF file is written whole or not at all (atomicfile.h), under a
    // unique temporary name beside it; a device or a pipe is written in place.
    CAtomicFile file;
    if ((nErrno = file.Open(AfxFromQString(s.m_outputFile).ToSystem(), CAtomicFile::writeSpecialInPlace)) != 0)
        return failWith(nErrno);
    BOOL bOk = FALSE;
    try {
        CAtomicFileDevice device(file);
        QPdfWriter writer(&device);
        writer.setPageLayout(s.m_layout);
        writer.setResolution(CDC::kScreenDpi);
        writer.setCreator(QStringLiteral("Korvalith"));
        bOk = AfxDrawPrintJob(pView, info, writer, nErrno);
        if (!device.Finish())
            bOk = FALSE;
    } catch (const std::bad_alloc&) {
        nErrno = ENOMEM;
        bOk = FALSE;
    }
    if (!bOk) {
        if (file.Error())
            nErrno = file.Error();
        file.Abort();
        return failWith(nErrno);
    }
    if ((nErrno = file.Commit()) != 0)
        return failWith(nErrno);
    return TRUE;
}
