#include "toolbar.h"

#include "frame.h"
#include "icoicon_p.h"
#include "qtstring_p.h"
#include "resources.h"
#include "texts.h"
#include "toolbarback_p.h"
#include "wayland_p.h"
#include "wnd_p.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionToolBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
END_MESSAGE_MAP()

namespace {
// The colour of the bitmap's background, drawn transparent.
constexpr QRgb kTransparentColour = qRgb(192, 192, 192);


Qt::ToolBarArea AreaOfStyle(DWORD dwStyle)
{
    if (dwStyle & CBRS_ALIGN_TOP)
        return Qt::TopToolBarArea;
    if (dwStyle & CBRS_ALIGN_BOTTOM)
        return Qt::BottomToolBarArea;
    if (dwStyle & CBRS_ALIGN_LEFT)
        return Qt::LeftToolBarArea;
    if (dwStyle & CBRS_ALIGN_RIGHT)
        return Qt::RightToolBarArea;
    return Qt::TopToolBarArea;
}

Qt::ToolBarArea AreaOfDockBar(UINT nDockBarID, DWORD dwStyle)
{
    switch (nDockBarID) {
    case AFX_IDW_DOCKBAR_TOP:
        return Qt::TopToolBarArea;
    case AFX_IDW_DOCKBAR_BOTTOM:
        return Qt::BottomToolBarArea;
    case AFX_IDW_DOCKBAR_LEFT:
        return Qt::LeftToolBarArea;
    case AFX_IDW_DOCKBAR_RIGHT:
        return Qt::RightToolBarArea;
    default:
        return AreaOfStyle(dwStyle);
    }
}

UINT DockBarOfArea(Qt::ToolBarArea area)
{
    switch (area) {
    case Qt::BottomToolBarArea:
        return AFX_IDW_DOCKBAR_BOTTOM;
    case Qt::LeftToolBarArea:
        return AFX_IDW_DOCKBAR_LEFT;
    case Qt::RightToolBarArea:
        return AFX_IDW_DOCKBAR_RIGHT;
    default:
        return AFX_IDW_DOCKBAR_TOP;
    }
}

Qt::ToolBarAreas AreasOfDockStyle(DWORD dwDockStyle)
{
    Qt::ToolBarAreas areas;
    if (dwDockStyle & CBRS_ALIGN_TOP)
        areas |= Qt::TopToolBarArea;
    if (dwDockStyle & CBRS_ALIGN_BOTTOM)
        areas |= Qt::BottomToolBarArea;
    if (dwDockStyle & CBRS_ALIGN_LEFT)
        areas |= Qt::LeftToolBarArea;
    if (dwDockStyle & CBRS_ALIGN_RIGHT)
        areas |= Qt::RightToolBarArea;
    return areas;
}

// The second part of a command's string: the short name shown as its tooltip.
CString ToolTipOf(UINT nID)
{
    std::u16string str;
    CString strTip;
    if (AfxLoadString(nID, &str))
        AfxExtractSubString(strTip, CString(str), 1);
    return strTip;
}

// A menu item's text as a title: without its access key ("도구 모음(&T)" is "도구 모음").
QString TitleOfMenuText(QString text)
{
    static const QRegularExpression kAccessKey(QStringLiteral("\\(&[^&]\\)"));
    text.remove(kAccessKey);
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text.trimmed();
}

// A cross in the caption's text colour, to show on the caption.
QIcon CloseIcon(const QColor& colour)
{
    QPixmap pixmap(10, 10);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.6));
    painter.drawLine(QPointF(1.5, 1.5), QPointF(8.5, 8.5));
    painter.drawLine(QPointF(8.5, 1.5), QPointF(1.5, 8.5));
    painter.end();
    return QIcon(pixmap);
}

// Drops Qt's complaint that a window which takes no focus was asked to
// become active: a floating bar that is let go asks for it, and it is right
// that the main window stays the active one.
QtMessageHandler g_pfnPreviousHandler = nullptr;
void QuietActivationHandler(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    if (type == QtWarningMsg && msg.startsWith(QLatin1String("requestActivate() called for ")))
        return;
    if (g_pfnPreviousHandler)
        g_pfnPreviousHandler(type, context, msg);
}

