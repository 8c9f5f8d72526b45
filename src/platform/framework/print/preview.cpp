/*
 * Shows a view's printed pages inside its main frame and puts the view back afterwards.
 * AfxShowPrintPreview prepares the job and creates the widget, whose constructor begins printing,
 * lays out the pages and only then takes the view's place. Input on the bar and canvas changes the
 * current page, the page count shown or the zoom, and Update brings buttons, texts and canvas in
 * line with them. Close undoes the takeover in order: hooks, end of printing, view and bars, then
 * deferred deletion.
 */
#include "preview.h"

#include "controlbar.h"
#include "dc.h"
#include "diag.h"
#include "qtstring_p.h"
#include "frame.h"
#include "msgbox.h"
#include "preview_p.h"
#include "printdlg_p.h"
#include "resources.h"
#include "stdids.h"
#include "texts.h"
#include "view.h"
#include "wnd_p.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <new>

namespace {

constexpr int kGap = 12; // grey space around and between the pages


// The part of string nID before its line feed, or after it.
QString StringPart(UINT nID, int nPart)
{
    // A string that fails to load leaves strPart empty, so the caller gets an empty text and no
    // error.
    std::u16string strFull;
    CString strPart;
    if (AfxLoadString(nID, &strFull))
        AfxExtractSubString(strPart, CString(strFull), nPart);
    return AfxToQString(strPart);
}

} // namespace

// The grey area with the pages drawn on it, as the paper would show them.
class CPreviewCanvas : public QWidget {
public:
    explicit CPreviewCanvas(CPreviewWidget* pPreview) : QWidget(nullptr), m_pPreview(pPreview)
    {
        setAutoFillBackground(false);
        setFocusPolicy(Qt::StrongFocus);
    }

