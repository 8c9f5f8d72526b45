/*
 * Hosts a scroll view in a Qt scroll area: the bars hold the scroll position, and a paint event of
 * the viewport runs the view's OnPrepareDC and then OnDraw. Sizes flow from the view into the bars
 * through UpdateBars, on a viewport resize and when the view reports new sizes. Keys and the wheel
 * move the bars or call the view's zoom methods, which come back here through OnScrollSizesChanged
 * and ScrollToDevicePosition. Those CScrollView methods look up the widget of the window; without
 * one the position is (0, 0) and the others do nothing.
 */
#include "scrollviewwidget_p.h"
#include "wnd_p.h"
#include "wndaccessible_p.h"

#include "dc.h"
#include "qtpainterdc_p.h"
#include "scrollview.h"

#include <QKeyEvent>
#include <QWheelEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

CScrollViewWidget::CScrollViewWidget(QWidget* parent, CScrollView* pView) : QAbstractScrollArea(parent), m_pView(pView)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    // Qt fills the viewport before each paint event, so what stood at the old scroll position is
    // cleared before OnDraw runs.
    viewport()->setAutoFillBackground(true);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(pal);
}

void CScrollViewWidget::UpdateBars()
{
    int nMapMode = 0;
    SIZE sizeTotal{}, sizePage{}, sizeLine{};
    m_pView->GetDeviceScrollSizes(nMapMode, sizeTotal, sizePage, sizeLine);
    // The viewport's size as if no bar were shown. Setting a range below can show or hide a bar,
    // which resizes the viewport and calls UpdateBars again; measured this way, the second run
    // gets the same result and the calls settle.
    const QSize area = maximumViewportSize();
    // Whether each bar is needed, counting the room the other one takes.
    bool bH = sizeTotal.cx > area.width();
    bool bV = sizeTotal.cy > area.height();
    const int nBarH = horizontalScrollBar()->sizeHint().height();
    const int nBarV = verticalScrollBar()->sizeHint().width();
    // With an area of 300 x 200, bars 16 thick and a total of 310 x 190, the width needs the
    // bottom bar; that leaves 184 rows, so the side bar is needed too.
    if (bH && !bV)
        bV = sizeTotal.cy > area.height() - nBarH;
    if (bV && !bH)
        bH = sizeTotal.cx > area.width() - nBarV;
    const int cx = area.width() - (bV ? nBarV : 0);
    const int cy = area.height() - (bH ? nBarH : 0);
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // The largest position puts the last pixel at the window's edge: 310 columns in 284 give a
    // range of 0 to 26. An empty range hides the bar under the as-needed policy.
    h->setRange(0, bH ? sizeTotal.cx - cx : 0);
    v->setRange(0, bV ? sizeTotal.cy - cy : 0);
    // A small drawing can have a default page or line of zero, and a step of zero would not move
    // the bar.
    h->setPageStep(std::max(1, static_cast<int>(sizePage.cx)));
    v->setPageStep(std::max(1, static_cast<int>(sizePage.cy)));
    h->setSingleStep(std::max(1, static_cast<int>(sizeLine.cx)));
    v->setSingleStep(std::max(1, static_cast<int>(sizeLine.cy)));
}

