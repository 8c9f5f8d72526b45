#include "print.h"
#include "preview.h"
#include "qtstring_p.h"

#include "atomicdevice_p.h"
#include "atomicfile.h"
#include "cmdtarget.h"
#include "dc.h"
#include "document.h"
#include "endedpainter_p.h"
#include "diag.h"
#include "texts.h"
#include "fontmap_p.h"
#include "msgbox.h"
#include "pageband_p.h"
#include "print_p.h"
#include "printdlg_p.h"
#include "printermodule_p.h"
#include "printinfo.h"
#include "qtpainterdc_p.h"
#include "scrollview.h"
#include "stdids.h"
#include "view.h"

#include <QBuffer>
#include <QDir>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cerrno>
#include <new>

namespace {

// The PDF file proposed for a document: its name with ".pdf", in its folder;
// for an untitled document its title in the current folder.
QString DefaultPdfFile(const CDocument* pDoc)
{
    const QString path = pDoc ? AfxToQString(pDoc->GetPathName()) : QString();
    if (!path.isEmpty()) {
        const QFileInfo fi(path);
        return fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".pdf");
    }
    QString title = pDoc ? AfxToQString(pDoc->GetTitle()) : QString();
    title.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (title.isEmpty())
        title = AfxToQString(AfxGetText(AfxText::PrintTitle));
    return QDir::currentPath() + QLatin1Char('/') + title + QStringLiteral(".pdf");
}

CString Message(const QString& text)
{
    return AfxFromQString(AfxToQString(AfxGetText(AfxText::PrintFailed)) + QLatin1Char('\n') + text);
}

QString Where(const CPrintSettings& s)
{
    if (!s.m_outputFile.isEmpty())
        return AfxToQString(AfxGetText(AfxText::PrintFileNotWritten)).arg(AfxToQString(AfxFromQString(s.m_outputFile).ToDisplay()));
    return AfxToQString(AfxGetText(AfxText::PrinterNotOpened)).arg(s.m_printerName);
}

// Memory ran out before the file was begun or while a message was made:
// nothing was written (the writer removed its temporary file), and the user
// is told once. FALSE.
BOOL TellOutOfMemory() noexcept
{
    try {
        AfxMessageBox(AfxNoMemoryText(AfxNoMemoryMessage::PrintFailed), MB_OK | MB_ICONEXCLAMATION);
    } catch (const std::bad_alloc&) {
    }
    return FALSE;
}

// The pages the view's drawing takes on the paper of s, for the print
// dialog's range. The job's own last page is left open (the paper may still
// change in the dialog), and so are a scroll view's sizes: a dialog that is
// cancelled leaves the view as it was.
UINT CountPages(CView* pView, CPrintInfo& info, const CPrintSettings& s)
{
    auto* pScroll = dynamic_cast<CScrollView*>(pView);
    int nMapMode = 0;
    SIZE sizeTotal{}, sizePage{}, sizeLine{};
    if (pScroll)
        pScroll->GetDeviceScrollSizes(nMapMode, sizeTotal, sizePage, sizeLine);
    const UINT nMaxPage = info.GetMaxPage();
    QBuffer nowhere;
    QPdfWriter measure(&nowhere);
    measure.setPageLayout(s.m_layout);
    measure.setResolution(CDC::kScreenDpi);
    const QRect rcPage = s.m_layout.paintRectPixels(CDC::kScreenDpi);
    CPrintPages pages(pView, info);
    pages.LayOut(&measure, rcPage.width(), rcPage.height());
    info.SetMaxPage(nMaxPage);
    if (pScroll && nMapMode > 0)
        pScroll->SetScrollSizes(nMapMode, sizeTotal, sizePage, sizeLine);
    return pages.GetPageCount();
}

} // namespace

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
    // The items' stretches in the drawing's units, from the page's origin.
    const auto Stretches = [](CPrintSpans& spans, int nOrg, int& nTotal) {
        std::vector<std::pair<int, int>> stretches = spans.Merged();
        for (std::pair<int, int>& s : stretches) {
            s.first -= nOrg;
            s.second -= nOrg;
        }
        if (!stretches.empty())
            nTotal = std::max(nTotal, stretches.back().second);
        return stretches;
    };
    std::vector<std::pair<int, int>> spansX = Stretches(measure.SpansX(), ptOrg.x, cxTotal);
    std::vector<std::pair<int, int>> spansY = Stretches(measure.SpansY(), ptOrg.y, cyTotal);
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
    // Ended here, never by its destructor (endedpainter_p.h): a new page and
    // the end write inside Qt, where memory can run out too.
    CEndedPainter painter;
    if (!painter->begin(&printer))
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
            pages.DrawPage(*painter, nPage);
        }
    } catch (const std::bad_alloc&) {
        nErrno = ENOMEM;
        bOk = false;
    }
    try {
        if (bBegun)
            pView->OnEndPrinting(&dc, &info);
    } catch (const std::bad_alloc&) {
        nErrno = ENOMEM;
        bOk = false;
    }
    if (!painter.End())
        bOk = false;
    if (painter.RanOutOfMemory())
        nErrno = ENOMEM;
    return bOk ? TRUE : FALSE;
}