// The bar's widget: tells the bar when the pointer enters or leaves a button.
// Floating, it is a small window of its own with a caption that carries the
// bar's title and a close button; it never takes the focus, so the main
// window keeps its active title.
class CToolBarWidget : public QToolBar {
public:
    CToolBarWidget(CToolBar* pBar, QWidget* pParent) : QToolBar(pParent), m_pBar(pBar)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        m_pClose = new QToolButton(this);
        m_pClose->setObjectName(QStringLiteral("floatingClose"));
        m_pClose->setAutoRaise(true);
        m_pClose->setFocusPolicy(Qt::NoFocus);
        m_pClose->setIcon(CloseIcon(palette().color(QPalette::Active, QPalette::HighlightedText)));
        // A reader names the button by its tooltip's text, as the bar's own buttons.
        const QString strClose = QString::fromUtf16(AfxGetText(AfxText::Close));
        m_pClose->setToolTip(strClose);
        m_pClose->setAccessibleName(strClose);
        m_pClose->hide();
        connect(m_pClose, &QToolButton::clicked, this, [this] {
            if (m_pBar && m_pBar->m_pDockSite)
                m_pBar->m_pDockSite->ShowControlBar(m_pBar, FALSE, FALSE);
            else
                hide();
        });
    }

    void SetBorders(const QMargins& borders)
    {
        m_borders = borders;
        ApplyCaption();
    }
    int CaptionHeight() const { return isWindow() ? std::max(16, CaptionFontMetrics().height() + 4) : 0; }
    // The caption's text: the bar's window text, else its View menu item's.
    QString Title() const
    {
        if (!windowTitle().isEmpty())
            return windowTitle();
        const auto* pMain = qobject_cast<const QMainWindow*>(parentWidget());
        const QVariant id = property("afxBarID");
        if (!pMain || !id.isValid() || !pMain->menuWidget())
            return QString();
        for (const QMenu* pMenu : pMain->menuWidget()->findChildren<QMenu*>())
            for (const QAction* pAction : pMenu->actions())
                if (pAction->property("afxCommand").toUInt() == id.toUInt())
                    return TitleOfMenuText(pAction->text());
        return QString();
    }
    QToolButton* CloseButton() const { return m_pClose; }

    void WatchButton(QAction* pAction, UINT nID)
    {
        if (QWidget* pButton = widgetForAction(pAction)) {
            pButton->setProperty("afxCommandID", nID);
            pButton->installEventFilter(this);
        }
    }
    void ForgetBar() { m_pBar = nullptr; }

    void setVisible(bool bVisible) override
    {
        // Qt gives a bar that floats its window flags anew each time it
        // leaves the frame or is let go: this one adds that it takes no focus.
        if (bVisible && isWindow() && !(windowFlags() & Qt::WindowDoesNotAcceptFocus))
            setWindowFlags(windowFlags() | Qt::WindowDoesNotAcceptFocus);
        if (bVisible && isWindow() && windowTitle().isEmpty())
            setWindowTitle(Title());
        const bool bCaptionChanged = ApplyCaption();
        QToolBar::setVisible(bVisible);
        if (bVisible && bCaptionChanged && isWindow())
            resize(sizeHint());
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease) {
            g_pfnPreviousHandler = qInstallMessageHandler(QuietActivationHandler);
            const bool bResult = EventAfterCaption(e);
            qInstallMessageHandler(g_pfnPreviousHandler);
            g_pfnPreviousHandler = nullptr;
            return bResult;
        }
        return EventAfterCaption(e);
    }
    bool EventAfterCaption(QEvent* e)
    {
        // A double click on the caption docks the bar again, on the side it
        // last left (once the click is over: the bar stops being a window).
        if (e->type() == QEvent::MouseButtonDblClick && isWindow()) {
            auto* pMouse = static_cast<QMouseEvent*>(e);
            if (pMouse->button() == Qt::LeftButton && pMouse->position().y() < CaptionHeight()) {
                m_bCaptionDrag = false;
                QMetaObject::invokeMethod(this, [this] { DockAgain(); }, Qt::QueuedConnection);
                e->accept();
                return true;
            }
        }
        // The caption drags the bar as its gripper does: anywhere, or back
        // into the frame to dock. Qt's gripper takes the presses on it, so
        // the caption's are handed over as if made on the gripper.
        if (e->type() == QEvent::MouseButtonPress && isWindow()) {
            auto* pMouse = static_cast<QMouseEvent*>(e);
            const QRect rcHandle = HandleRect();
            m_nCaptionShift = 0;
            if (pMouse->button() == Qt::LeftButton && pMouse->position().y() < CaptionHeight() && rcHandle.isValid()) {
                m_nCaptionShift = qRound(pMouse->position().x()) - rcHandle.center().x();
                m_bCaptionDrag = true;
            }
        }
        if (m_bCaptionDrag && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove ||
                               e->type() == QEvent::MouseButtonRelease)) {
            auto* pMouse = static_cast<QMouseEvent*>(e);
            const QPointF shift(m_nCaptionShift, 0);
            QMouseEvent moved(pMouse->type(), pMouse->position() - shift, pMouse->scenePosition() - shift,
                              pMouse->globalPosition() - shift, pMouse->button(), pMouse->buttons(),
                              pMouse->modifiers(), pMouse->pointingDevice());
            if (e->type() == QEvent::MouseButtonRelease)
                m_bCaptionDrag = false;
            const bool bResult = QToolBar::event(&moved);
            e->setAccepted(moved.isAccepted());
            return bResult;
        }
        // Where the platform makes a shown window active all the same, the
        // main window gets it back.
        if (e->type() == QEvent::WindowActivate && isWindow() && parentWidget())
            parentWidget()->window()->activateWindow();
        const bool bResult = QToolBar::event(e);
        if (e->type() == QEvent::Move && !isWindow())
            if (const auto* pMain = qobject_cast<const QMainWindow*>(parentWidget()))
                if (const Qt::ToolBarArea area = pMain->toolBarArea(this); area != Qt::NoToolBarArea)
                    m_lastArea = area;
        switch (e->type()) {
        case QEvent::Resize:
        case QEvent::LayoutRequest:
        case QEvent::Show:
            PlaceCloseButton();
            MoveItemsBelowCaption();
            break;
        default:
            break;
        }
        return bResult;
    }

    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        if (m_pBar && (pEvent->type() == QEvent::Enter || pEvent->type() == QEvent::Leave)) {
            const QVariant id = pWatched->property("afxCommandID");
            if (id.isValid())
                m_pBar->OnButtonHover(id.toUInt(), pEvent->type() == QEvent::Enter);
        }
        return QToolBar::eventFilter(pWatched, pEvent);
    }
    // As QToolBar paints a docked bar, with the background painted here.
    void paintEvent(QPaintEvent* pEvent) override
    {
        // A floating bar, or one whose overflow is shown, is Qt's own.
        const auto* pMore = findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"), Qt::FindDirectChildrenOnly);
        if (isWindow() || (pMore && pMore->isChecked())) {
            QToolBar::paintEvent(pEvent);
            if (isWindow())
                PaintCaption();
            return;
        }
        QPainter painter(this);
        QStyleOptionToolBar option;
        initStyleOption(&option);
        if (!AfxPaintToolBarBackground(&painter, option, this))
            style()->drawControl(QStyle::CE_ToolBar, &option, &painter, this);
        option.rect = style()->subElementRect(QStyle::SE_ToolBarHandle, &option, this);
        if (option.rect.isValid())
            style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &option, &painter, this);
    }