    // Gives the factor from paper pixels to canvas pixels. Zoom 1 and 2 are the factor itself;
    // zoom 0 fits all shown pages into the area, taking the tighter of width and height. Two pages
    // 500 wide in an area 1036 wide give (1036 - 36) / 1000 = 1.0 across.
    double Scale(const QSize& area) const
    {
        const CPreviewWidget& p = *m_pPreview;
        if (p.m_nZoom > 0)
            return p.m_nZoom;
        const int n = static_cast<int>(p.NumPages());
        const double sx = (area.width() - (n + 1) * kGap) / double(n * p.m_rcPaper.width());
        const double sy = (area.height() - 2 * kGap) / double(p.m_rcPaper.height());
        // The floor keeps the factor positive when the window is smaller than the gaps alone,
        // where sx or sy would be zero or negative.
        return std::max(0.05, std::min(sx, sy));
    }
    // Each page is rounded by itself, as PaintPages does, so that the size matches what is
    // painted. Two pages of 794 x 1123 at factor 1 need 2 * 794 + 3 * 12 = 1624 by 1123 + 24 =
    // 1147.
    QSize Needed(double s) const
    {
        const CPreviewWidget& p = *m_pPreview;
        const int n = static_cast<int>(p.NumPages());
        return QSize(n * qRound(p.m_rcPaper.width() * s) + (n + 1) * kGap, qRound(p.m_rcPaper.height() * s) + 2 * kGap);
    }
    // Where the pages (with the grey space around them) lie on the canvas.
    QRect PagesArea() const
    {
        const QSize need = Needed(Scale(size()));
        // Centred while the canvas has room to spare. When it has not, the offset stays at 0,
        // since a negative one would put the left or top edge where no scrolling reaches it.
        return QRect(QPoint(std::max(0, (width() - need.width()) / 2), std::max(0, (height() - need.height()) / 2)),
                     need);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        CPreviewWidget& p = *m_pPreview;
        // Keys with Ctrl, Alt or Meta are passed on, so that they don't move the pages; Shift and
        // the keypad flag make no difference.
        if (e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
            QWidget::keyPressEvent(e);
            return;
        }
        switch (e->key()) {
        case Qt::Key_PageDown: p.StepDown(1, true); break;
        case Qt::Key_PageUp: p.StepDown(-1, true); break;
        case Qt::Key_Down: p.StepDown(1, false); break;
        case Qt::Key_Up: p.StepDown(-1, false); break;
        case Qt::Key_Right: p.StepAcross(1); break;
        case Qt::Key_Left: p.StepAcross(-1); break;
        case Qt::Key_Home: p.GoToPage(1); break;
        case Qt::Key_End: p.GoToPage(p.PageCount()); break;
        default: QWidget::keyPressEvent(e); return;
        }
        e->accept();
    }
    void wheelEvent(QWheelEvent* e) override
    {
        CPreviewWidget& p = *m_pPreview;
        // One step a notch (120); finer wheels add up to one.
        p.m_nWheel += e->angleDelta().y();
        while (std::abs(p.m_nWheel) >= QWheelEvent::DefaultDeltasPerStep) {
            // Turning the wheel away from the user gives a positive delta and goes back. Each step
            // takes 120 off the sum towards zero: 250 makes two steps and leaves 10 for the next
            // event.
            const int nDir = p.m_nWheel > 0 ? -1 : 1;
            p.m_nWheel += nDir * QWheelEvent::DefaultDeltasPerStep;
            p.StepDown(nDir, false);
        }
        e->accept();
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton) {
            QWidget::mousePressEvent(e);
            return;
        }
        setFocus();
        m_pPreview->ZoomAt(e->position().toPoint());
        e->accept();
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Running out of memory is dealt with here because an exception must not pass through Qt's
        // event handling.
        try {
            PaintPages(painter);
        } catch (const std::bad_alloc&) {
            // What was painted stays; the user is told once, as a view that
            // runs out of memory while it paints tells.
            try {
                AfxMessageBox(AfxNoMemoryText(), MB_OK | MB_ICONSTOP);
            } catch (const std::bad_alloc&) {
            }
        }
    }

    // The grey area and the pages on it. The painter's state is as it was
    // when this returns or throws.
    void PaintPages(QPainter& painter)
    {
        CPreviewWidget& p = *m_pPreview;
        painter.fillRect(rect(), QColor(128, 128, 128));
        const double s = Scale(size());
        const QRect area = PagesArea();
        const int x0 = area.left();
        const int y0 = area.top();
        const int cxPaper = qRound(p.m_rcPaper.width() * s);
        const int cyPaper = qRound(p.m_rcPaper.height() * s);
        for (UINT i = 0; i < p.NumPages(); ++i) {
            const UINT nPage = p.m_nCurPage + i;
            // With two pages chosen there may be only one left to show, as for a document of a
            // single page; the second place then stays grey.
            if (nPage > p.PageCount())
                break;
            const QRect paper(x0 + kGap + static_cast<int>(i) * (cxPaper + kGap), y0 + kGap, cxPaper, cyPaper);
            // The shadow lies three pixels down and to the right and is painted first, so that the
            // paper covers all but its edge.
            painter.fillRect(paper.translated(3, 3), QColor(64, 64, 64));
            painter.fillRect(paper, Qt::white);
            painter.setPen(Qt::black);
            // An outline drawn with a pen reaches one pixel past the rectangle's width and height,
            // so it is made one smaller to stay on the paper.
            painter.drawRect(paper.adjusted(0, 0, -1, -1));
            painter.save();
            try {
                painter.setClipRect(paper);
                // The origin moves to the corner of the printable area before the scaling, because
                // the offset is already multiplied by s. DrawPage can then work in unscaled units
                // from that corner, and the clip keeps it on its own sheet.
                painter.translate(paper.left() + p.m_rcPrintable.left() * s, paper.top() + p.m_rcPrintable.top() * s);
                painter.scale(s, s);
                p.m_pages.DrawPage(painter, nPage);
            } catch (...) {
                painter.restore();
                throw;
            }
            painter.restore();
        }
    }

private:
    CPreviewWidget* m_pPreview;
};

