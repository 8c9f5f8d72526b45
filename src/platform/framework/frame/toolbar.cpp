#include "toolbar.h"

#include "frame.h"
#include "qtstring_p.h"
#include "resource.h"
#include "toolbarback_p.h"
#include "wayland_p.h"
#include "wnd_p.h"

#include <QAction>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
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

// The bar's widget: tells the bar when the pointer enters or leaves a button.
class CToolBarWidget : public QToolBar {
public:
    CToolBarWidget(CToolBar* pBar, QWidget* pParent) : QToolBar(pParent), m_pBar(pBar) {}

    void WatchButton(QAction* pAction, UINT nID)
    {
        if (QWidget* pButton = widgetForAction(pAction)) {
            pButton->setProperty("afxCommandID", nID);
            pButton->installEventFilter(this);
        }
    }
    void ForgetBar() { m_pBar = nullptr; }

protected:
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
    CToolBar* m_pBar;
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
    w->setContentsMargins(rcBorders.left, rcBorders.top, rcBorders.right, rcBorders.bottom);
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
    QImage strip;
    if (!strip.loadFromData(bmpFile.data(), static_cast<int>(bmpFile.size()), "BMP"))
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
            if (auto* pButton = qobject_cast<QToolButton*>(w->widgetForAction(pAction)))
                pButton->setAutoRaise((m_dwCtrlStyle & TBSTYLE_FLAT) != 0);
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