private:
    static QFont CaptionFont()
    {
        QFont font = QApplication::font();
        font.setPointSizeF(font.pointSizeF() * 0.9);
        font.setBold(true);
        return font;
    }
    QFontMetrics CaptionFontMetrics() const { return QFontMetrics(CaptionFont()); }
    // The caption's room above the buttons while floating; TRUE when it changed.
    bool ApplyCaption()
    {
        const int nCaption = CaptionHeight();
        const QMargins margins = m_borders + QMargins(0, nCaption, 0, 0);
        m_pClose->setVisible(nCaption > 0);
        if (contentsMargins() == margins)
            return false;
        setContentsMargins(margins);
        PlaceCloseButton();
        MoveItemsBelowCaption();
        return true;
    }
    // Qt lays the buttons out from the top of the bar whatever its margins;
    // the layout has run when this is called, and the buttons of a floating
    // bar go down by the caption's height (once for each layout).
    void MoveItemsBelowCaption()
    {
        const int nCaption = CaptionHeight();
        if (nCaption == 0 || !layout())
            return;
        for (int i = 0; i < layout()->count(); ++i) {
            QWidget* pItem = layout()->itemAt(i)->widget();
            if (!pItem || pItem->property("afxBelowCaption").toRect() == pItem->geometry())
                continue;
            pItem->move(pItem->x(), pItem->y() + nCaption);
            pItem->setProperty("afxBelowCaption", pItem->geometry());
        }
    }
    QRect HandleRect() const
    {
        QStyleOptionToolBar option;
        initStyleOption(&option);
        return style()->subElementRect(QStyle::SE_ToolBarHandle, &option, this);
    }
    void PlaceCloseButton()
    {
        const int nCaption = CaptionHeight();
        if (nCaption > 0)
            m_pClose->setGeometry(width() - nCaption - 1, 1, nCaption - 2, nCaption - 2);
    }
    void DockAgain()
    {
        if (!isWindow())
            return;
        if (m_pBar && m_pBar->m_pDockSite)
            m_pBar->m_pDockSite->DockControlBar(m_pBar, DockBarOfArea(m_lastArea));
    }
    void PaintCaption()
    {
        QPainter painter(this);
        const int nCaption = CaptionHeight();
        const QRect rcCaption(0, 0, width(), nCaption);
        // The main window stays active, and the bar belongs to it: its caption
        // shows in the colours of an active one.
        QPalette pal = palette();
        pal.setCurrentColorGroup(QPalette::Active);
        painter.fillRect(rcCaption, pal.color(QPalette::Highlight));
        painter.setPen(pal.color(QPalette::HighlightedText));
        painter.setFont(CaptionFont());
        const QRect rcText = rcCaption.adjusted(4, 0, -nCaption - 2, 0);
        painter.drawText(rcText, Qt::AlignVCenter | Qt::AlignLeft,
                         CaptionFontMetrics().elidedText(Title(), Qt::ElideRight, rcText.width()));
        painter.setPen(pal.color(QPalette::Dark));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

    CToolBar* m_pBar;
    QToolButton* m_pClose = nullptr;
    QMargins m_borders;
    int m_nCaptionShift = 0;
    bool m_bCaptionDrag = false;
    // Where the bar was last docked, for a double click on its caption.
    Qt::ToolBarArea m_lastArea = Qt::TopToolBarArea;
};
} // namespace