// m_pages is built from *m_pInfo, so m_pInfo has to be declared before it in the class. The job's
// m_pPD must be set by now, as the paper is read from its settings.
CPreviewWidget::CPreviewWidget(CFrameWnd* pFrame, CView* pView, std::unique_ptr<CPrintInfo> pInfo)
    : m_pFrame(pFrame), m_pView(pView), m_pInfo(std::move(pInfo)), m_pages(m_pView, *m_pInfo)
{
    setObjectName(QStringLiteral("printPreview"));
    const QPageLayout layout = m_pInfo->m_pPD->Settings().m_layout;
    // Both rectangles are in pixels at kScreenDpi, so zoom 1 shows one paper pixel on one canvas
    // pixel.
    m_rcPaper = layout.fullRectPixels(CDC::kScreenDpi);
    m_rcPrintable = layout.paintRectPixels(CDC::kScreenDpi);

    auto* pBar = new QToolBar(this);
    pBar->setObjectName(QStringLiteral("previewBar"));
    pBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Makes a text button that calls the given member function when clicked. The object names
    // identify the buttons independently of their translated text.
    auto button = [&](const char16_t* pszText, const char* pszName, void (CPreviewWidget::*pfn)()) {
        auto* b = new QToolButton(pBar);
        b->setText(AfxToQString(pszText));
        b->setObjectName(QString::fromLatin1(pszName));
        connect(b, &QToolButton::clicked, this, [this, pfn] { (this->*pfn)(); });
        pBar->addWidget(b);
        return b;
    };
    button(AfxGetText(AfxText::PreviewPrint), "print", &CPreviewWidget::Print);
    m_pNext = button(AfxGetText(AfxText::PreviewNextPage), "next", &CPreviewWidget::NextPage);
    m_pPrev = button(AfxGetText(AfxText::PreviewPrevPage), "prev", &CPreviewWidget::PrevPage);
    m_pNumPages = button(AfxGetText(AfxText::PreviewTwoPages), "numPages", &CPreviewWidget::ToggleNumPages);
    m_pZoomIn = button(AfxGetText(AfxText::PreviewZoomIn), "zoomIn", &CPreviewWidget::ZoomIn);
    m_pZoomOut = button(AfxGetText(AfxText::PreviewZoomOut), "zoomOut", &CPreviewWidget::ZoomOut);
    m_pClose = button(AfxGetText(AfxText::PreviewClose), "close", &CPreviewWidget::Close);
    m_pClose->setToolTip(StringPart(AFX_IDS_PREVIEW_CLOSE, 1));
    m_pClose->setAttribute(Qt::WA_Hover);
    // The close button's hover events go through eventFilter, which shows its description in the
    // frame's message line.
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
    // The shortcut works while the focus is on the preview or on a child of it, such as the canvas
    // or a bar button.
    auto* pEscape = new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(pEscape, &QShortcut::activated, this, [this] { Close(); });

    // The pages are laid out before the preview takes the view's place, so
    // that running out of memory here leaves the window as it was.
    CDC dc;
    dc.m_bPrinting = TRUE;
    m_pView->OnBeginPrinting(&dc, m_pInfo.get());
    try {
        // Kept as it stands after OnBeginPrinting and before the first layout; Relayout starts
        // again from this value.
        m_nMaxPage = m_pInfo->GetMaxPage();
        m_pages.LayOut(m_pCanvas, m_rcPrintable.width(), m_rcPrintable.height());
        // Starts at the page the job asks for, held within the pages that exist. The inner max
        // keeps the upper bound at 1 for an empty layout, since clamp needs a range that is not
        // reversed.
        m_nCurPage = std::clamp(m_pInfo->GetFromPage(), 1u, std::max(1u, PageCount()));
        Update();
        TakeOver();
    } catch (...) {
        // OnBeginPrinting has run, so its counterpart must run too before the error goes on.
        // Update may already have put the page text in the message line, hence the idle message.
        m_pView->OnEndPrinting(&dc, m_pInfo.get());
        try {
            m_pFrame->SetMessageText(static_cast<UINT>(AFX_IDS_IDLEMESSAGE));
        } catch (const std::bad_alloc&) {
        }
        throw;
    }
    m_pCanvas->setFocus();
}

