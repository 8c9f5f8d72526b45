#include "print.h"
#include "qtstring_p.h"

#include "cmdtarget.h"
#include "dc.h"
#include "document.h"
#include "diag.h"
#include "fontmap_p.h"
#include "msgbox.h"
#include "pageband_p.h"
#include "print_p.h"
#include "printdlg_p.h"
#include "printinfo.h"
#include "qtpainterdc_p.h"
#include "scrollview.h"
#include "stdids.h"
#include "view.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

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
        title = QStringLiteral("인쇄");
    return QDir::currentPath() + QLatin1Char('/') + title + QStringLiteral(".pdf");
}

CString Message(const QString& text)
{
    return AfxFromQString(AfxToQString(u"인쇄하지 못했습니다.\n") + text);
}

QString Where(const CPrintSettings& s)
{
    if (!s.m_outputFile.isEmpty())
        return AfxToQString(u"파일 \"%1\"에 쓸 수 없습니다.").arg(s.m_outputFile);
    return AfxToQString(u"프린터 \"%1\"을(를) 열 수 없습니다.").arg(s.m_printerName);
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
    m_pView->OnDraw(&dc);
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
        m_pView->OnPrint(&dc, &m_info);
        painter.restore();
    }
    dc.AttachBackend(nullptr);
}

BOOL AfxDrawPrintJob(CView* pView, CPrintInfo& info, QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return FALSE;
    const QRect rcPage = printer.pageLayout().paintRectPixels(CDC::kScreenDpi);

    CDC dc;
    dc.m_bPrinting = TRUE;
    pView->OnBeginPrinting(&dc, &info);
    CPrintPages pages(pView, info);
    pages.LayOut(&printer, rcPage.width(), rcPage.height());
    bool bOk = true;
    bool bFirst = true;
    for (UINT nPage = info.GetFromPage(); nPage <= info.GetToPage() && info.m_bContinuePrinting; ++nPage) {
        if (!bFirst && !printer.newPage()) {
            bOk = false;
            break;
        }
        bFirst = false;
        pages.DrawPage(painter, nPage);
    }
    pView->OnEndPrinting(&dc, &info);
    if (!painter.end())
        bOk = false;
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
    pDlg->Settings().m_defaultFile = DefaultPdfFile(GetDocument());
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

    QPrinter printer(QPrinter::HighResolution);
    s.ApplyTo(printer);
    // A PDF file is written under a temporary name beside it and renamed over
    // it at the end, so that a failure leaves no half-written file.
    std::filesystem::path target;
    std::filesystem::path partial;
    if (!s.m_outputFile.isEmpty()) {
        const QFileInfo fi(s.m_outputFile);
        if (fi.isDir() || (fi.exists() && !fi.isWritable()))
            return fail(Where(s));
        target = std::filesystem::path(s.m_outputFile.toStdU16String());
        partial = target;
        partial += u".part";
        printer.setOutputFileName(QString::fromStdU16String(partial.u16string()));
    }
    BOOL bOk = AfxDrawPrintJob(pView, info, printer);
    std::error_code ec;
    if (bOk && !partial.empty()) {
        std::filesystem::rename(partial, target, ec);
        if (ec)
            bOk = FALSE;
    }
    if (!bOk) {
        if (!partial.empty())
            std::filesystem::remove(partial, ec);
        return fail(Where(s));
    }
    return TRUE;
}