CToolBar::~CToolBar()
{
    if (auto* w = dynamic_cast<CToolBarWidget*>(AfxWidgetOf(this)))
        w->ForgetBar();
}

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    return CreateEx(pParentWnd, 0, dwStyle, CRect(0, 0, 0, 0), nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect rcBorders, UINT nID)
{
    if (AfxBarStepFails(AfxBarFailure::ToolBarCreate) || AfxWidgetOf(this))
        return FALSE;
    QWidget* pParent = AfxWidgetOf(pParentWnd);
    if (!pParent)
        return FALSE;

    m_dwCtrlStyle = dwCtrlStyle;
    m_dwStyle = dwStyle & CBRS_ALL;
    auto* w = new CToolBarWidget(this, pParent);
    w->setObjectName(QStringLiteral("AfxToolBar%1").arg(nID));
    w->setIconSize(QSize(m_sizeImage.cx, m_sizeImage.cy));
    w->setToolButtonStyle(Qt::ToolButtonIconOnly);
    w->setMovable((dwStyle & CBRS_GRIPPER) != 0);
    // Until docking is enabled the bar stays on the side it was created on.
    w->setFloatable(false);
    w->setAllowedAreas(AreaOfStyle(dwStyle));
    w->setOrientation((dwStyle & CBRS_ORIENT_VERT) && !(dwStyle & CBRS_ORIENT_HORZ) ? Qt::Vertical : Qt::Horizontal);
    w->SetBorders(QMargins(rcBorders.left, rcBorders.top, rcBorders.right, rcBorders.bottom));
    w->setProperty("afxBarID", nID);
    // A right click on the bar opens no menu of Qt's own (its list of bars to show and hide):
    // showing and hiding bars is the View menu's.
    w->setContextMenuPolicy(Qt::PreventContextMenu);
    AfxAttachWidget(this, w);
    SetDlgCtrlID(static_cast<int>(nID));

    if (auto* pMain = qobject_cast<QMainWindow*>(pParent))
        pMain->addToolBar(AreaOfStyle(dwStyle), w);
    w->setVisible((dwStyle & WS_VISIBLE) != 0);
    RegisterWithFrame(pParentWnd);
    return TRUE;
}