// Puts the preview in the main window's centre and hides the tool bar, noting first what GiveBack
// needs: the view's scroll position and whether the tool bar was shown.
void CPreviewWidget::TakeOver()
{
    // In place of the view, which keeps its scroll position for later.
    m_pMain = qobject_cast<QMainWindow*>(AfxWidgetOf(m_pFrame));
    ASSERT(m_pMain != nullptr);
    m_pViewWidget = AfxWidgetOf(m_pView);
    if (auto* pArea = qobject_cast<QAbstractScrollArea*>(m_pViewWidget))
        m_ptScroll = QPoint(pArea->horizontalScrollBar()->value(), pArea->verticalScrollBar()->value());
    m_pToolBar = m_pFrame->GetControlBar(AFX_IDW_TOOLBAR);
    if (m_pToolBar)
        m_bToolBarShown = m_pToolBar->IsVisible() != FALSE;
    // The view's widget is taken out first because setCentralWidget deletes the central widget it
    // replaces.
    if (m_pMain->centralWidget() == m_pViewWidget)
        m_pMain->takeCentralWidget();
    if (m_pViewWidget) {
        m_pViewWidget->hide();
        // While the preview is open the view's widget is its child, so it must be handed back
        // before the preview is destroyed, or it would be deleted along with it.
        m_pViewWidget->setParent(this);
    }
    m_pMain->setCentralWidget(this);
    try {
        if (m_pToolBar)
            m_pFrame->ShowControlBar(m_pToolBar, FALSE, FALSE);
    } catch (...) {
        // The constructor is about to fail and this object to be destroyed, so the view's widget
        // has to leave it now. The hooks are not set yet and need no clearing.
        GiveBack();
        throw;
    }

    // Closing the frame closes the preview first, so that the view is back in
    // its place when the frame goes.
    m_pFrame->m_lpfnCloseProc = [](CFrameWnd* pClosing) { AfxClosePrintPreview(pClosing); };
    // A change of the document lays the pages out again.
    m_pView->m_lpfnPreviewUpdate = [](CView* pChanged) {
        CFrameWnd* pOwner = pChanged->GetParentFrame();
        // The frame may be previewing another view, or none any more; only a preview of the
        // changed view is laid out again.
        if (CPreviewWidget* p = pOwner ? CPreviewWidget::Of(pOwner) : nullptr; p && p->View() == pChanged)
            p->Relayout();
    };
}

// Undoes TakeOver, both when that fails halfway and when the preview closes. It uses the values
// noted there, so it must not run before them.
void CPreviewWidget::GiveBack()
{
    // The view and the bars as they were.
    if (m_pMain->centralWidget() == this)
        m_pMain->takeCentralWidget();
    hide();
    if (m_pViewWidget) {
        m_pMain->setCentralWidget(m_pViewWidget);
        m_pViewWidget->show();
        if (auto* pArea = qobject_cast<QAbstractScrollArea*>(m_pViewWidget)) {
            // The scroll position comes after the widget is back and shown, because a scroll bar
            // limits the value to its current range.
            pArea->horizontalScrollBar()->setValue(m_ptScroll.x());
            pArea->verticalScrollBar()->setValue(m_ptScroll.y());
        }
        m_pViewWidget->setFocus();
    }
    if (m_pToolBar)
        m_pFrame->ShowControlBar(m_pToolBar, m_bToolBarShown ? TRUE : FALSE, FALSE);
}

CPreviewWidget::~CPreviewWidget() = default;

// Finds the preview through the frame's central widget, so no separate pointer has to be kept up
// to date. A preview that has begun to close no longer counts, even while it is still in place.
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
    // The last page shown, never past the end. At page 3 with two pages shown, a document of 4
    // gives "3-4", while one of 3 gives nLast = 3 and so the form for one page. That form also
    // serves when the description has no second part.
    const UINT nLast = std::min(PageCount(), m_nCurPage + NumPages() - 1);
    if (nLast > m_nCurPage && AfxExtractSubString(strTwo, m_pInfo->m_strPageDesc, 1))
        return AfxToQString(strTwo).replace(QLatin1String("%u-%u"), QStringLiteral("%1-%2").arg(m_nCurPage).arg(nLast));
    return AfxToQString(strOne).replace(QLatin1String("%u"), QString::number(m_nCurPage));
}

void CPreviewWidget::Relayout()
{
    // Puts back the limit from before the first layout, so that a maximum set by an earlier layout
    // doesn't hold back a document that has grown. If it has shrunk instead, Update moves the
    // current page back into range.
    m_pInfo->SetMaxPage(m_nMaxPage);
    m_pages.LayOut(m_pCanvas, m_rcPrintable.width(), m_rcPrintable.height());
    Update();
}

