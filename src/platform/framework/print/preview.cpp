#include "preview.h"

#include "controlbar.h"
#include "dc.h"
#include "diag.h"
#include "qtstring_p.h"
#include "frame.h"
#include "preview_p.h"
#include "printdlg_p.h"
#include "stdids.h"
#include "view.h"
#include "winapp.h"
#include "wnd_p.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kGap = 12; // grey space around and between the pages


// The part of string nID before its line feed, or after it.
QString StringPart(UINT nID, int nPart)
{
    CString strFull, strPart;
    if (AfxLoadString(strFull, nID))
        AfxExtractSubString(strPart, strFull, nPart);
    return AfxToQString(strPart);
}

} // namespace

// The grey area with the pages drawn on it, as the paper would show them.
class CPreviewCanvas : public QWidget {
public:
    explicit CPreviewCanvas(CPreviewWidget* pPreview) : QWidget(nullptr), m_pPreview(pPreview)
    {
        setAutoFillBackground(false);
    }

    double Scale(const QSize& area) const
    {
        const CPreviewWidget& p = *m_pPreview;
        if (p.m_nZoom > 0)
            return p.m_nZoom;
        const int n = static_cast<int>(p.NumPages());
        const double sx = (area.width() - (n + 1) * kGap) / double(n * p.m_rcPaper.width());
        const double sy = (area.height() - 2 * kGap) / double(p.m_rcPaper.height());
        return std::max(0.05, std::min(sx, sy));
    }
    QSize Needed(double s) const
    {
        const CPreviewWidget& p = *m_pPreview;
        const int n = static_cast<int>(p.NumPages());
        return QSize(n * qRound(p.m_rcPaper.width() * s) + (n + 1) * kGap, qRound(p.m_rcPaper.height() * s) + 2 * kGap);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        CPreviewWidget& p = *m_pPreview;
        QPainter painter(this);
        painter.fillRect(rect(), QColor(128, 128, 128));
        const double s = Scale(size());
        const QSize need = Needed(s);
        const int x0 = std::max(0, (width() - need.width()) / 2);
        const int y0 = std::max(0, (height() - need.height()) / 2);
        const int cxPaper = qRound(p.m_rcPaper.width() * s);
        const int cyPaper = qRound(p.m_rcPaper.height() * s);
        for (UINT i = 0; i < p.NumPages(); ++i) {
            const UINT nPage = p.m_nCurPage + i;
            if (nPage > p.PageCount())
                break;
            const QRect paper(x0 + kGap + static_cast<int>(i) * (cxPaper + kGap), y0 + kGap, cxPaper, cyPaper);
            painter.fillRect(paper.translated(3, 3), QColor(64, 64, 64));
            painter.fillRect(paper, Qt::white);
            painter.setPen(Qt::black);
            painter.drawRect(paper.adjusted(0, 0, -1, -1));
            painter.save();
            painter.setClipRect(paper);
            painter.translate(paper.left() + p.m_rcPrintable.left() * s, paper.top() + p.m_rcPrintable.top() * s);
            painter.scale(s, s);
            p.m_pages.DrawPage(painter, nPage);
            painter.restore();
        }
    }

private:
    CPreviewWidget* m_pPreview;
};