// The widget's action of entry nIndex, or null.
static QAction* ActionAt(const CToolBar* pBar, int nIndex)
{
    const QWidget* w = AfxWidgetOf(pBar);
    if (!w || nIndex < 0 || nIndex >= w->actions().size())
        return nullptr;
    return w->actions().at(nIndex);
}

void CToolBar::ClearItems()
{
    if (QWidget* w = AfxWidgetOf(this)) {
        for (QAction* pAction : w->actions())
            delete pAction;
    }
    m_items.clear();
}

BOOL CToolBar::LoadToolBar(UINT nIDResource)
{
    auto* w = dynamic_cast<CToolBarWidget*>(AfxWidgetOf(this));
    if (!w || AfxBarStepFails(AfxBarFailure::ToolBarLoad))
        return FALSE;

    AFX_TOOLBAR_TEMPLATE layout;
    std::vector<BYTE> bmpFile;
    if (!AfxLoadToolBarTemplate(nIDResource, &layout) || layout.wWidth == 0 || layout.wHeight == 0 ||
        !AfxLoadBitmapFile(nIDResource, &bmpFile))
        return FALSE;
    QImage strip = AfxImageOfBitmapFile(bmpFile.data(), bmpFile.size());
    if (strip.isNull())
        return FALSE;
    const int nButtons = static_cast<int>(std::count_if(layout.items.begin(), layout.items.end(),
                                                        [](UINT nID) { return nID != ID_SEPARATOR; }));
    if (strip.width() < nButtons * layout.wWidth || strip.height() < layout.wHeight)
        return FALSE;

    strip = strip.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < strip.height(); ++y) {
        auto* pLine = reinterpret_cast<QRgb*>(strip.scanLine(y));
        for (int x = 0; x < strip.width(); ++x) {
            if ((pLine[x] & RGB_MASK) == (kTransparentColour & RGB_MASK))
                pLine[x] = qRgba(0, 0, 0, 0);
        }
    }

    ClearItems();
    m_sizeImage = CSize(layout.wWidth, layout.wHeight);
    w->setIconSize(QSize(layout.wWidth, layout.wHeight));
    int nImage = 0;
    for (UINT nID : layout.items) {
        Item item;
        item.nID = nID;
        if (nID == ID_SEPARATOR) {
            item.nStyle = TBBS_SEPARATOR;
            w->addSeparator();
        } else {
            const QImage image = strip.copy(nImage * layout.wWidth, 0, layout.wWidth, layout.wHeight);
            ++nImage;
            auto* pAction = new QAction(QIcon(QPixmap::fromImage(image)), QString(), w);
            if (m_dwStyle & CBRS_TOOLTIPS)
                item.strTip = ToolTipOf(nID);
            pAction->setToolTip(AfxToQString(item.strTip));
            pAction->setData(nID);
            QObject::connect(pAction, &QAction::triggered, w, [this, nID]() { OnButtonClicked(nID); });
            w->addAction(pAction);
            w->WatchButton(pAction, nID);
            if (auto* pButton = qobject_cast<QToolButton*>(w->widgetForAction(pAction))) {
                pButton->setAutoRaise((m_dwCtrlStyle & TBSTYLE_FLAT) != 0);
                // A reader names the button by its tooltip's text, whether tooltips show or not.
                pButton->setAccessibleName(AfxToQString(ToolTipOf(nID)));
            }
        }
        m_items.push_back(item);
    }
    return TRUE;
}