namespace {

// CView::DoPreparePrinting.
BOOL PrepareViewPrinting(CView* pView, CPrintInfo* pInfo)
{
    ASSERT(pInfo != nullptr);
    if (pInfo->m_bDirect || pInfo->m_bPreview) {
        pInfo->m_pPD->Settings() = AfxPrintSettingsFor(pInfo->m_strPrinter);
        return TRUE;
    }
    CPrintDialog* pDlg = pInfo->m_pPD;
    pDlg->Settings().m_defaultFile = DefaultPdfFile(pView->GetDocument());
    pDlg->m_nMinPage = pInfo->GetMinPage();
    // The dialog offers the pages there are, unless the view said how many.
    pDlg->m_nMaxPage = pInfo->GetMaxPage() != 0xFFFF
                           ? pInfo->GetMaxPage()
                           : std::max(pInfo->GetMinPage(), CountPages(pView, *pInfo, pDlg->Settings()));
    if (pDlg->DoModal() != IDOK)
        return FALSE;
    pInfo->SetPageRange(pDlg->GetFromPage(), pDlg->GetToPage());
    return TRUE;
}

// CView::OnFilePrint.
void PrintViewCommand(CView* pView)
{
    CPrintInfo printInfo;
    printInfo.m_bDirect = AfxGetCurrentCommandId() == ID_FILE_PRINT_DIRECT ? TRUE : FALSE;
    AfxPrintView(pView, printInfo);
}

// The views' standard print members lead here from the start: every program
// that can print links this file.
const AFX_VIEW_PRINTING g_viewPrinting{PrepareViewPrinting, PrintViewCommand, AfxShowPrintPreview};
const bool g_bViewPrintingSet = (AfxSetViewPrinting(&g_viewPrinting), true);

} // namespace

BOOL AfxPrintViewDirect(CView* pView, LPCWSTR lpszPrinter)
{
    try {
        CPrintInfo printInfo;
        printInfo.m_bDirect = TRUE;
        if (lpszPrinter)
            printInfo.m_strPrinter = lpszPrinter;
        return AfxPrintView(pView, printInfo);
    } catch (const std::bad_alloc&) {
        return TellOutOfMemory();
    }
}

namespace {

BOOL PrintView(CView* pView, CPrintInfo& info)
{
    if (!pView->OnPreparePrinting(&info))
        return FALSE; // cancelled: nothing is drawn

    CPrintSettings& s = info.m_pPD->Settings();
    auto fail = [](const QString& text) {
        AfxMessageBox(Message(text).GetString(), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    };
    // A printer is reached through the printing module; a PDF file is not.
    const AfxPrinterModule* pModule = nullptr;
    if (s.m_outputFile.isEmpty() && (s.m_bSystemDefault || !s.m_printerName.isEmpty())) {
        QString error;
        if (!(pModule = AfxLoadPrinterModule(&error)))
            return fail(error);
        s.AskSystemDefault(pModule);
    }
    if (s.m_outputFile.isEmpty() && s.m_printerName.isEmpty())
        return fail(AfxToQString(AfxGetText(AfxText::NoPrinter)));
    if (s.m_outputFile.isEmpty() && !pModule->pfnPrinterExists(s.m_printerName))
        return fail(Where(s) + QLatin1Char('\n') + AfxToQString(AfxGetText(AfxText::NoSuchPrinter)));

    auto failWith = [&](int nErrno) {
        QString text = Where(s);
        if (nErrno)
            text += QLatin1Char('\n') + AfxToQString(AfxErrnoText(nErrno));
        return fail(text);
    };
    // The print job's name in the printer's queue, and the title of the PDF.
    const CDocument* pDoc = pView->GetDocument();
    const QString docName = pDoc ? AfxToQString(pDoc->GetTitle()) : QString();
    int nErrno = 0;
    if (s.m_outputFile.isEmpty()) {
        // Drawn at 96 dots per inch, one unit of the drawing per dot,
        // whatever the printer's own resolution.
        const auto draw = [&](QPagedPaintDevice& printer) {
            return AfxDrawPrintJob(pView, info, printer, nErrno) != FALSE;
        };
        if (!pModule->pfnPrintOn(s.m_printerName, s.m_layout, CDC::kScreenDpi, QCoreApplication::applicationName(),
                                 docName, draw))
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
        writer.setCreator(QCoreApplication::applicationName());
        writer.setTitle(docName);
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

} // namespace

BOOL AfxPrintView(CView* pView, CPrintInfo& info)
{
    ASSERT(pView != nullptr);
    try {
        return PrintView(pView, info);
    } catch (const std::bad_alloc&) {
        return TellOutOfMemory();
    }
}