// Brings everything visible in line with the page, page count and zoom. Each method that changes
// one of these calls it afterwards; the page is clamped first because all that follows depends on
// it.
void CPreviewWidget::Update()
{
    const UINT nCount = std::max(1u, PageCount());
    m_nCurPage = std::clamp(m_nCurPage, 1u, nCount);
    m_pPrev->setEnabled(m_nCurPage > 1);
    // Off once the last page is in sight: with 5 pages, two at a time, page 4 gives 4 + 2 - 1 = 5,
    // which is not below 5.
    m_pNext->setEnabled(m_nCurPage + NumPages() - 1 < PageCount());
    m_pNumPages->setText(NumPages() == 1 ? AfxToQString(AfxGetText(AfxText::PreviewTwoPages)) : AfxToQString(AfxGetText(AfxText::PreviewOnePage)));
    // A single page has no use for the two-page form, but if that form is already on, the button
    // must stay usable to leave it.
    m_pNumPages->setEnabled(PageCount() > 1 || NumPages() == 2);
    m_pZoomIn->setEnabled(m_nZoom < 2);
    m_pZoomOut->setEnabled(m_nZoom > 0);
    // The bar's text also tells how many pages there are.
    m_pPageLabel->setText(QStringLiteral("%1 / %2").arg(PageText()).arg(PageCount()));
    m_pFrame->SetMessageText(AfxFromQString(PageText()).GetString());

    auto* pCanvas = static_cast<CPreviewCanvas*>(m_pCanvas);
    if (m_nZoom == 0) {
        // When fitting, the scroll area keeps the canvas as large as its viewport, and Scale then
        // derives the factor from that size. A minimum size left from a fixed zoom would prevent
        // this, so it is cleared.
        m_pScroll->setWidgetResizable(true);
        m_pCanvas->setMinimumSize(0, 0);
    } else {
        m_pScroll->setWidgetResizable(false);
        const QSize need = pCanvas->Needed(m_nZoom);
        m_pCanvas->setMinimumSize(need);
        // At least as large as the viewport, so that grey fills the window around small pages and
        // PagesArea can centre them.
        m_pCanvas->resize(need.expandedTo(m_pScroll->viewport()->size()));
    }
    m_pCanvas->update();
}