CPreviewWidget::CPreviewWidget(CFrameWnd* pFrame, CView* pView, std::unique_ptr<CPrintInfo> pInfo)
    : m_pFrame(pFrame), m_pView(pView), m_pInfo(std::move(pInfo)), m_pages(m_pView, *m_pInfo)
{
    setObjectName(QStringLiteral("printPreview"));
    const QPageLayout layout = m_pInfo->m_pPD->Settings().m_layout;
    m_rcPaper = layout.fullRectPixels(CDC::kScreenDpi);
    m_rcPrintable = layout.paintRectPixels(CDC::kScreenDpi);

    auto* pBar = new QToolBar(this);
    pBar->setObjectName(QStringLiteral("previewBar"));
    pBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto button = [&](const char16_t* pszText, const char* pszName, void (CPreviewWidget::*pfn)()) {
        auto* b = new QToolButton(pBar);
        b->setText(AfxToQString(pszText));
        b->setObjectName(QString::fromLatin1(pszName));
        connect(b, &QToolButton::clicked, this, [this, pfn] { (this->*pfn)(); });
        pBar->addWidget(b);
        return b;
    };
    button(u"인쇄(&P)...", "print", &CPreviewWidget::Print);
    m_pNext = button(u"다음 페이지(&N)", "next", &CPreviewWidget::NextPage);
    m_pPrev = button(u"이전 페이지(&V)", "prev", &CPreviewWidget::PrevPage);
    m_pNumPages = button(u"두 페이지(&T)", "numPages", &CPreviewWidget::ToggleNumPages);
    m_pZoomIn = button(u"확대(&I)", "zoomIn", &CPreviewWidget::ZoomIn);
    m_pZoomOut = button(u"축소(&O)", "zoomOut", &CPreviewWidget::ZoomOut);
    m_pClose = button(u"닫기(&C)", "close", &CPreviewWidget::Close);
    m_pClose->setToolTip(StringPart(AFX_IDS_PREVIEW_CLOSE, 1));
    m_pClose->setAttribute(Qt::WA_Hover);
    m_pClose->installEventFilter(this);
    pBar->addSeparator();
    m_pPageLabel = new QLabel(pBar);
    m_pPageLabel->setObjectName(QStringLiteral("pageText"));
    pBar->addWidget(m_pPageLabel);

    m_pScroll = new QScrollArea(this);
    m_pScroll->setWidgetResizable(true);
    m_pScroll->setBackgroundRole(QPalette::Dark);
    m_pCanvas = new CPreviewCanvas(this);
    m_pScroll->setWidget(m_pCanvas);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    pLayout->addWidget(pBar);
    pLayout->addWidget(m_pScroll);
    auto* pEscape = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(pEscape, &QShortcut::activated, this, [this] { Close(); });

    // In place of the view, which keeps its scroll position for later.
    m_pMain = qobject_cast<QMainWindow*>(AfxWidgetOf(m_pFrame));
    ASSERT(m_pMain != nullptr);
    m_pViewWidget = AfxWidgetOf(m_pView);
    if (auto* pArea = qobject_cast<QAbstractScrollArea*>(m_pViewWidget))
        m_ptScroll = QPoint(pArea->horizontalScrollBar()->value(), pArea->verticalScrollBar()->value());
    if (m_pMain->centralWidget() == m_pViewWidget)
        m_pMain->takeCentralWidget();
    if (m_pViewWidget) {
        m_pViewWidget->hide();
        m_pViewWidget->setParent(this);
    }
    m_pToolBar = m_pFrame->GetControlBar(AFX_IDW_TOOLBAR);
    if (m_pToolBar) {
        m_bToolBarShown = m_pToolBar->IsVisible() != FALSE;
        m_pFrame->ShowControlBar(m_pToolBar, FALSE, FALSE);
    }
    m_pMain->setCentralWidget(this);

    CDC dc;
    dc.m_bPrinting = TRUE;
    m_pView->OnBeginPrinting(&dc, m_pInfo.get());
    m_pages.LayOut(m_pCanvas, m_rcPrintable.width(), m_rcPrintable.height());
    m_nCurPage = std::clamp(m_pInfo->GetFromPage(), 1u, std::max(1u, PageCount()));
    Update();
    m_pCanvas->setFocus();
}

CPreviewWidget::~CPreviewWidget() = default;

CPreviewWidget* CPreviewWidget::Of(const CFrameWnd* pFrame)
{
    auto* pMain = qobject_cast<QMainWindow*>(AfxWidgetOf(pFrame));
    auto* p = pMain ? dynamic_cast<CPreviewWidget*>(pMain->centralWidget()) : nullptr;
    return p && !p->m_bClosed ? p : nullptr;
}

QString CPreviewWidget::PageText() const
{
    // The description holds the form for one page, then the form for two.
    CString strOne, strTwo;
    AfxExtractSubString(strOne, m_pInfo->m_strPageDesc, 0);
    const UINT nLast = std::min(PageCount(), m_nCurPage + NumPages() - 1);
    if (nLast > m_nCurPage && AfxExtractSubString(strTwo, m_pInfo->m_strPageDesc, 1))
        return AfxToQString(strTwo).replace(QLatin1String("%u-%u"), QStringLiteral("%1-%2").arg(m_nCurPage).arg(nLast));
    return AfxToQString(strOne).replace(QLatin1String("%u"), QString::number(m_nCurPage));
}