QPoint CScrollViewWidget::ScrollPosition() const
{
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

bool CScrollViewWidget::event(QEvent* e)
{
    // Close, and the view's own messages, go to the CWnd; painting is the viewport's.
    if (e->type() != QEvent::Paint && AfxForwardEvent(this, e))
        return true;
    return QAbstractScrollArea::event(e);
}

bool CScrollViewWidget::viewportEvent(QEvent* e)
{
    switch (e->type()) {
    case QEvent::Paint: {
        const QRect area = static_cast<QPaintEvent*>(e)->rect();
        QPainter painter(viewport());
        CQtPainterBackend backend(&painter);
        const int nZoom = m_pView->GetZoom();
        if (nZoom == 100) {
            // Drawing wholly outside the repainted area is skipped before Qt sees it.
            backend.SetRepaintArea(area);
        } else {
            // Zoomed: the painter moves by the scroll position and scales, and
            // the context draws in the drawing's own units (OnPrepareDC leaves
            // its origin); the repainted area in those units, a unit wider.
            const qreal dScale = nZoom / 100.0;
            const QPoint ptScroll = ScrollPosition();
            // Translation comes before scaling because the scroll position is in pixels. The other
            // way round, a scroll of 100 at 200 percent would move the drawing by 200.
            painter.translate(-ptScroll);
            painter.scale(dScale, dScale);
            const QRectF areaLog = QRectF(area.translated(ptScroll)).adjusted(0, 0, 1, 1);
            // Rounded outward and widened, so that an item touching only part of an edge pixel is
            // not skipped. At 200 percent without scroll, pixel rows 10 to 29 become units 4 to
            // 17.
            backend.SetRepaintArea(QRect(QPoint(static_cast<int>(std::floor(areaLog.left() / dScale)) - 1,
                                                static_cast<int>(std::floor(areaLog.top() / dScale)) - 1),
                                         QPoint(static_cast<int>(std::ceil(areaLog.right() / dScale)) + 1,
                                                static_cast<int>(std::ceil(areaLog.bottom() / dScale)) + 1)));
        }
        // Declared last and so destroyed first, while the backend and painter it draws through
        // still exist.
        CDC dc(&backend);
        m_pView->OnPrepareDC(&dc);
        m_pView->OnDraw(&dc);
        return true;
    }
    case QEvent::Resize: {
        const bool bResult = QAbstractScrollArea::viewportEvent(e);
        UpdateBars();
        return bResult;
    }
    case QEvent::ContextMenu:
        // The scroll area hands it to its QFrame side, past event().
        return AfxForwardEvent(this, e) || QAbstractScrollArea::viewportEvent(e);
    default:
        return QAbstractScrollArea::viewportEvent(e);
    }
}

void CScrollViewWidget::wheelEvent(QWheelEvent* e)
{
    if (!m_pView->IsZoomKeysEnabled() || !(e->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(e);
        return;
    }
    // One step of the zoom for each notch (120 eighths of a degree), however
    // a fine wheel or a touchpad splits them.
    m_nWheelZoom += e->angleDelta().y();
    // The remainder waits for the next event: two turns of 60 make one step, and a turn of 300
    // makes two and leaves 60. At the end of the ladder turns are still used up, so turning back
    // responds at once.
    for (; m_nWheelZoom >= 120; m_nWheelZoom -= 120)
        m_pView->ZoomIn();
    for (; m_nWheelZoom <= -120; m_nWheelZoom += 120)
        m_pView->ZoomOut();
    e->accept();
}

bool CScrollViewWidget::ZoomKey(QKeyEvent* e)
{
    // Shift is let through, as many keyboards need it for the plus sign; with Alt or Meta the key
    // is left to others.
    if (!m_pView->IsZoomKeysEnabled() || !(e->modifiers() & Qt::ControlModifier) ||
        (e->modifiers() & (Qt::AltModifier | Qt::MetaModifier)))
        return false;
    switch (e->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: // the plus key without Shift
        m_pView->ZoomIn();
        return true;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        m_pView->ZoomOut();
        return true;
    case Qt::Key_0:
        m_pView->SetZoom(100);
        return true;
    default:
        return false;
    }
}

void CScrollViewWidget::keyPressEvent(QKeyEvent* e)
{
    if (ZoomKey(e)) {
        e->accept();
        return;
    }
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // The bar that Home, End and the page keys move: up and down, or sideways
    // in a drawing that only scrolls sideways.
    QScrollBar* pMain = v->maximum() > v->minimum() ? v : h;
    // The keypad flag tells where a key sits, so it does not count as a modifier here.
    const bool bPlain = !(e->modifiers() & ~Qt::KeypadModifier);
    const CSize sizeLine = m_pView->GetKeyLineSize();
    // setValue limits the result to the bar's range, so a step past either end stops there.
    auto by = [](QScrollBar* pBar, int nStep) { pBar->setValue(pBar->value() + nStep); };
    switch (e->key()) {
    case Qt::Key_Home:
    case Qt::Key_End: {
        if (e->modifiers() & ~(Qt::ControlModifier | Qt::KeypadModifier))
            break;
        const bool bHome = e->key() == Qt::Key_Home;
        auto toEdge = [bHome](QScrollBar* pBar) { pBar->setValue(bHome ? pBar->minimum() : pBar->maximum()); };
        if (e->modifiers() & Qt::ControlModifier) {
            toEdge(h);
            toEdge(v);
        } else {
            toEdge(pMain);
        }
        // Accepted even when the bar was already at its edge, so the key does not travel on to the
        // parent widget.
        e->accept();
        return;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (!bPlain)
            break;
        by(pMain, (e->key() == Qt::Key_PageUp ? -1 : 1) *
                      std::max(1, pMain == v ? viewport()->height() : viewport()->width()));
        e->accept();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right: {
        if (!bPlain)
            break;
        // Up with a key line of 40 moves the side bar by -40; the step is at least one pixel,
        // since the line can be zero.
        const bool bVertical = e->key() == Qt::Key_Up || e->key() == Qt::Key_Down;
        const bool bBack = e->key() == Qt::Key_Up || e->key() == Qt::Key_Left;
        by(bVertical ? v : h, (bBack ? -1 : 1) * std::max(1, static_cast<int>(bVertical ? sizeLine.cy : sizeLine.cx)));
        e->accept();
        return;
    }
    default:
        break;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void CScrollViewWidget::scrollContentsBy(int dx, int dy)
{
    (void)dx;
    (void)dy;
    // Repaints the whole viewport instead of shifting its pixels, so the distances are not needed:
    // painting reads the position from the bars.
    viewport()->update();
    // A reader stays on what the window shows.
    AfxAccessibleScrolled(this, QRect(viewport()->mapToGlobal(QPoint(0, 0)), viewport()->size()));
}

HWND CScrollView::CreateHandle(CREATESTRUCT& cs, CWnd* pParentWnd)
{
    (void)cs;
    // The widget keeps a plain pointer to this view and calls it while painting, so no event may
    // reach the widget after the view is gone.
    return AfxHandleOf(new CScrollViewWidget(AfxWidgetOf(pParentWnd), this));
}

CPoint CScrollView::GetDeviceScrollPosition() const
{
    // The cast relies on CreateHandle having made the widget; a derived view that creates another
    // kind must override the methods that cast too.
    const auto* w = static_cast<const CScrollViewWidget*>(AfxWidgetOf(this));
    if (!w)
        return CPoint(0, 0);
    const QPoint pt = w->ScrollPosition();
    return CPoint(pt.x(), pt.y());
}

void CScrollView::ScrollToDevicePosition(POINT ptDev)
{
    if (auto* w = static_cast<CScrollViewWidget*>(AfxWidgetOf(this))) {
        // Positions outside the range are clamped by the bar, so SetZoom and EnsureVisible may ask
        // for one beyond the drawing: -10 becomes 0.
        w->horizontalScrollBar()->setValue(ptDev.x);
        w->verticalScrollBar()->setValue(ptDev.y);
    }
}

void CScrollView::OnScrollSizesChanged()
{
    // Sizes set before the window exists are only stored; the viewport's resize event brings them
    // to the bars later.
    if (auto* w = static_cast<CScrollViewWidget*>(AfxWidgetOf(this)))
        w->UpdateBars();
}