int CToolBar::GetCount() const
{
    return static_cast<int>(m_items.size());
}

UINT CToolBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_items[static_cast<size_t>(nIndex)].nID : 0;
}

UINT CToolBar::GetButtonStyle(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount())
        return 0;
    const Item& item = m_items[static_cast<size_t>(nIndex)];
    UINT nStyle = item.nStyle;
    const QAction* pAction = ActionAt(this, nIndex);
    if (pAction && item.nStyle != TBBS_SEPARATOR) {
        if (!pAction->isEnabled())
            nStyle |= TBBS_DISABLED;
        if (pAction->isChecked())
            nStyle |= TBBS_CHECKED;
    }
    return nStyle;
}

int CToolBar::CommandToIndex(UINT nIDFind) const
{
    for (int i = 0; i < GetCount(); ++i) {
        if (m_items[static_cast<size_t>(i)].nID == nIDFind)
            return i;
    }
    return -1;
}

CString CToolBar::GetButtonToolTip(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_items[static_cast<size_t>(nIndex)].strTip : CString();
}

void CToolBar::DockInto(CFrameWnd* pFrame, UINT nDockBarID)
{
    auto* w = qobject_cast<QToolBar*>(AfxWidgetOf(this));
    auto* pMain = qobject_cast<QMainWindow*>(AfxWidgetOf(pFrame));
    if (!w || !pMain)
        return;
    const Qt::ToolBarAreas areas = AreasOfDockStyle(m_dwDockStyle);
    if (areas)
        w->setAllowedAreas(areas);
    // A bar that may go to any side may also leave the frame and float, except
    // under Wayland, where a floated bar could not be placed under the pointer
    // nor dragged back: there it moves between the frame's edges only.
    w->setFloatable(areas == Qt::AllToolBarAreas && !AfxIsWaylandClient());
    const bool bHidden = w->isHidden();
    // A floating bar comes back into the frame.
    if (w->isWindow())
        w->setWindowFlags(Qt::Widget);
    pMain->addToolBar(AreaOfDockBar(nDockBarID, m_dwStyle), w);
    w->setHidden(bHidden);
}

namespace {
// Applies an update handler's state to one button.
class CToolCmdUI : public CCmdUI {
public:
    CToolCmdUI(UINT nID, QAction* pAction) : CCmdUI(nID), m_pAction(pAction) {}
    void Enable(BOOL bOn) override
    {
        CCmdUI::Enable(bOn);
        m_pAction->setEnabled(bOn != FALSE);
    }
    void SetCheck(int nCheck) override
    {
        CCmdUI::SetCheck(nCheck);
        m_pAction->setCheckable(nCheck != 0 || m_pAction->isCheckable());
        m_pAction->setChecked(nCheck != 0);
    }
    void SetText(LPCWSTR) override {} // buttons have no text

private:
    QAction* m_pAction;
};
} // namespace

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    if (!pTarget)
        return;
    for (int i = 0; i < GetCount(); ++i) {
        const Item& item = m_items[static_cast<size_t>(i)];
        QAction* pAction = ActionAt(this, i);
        if (item.nStyle != TBBS_SEPARATOR && pAction) {
            CToolCmdUI state(item.nID, pAction);
            state.m_nIndex = static_cast<UINT>(i);
            state.DoUpdate(pTarget, bDisableIfNoHndler);
        }
    }
}

void CToolBar::OnButtonClicked(UINT nID)
{
    CWnd* pTarget = m_pDockSite ? static_cast<CWnd*>(m_pDockSite) : GetParent();
    if (pTarget)
        pTarget->SendMessage(WM_COMMAND, nID, 0);
}

void CToolBar::OnButtonHover(UINT nID, bool bEnter)
{
    if (!m_pDockSite || !(m_dwStyle & CBRS_FLYBY))
        return;
    if (bEnter)
        m_pDockSite->SetMessageText(nID);
    else
        m_pDockSite->SetMessageText(static_cast<UINT>(AFX_IDS_IDLEMESSAGE));
}