void CPreviewWidget::NextPage()
{
    // Moves one page even when two are shown, so 1-2 is followed by 2-3.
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

void CPreviewWidget::GoToPage(UINT nPage)
{
    // Two pages side by side end with the last page on the right.
    const UINT nLastFirst = PageCount() >= NumPages() ? PageCount() - NumPages() + 1 : 1;
    m_nCurPage = std::clamp(nPage, 1u, std::max(1u, nLastFirst));
    Update();
    m_pScroll->verticalScrollBar()->setValue(0);
    m_pScroll->horizontalScrollBar()->setValue(0);
}

void CPreviewWidget::ToggleNumPages()
{
    m_pInfo->m_nNumPreviewPages = NumPages() == 1 ? 2 : 1;
    // Going to two pages from the last one steps back by one, so that page 5 of 5 becomes 4-5
    // instead of leaving the right side empty.
    if (NumPages() == 2 && m_nCurPage == PageCount() && m_nCurPage > 1)
        --m_nCurPage;
    Update();
}

void CPreviewWidget::ZoomIn()
{
    // The zoom stays between 0 (fit) and 2.
    m_nZoom = std::min(2, m_nZoom + 1);
    Update();
}

void CPreviewWidget::ZoomOut()
{
    m_nZoom = std::max(0, m_nZoom - 1);
    Update();
}

// Scrolls while there is room in that direction and turns the page only at the edge. When the
// whole page fits, the bar has no room and each step turns a page.
void CPreviewWidget::StepDown(int nDir, bool bByWindow)
{
    QScrollBar* v = m_pScroll->verticalScrollBar();
    if (nDir > 0 ? v->value() < v->maximum() : v->value() > v->minimum()) {
        const int nStep = bByWindow ? v->pageStep() : v->singleStep() * QApplication::wheelScrollLines();
        // The max makes sure that a step moves by at least one, even if the bar or the system's
        // wheel setting gives zero.
        v->setValue(v->value() + nDir * std::max(1, nStep));
        return;
    }
    const UINT nOld = m_nCurPage;
    if (nDir > 0)
        NextPage();
    else
        PrevPage();
    // The next page from its top, the previous one from its bottom.
    if (m_nCurPage != nOld)
        v->setValue(nDir > 0 ? v->minimum() : v->maximum());
}

void CPreviewWidget::StepAcross(int nDir)
{
    QScrollBar* h = m_pScroll->horizontalScrollBar();
    if (nDir > 0 ? h->value() < h->maximum() : h->value() > h->minimum()) {
        h->setValue(h->value() + nDir * std::max(1, h->singleStep()));
        return;
    }
    // At the side edge the arrow keys go on as Page Down or Page Up would: first down or up the
    // page, then to the next or previous one.
    StepDown(nDir, true);
}

// Zooms one step and keeps the clicked spot of the page under the mouse. The spot is kept as a
// fraction of the pages' area, which stays meaningful when the area changes size; clicks on the
// grey outside count as its nearest edge.
void CPreviewWidget::ZoomAt(const QPoint& ptCanvas)
{
    auto* pCanvas = static_cast<CPreviewCanvas*>(m_pCanvas);
    const QRect before = pCanvas->PagesArea();
    const double fx = std::clamp((ptCanvas.x() - before.left()) / double(std::max(1, before.width())), 0.0, 1.0);
    const double fy = std::clamp((ptCanvas.y() - before.top()) / double(std::max(1, before.height())), 0.0, 1.0);
    // Taken before Update, which resizes the canvas and can shift it in the viewport.
    const QPoint ptWindow = m_pCanvas->mapTo(m_pScroll->viewport(), ptCanvas);
    // Clicks go round 0, 1, 2 and back to 0, where the pages fit and there is nothing to scroll
    // to.
    m_nZoom = m_nZoom < 2 ? m_nZoom + 1 : 0;
    Update();
    if (m_nZoom == 0)
        return;
    const QRect after = pCanvas->PagesArea();
    // A click a quarter across, 300 pixels from the window's left, lands at 0.25 * 1600 = 400 in
    // an area now 1600 wide and starting at 0, so the bar goes to 100.
    m_pScroll->horizontalScrollBar()->setValue(after.left() + qRound(fx * after.width()) - ptWindow.x());
    m_pScroll->verticalScrollBar()->setValue(after.top() + qRound(fy * after.height()) - ptWindow.y());
}

void CPreviewWidget::Print()
{
    // Copied so that nothing after Close reads this object. The preview closes first, so that the
    // print command finds the view back in its frame.
    CFrameWnd* pFrame = m_pFrame;
    Close();
    pFrame->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0);
}

void CPreviewWidget::Close()
{
    if (m_bClosed)
        return;
    // Set before anything else, so that a second call made during the steps below returns at once
    // and OnEndPrinting runs only once.
    m_bClosed = true;
    m_pFrame->m_lpfnCloseProc = nullptr;
    // Both hooks go before the view's code runs, so that neither can reach a preview that is
    // closing.
    m_pView->m_lpfnPreviewUpdate = nullptr;
    CDC dc;
    dc.m_bPrinting = TRUE;
    m_pView->OnEndPrinting(&dc, m_pInfo.get());
    GiveBack();
    m_pFrame->SetMessageText(static_cast<UINT>(AFX_IDS_IDLEMESSAGE));
    setParent(nullptr);
    // Close is called from this widget's own buttons, shortcut and key handler, so deletion waits
    // for the event loop; deleting at once would destroy an object whose signal or event is still
    // being handled.
    deleteLater();
}

// Only watches: the event always goes on to the base class, so the button behaves as usual. When
// the mouse leaves, the page text returns to the message line.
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

// Catches an Escape that arrives as a plain key press, for example one that the canvas passed on.
// If the shortcut has closed the preview already, Close does nothing.
void CPreviewWidget::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        Close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void AfxShowPrintPreview(CView* pView)
{
    CFrameWnd* pFrame = pView->GetParentFrame();
    if (!pFrame || !AfxWidgetOf(pFrame) || CPreviewWidget::Of(pFrame))
        return;
    auto pInfo = std::make_unique<CPrintInfo>();
    pInfo->m_bPreview = TRUE;
    if (!pView->OnPreparePrinting(pInfo.get()))
        return; // nothing is drawn
    // No pointer is kept here: the constructor makes the widget the main window's central widget,
    // which then owns it, and Close later detaches and deletes it. If the constructor throws, new
    // frees the memory and the error goes to the caller.
    new CPreviewWidget(pFrame, pView, std::move(pInfo));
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