void CPreviewWidget::Update()
{
    const UINT nCount = std::max(1u, PageCount());
    m_nCurPage = std::clamp(m_nCurPage, 1u, nCount);
    m_pPrev->setEnabled(m_nCurPage > 1);
    m_pNext->setEnabled(m_nCurPage + NumPages() - 1 < PageCount());
    m_pNumPages->setText(NumPages() == 1 ? AfxToQString(u"두 페이지(&T)") : AfxToQString(u"한 페이지(&O)"));
    m_pNumPages->setEnabled(PageCount() > 1 || NumPages() == 2);
    m_pZoomIn->setEnabled(m_nZoom < 2);
    m_pZoomOut->setEnabled(m_nZoom > 0);
    m_pPageLabel->setText(PageText());
    m_pFrame->SetMessageText(AfxFromQString(PageText()).GetString());

    auto* pCanvas = static_cast<CPreviewCanvas*>(m_pCanvas);
    if (m_nZoom == 0) {
        m_pScroll->setWidgetResizable(true);
        m_pCanvas->setMinimumSize(0, 0);
    } else {
        m_pScroll->setWidgetResizable(false);
        const QSize need = pCanvas->Needed(m_nZoom);
        m_pCanvas->setMinimumSize(need);
        m_pCanvas->resize(need.expandedTo(m_pScroll->viewport()->size()));
    }
    m_pCanvas->update();
}

void CPreviewWidget::NextPage()
{
    if (m_nCurPage + NumPages() - 1 < PageCount())
        ++m_nCurPage;
    Update();
}

void CPreviewWidget::PrevPage()
{
    if (m_nCurPage > 1)
        --m_nCurPage;
    Update();
}

void CPreviewWidget::ToggleNumPages()
{
    m_pInfo->m_nNumPreviewPages = NumPages() == 1 ? 2 : 1;
    if (NumPages() == 2 && m_nCurPage == PageCount() && m_nCurPage > 1)
        --m_nCurPage;
    Update();
}

void CPreviewWidget::ZoomIn()
{
    m_nZoom = std::min(2, m_nZoom + 1);
    Update();
}

void CPreviewWidget::ZoomOut()
{
    m_nZoom = std::max(0, m_nZoom - 1);
    Update();
}

void CPreviewWidget::Print()
{
    CFrameWnd* pFrame = m_pFrame;
    Close();
    pFrame->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0);
}

void CPreviewWidget::Close()
{
    if (m_bClosed)
        return;
    m_bClosed = true;
    CDC dc;
    dc.m_bPrinting = TRUE;
    m_pView->OnEndPrinting(&dc, m_pInfo.get());

    // The view and the bars as they were.
    m_pMain->takeCentralWidget();
    hide();
    if (m_pViewWidget) {
        m_pMain->setCentralWidget(m_pViewWidget);
        m_pViewWidget->show();
        if (auto* pArea = qobject_cast<QAbstractScrollArea*>(m_pViewWidget)) {
            pArea->horizontalScrollBar()->setValue(m_ptScroll.x());
            pArea->verticalScrollBar()->setValue(m_ptScroll.y());
        }
        m_pViewWidget->setFocus();
    }
    if (m_pToolBar)
        m_pFrame->ShowControlBar(m_pToolBar, m_bToolBarShown ? TRUE : FALSE, FALSE);
    m_pFrame->SetMessageText(static_cast<UINT>(AFX_IDS_IDLEMESSAGE));
    setParent(nullptr);
    deleteLater();
}

bool CPreviewWidget::eventFilter(QObject* pObj, QEvent* e)
{
    if (pObj == m_pClose && !m_bClosed) {
        if (e->type() == QEvent::Enter || e->type() == QEvent::HoverEnter)
            m_pFrame->SetMessageText(static_cast<UINT>(AFX_IDS_PREVIEW_CLOSE));
        else if (e->type() == QEvent::Leave || e->type() == QEvent::HoverLeave)
            m_pFrame->SetMessageText(AfxFromQString(PageText()).GetString());
    }
    return QWidget::eventFilter(pObj, e);
}

void CPreviewWidget::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        Close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void CView::OnFilePrintPreview()
{
    CFrameWnd* pFrame = GetParentFrame();
    if (!pFrame || !AfxWidgetOf(pFrame) || CPreviewWidget::Of(pFrame))
        return;
    auto pInfo = std::make_unique<CPrintInfo>();
    pInfo->m_bPreview = TRUE;
    if (!OnPreparePrinting(pInfo.get()))
        return; // nothing is drawn
    new CPreviewWidget(pFrame, this, std::move(pInfo));
}

BOOL AfxIsPrintPreviewOpen(const CFrameWnd* pFrame)
{
    return CPreviewWidget::Of(pFrame) ? TRUE : FALSE;
}

BOOL AfxClosePrintPreview(CFrameWnd* pFrame)
{
    CPreviewWidget* p = CPreviewWidget::Of(pFrame);
    if (!p)
        return FALSE;
    p->Close();
    return TRUE;
}
