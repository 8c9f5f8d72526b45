/*
 * Turns a menu template into a tree of CMenu objects, each wrapping a QMenu, and turns what the
 * user does there into window messages. LoadMenu creates the root widget, then CMenuData::Fill
 * adds items and drop-downs recursively, keeping the command and text of command items as
 * properties on their actions. The whole tree shares the owner and pop-up tracking state held by
 * its root, so a drop-down's messages reach the window set there. Queries and changes resolve an
 * item through CMenuData::Find, and CMenuItemCmdUI updates items through the same path, by
 * position.
 */
#include "menu.h"

#include "menu_p.h"
#include "messages.h"
#include "qtstring_p.h"
#include "resources.h"
#include "wnd.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>

IMPLEMENT_DYNAMIC(CMenu, CObject)

namespace {
const char* const kMenuProperty = "afxMenu";
const char* const kCommandProperty = "afxCommand";
const char* const kTemplateTextProperty = "afxMenuText";

// The menus' look: the application's style, except that the pointer and the
// arrow keys may rest on greyed items too, so that the status bar tells what
// a disabled command would do, as the toolbar's disabled buttons do.
class CMenuStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* pOption, const QWidget* pWidget,
                  QStyleHintReturn* pReturn) const override
    {
        if (hint == SH_Menu_AllowActiveAndDisabled)
            return 1;
        return QProxyStyle::styleHint(hint, pOption, pWidget, pReturn);
    }
};

// One style object serves the menus built here. QWidget::setStyle does not take ownership, so the
// application object becomes its parent; when that object goes, the QPointer turns null and the
// next call makes a new style.
QStyle* MenuStyle()
{
    static QPointer<CMenuStyle> s_pStyle;
    if (!s_pStyle) {
        s_pStyle = new CMenuStyle;
        s_pStyle->setParent(QCoreApplication::instance());
    }
    return s_pStyle;
}

// 0 stands for "no command": a null action, or one without the property, such as a separator or
// the action of a drop-down.
UINT IdOfAction(const QAction* pAction) { return pAction ? pAction->property(kCommandProperty).toUInt() : 0; }
} // namespace

// A menu's widget, its drop-downs and, for a loaded menu, who gets its messages.
class CMenuData {
public:
    QPointer<QMenu> menu;
    std::vector<std::unique_ptr<CMenu>> subMenus; // in the order of their items
    CMenu* pRoot = nullptr;                       // the loaded menu this one belongs to
    int nIndex = 0;                               // its place among its parent's items
    // Of the loaded menu: the owner, and the tracking of a pop-up.
    CWnd* pOwner = nullptr;
    bool bTracking = false;
    // The command picked while bTracking is set; 0 means that the pop-up closed without a choice.
    UINT nChosen = 0;

    static void Fill(CMenu* pMenu, const std::vector<AFX_MENU_ITEM>& items);
    static void Connect(CMenu* pMenu);
    static QMenu* Widget(const CMenu* pMenu) { return pMenu->m_pData->menu; }
    static CWnd* OwnerOf(const CMenu* pMenu) { return pMenu->m_pData->pRoot->m_pData->pOwner; }
    // The action of item nIDItem by command or position, or null.
    static QAction* Find(const CMenu* pMenu, UINT nIDItem, UINT nFlags)
    {
        if (!pMenu->m_pData->menu)
            return nullptr;
        const QList<QAction*> actions = pMenu->m_pData->menu->actions();
        if (nFlags & MF_BYPOSITION)
            return nIDItem < static_cast<UINT>(actions.size()) ? actions[static_cast<qsizetype>(nIDItem)] : nullptr;
        // Only this menu's own items are searched, not those inside its drop-downs, and an action
        // that opens a drop-down does not match by command.
        for (QAction* pAction : actions)
            if (!pAction->menu() && IdOfAction(pAction) == nIDItem)
                return pAction;
        return nullptr;
    }
};

// Needs pMenu's widget and pRoot to be set already: drop-downs copy pRoot before their own items
// are filled in, and the command handlers capture it.
void CMenuData::Fill(CMenu* pMenu, const std::vector<AFX_MENU_ITEM>& items)
{
    QMenu* w = pMenu->m_pData->menu;
    w->setStyle(MenuStyle());
    int nIndex = 0;
    for (const AFX_MENU_ITEM& item : items) {
        if (item.IsPopup()) {
            auto pSub = std::make_unique<CMenu>();
            pSub->m_pData->pRoot = pMenu->m_pData->pRoot;
            pSub->m_pData->nIndex = nIndex;
            auto* pSubWidget = new QMenu(AfxToQString(item.strText), w);
            pSub->m_pData->menu = pSubWidget;
            pSub->m_hMenu = pSubWidget;
            pSubWidget->setProperty(kMenuProperty, QVariant::fromValue<void*>(pSub.get()));
            w->addMenu(pSubWidget);
            Fill(pSub.get(), item.children);
            Connect(pSub.get());
            pMenu->m_pData->subMenus.push_back(std::move(pSub));
        } else if (item.IsSeparator()) {
            w->addSeparator();
        } else {
            QAction* pAction = w->addAction(AfxToQString(item.strText));
            pAction->setProperty(kCommandProperty, item.nID);
            // Kept apart from the action's own text, which CMenuItemCmdUI::SetText may replace;
            // GetMenuString prefers this one.
            pAction->setProperty(kTemplateTextProperty, AfxToQString(item.strText));
            pAction->setEnabled((item.nFlags & MF_GRAYED) == 0);
            // A QAction reports itself as unchecked until it is checkable, so that has to be
            // switched on with the mark.
            if (item.nFlags & MF_CHECKED) {
                pAction->setCheckable(true);
                pAction->setChecked(true);
            }
            const UINT nID = item.nID;
            CMenu* pRoot = pMenu->m_pData->pRoot;
            // Captures the root and not the owner, so that a later SetOwner or TrackPopupMenu also
            // redirects items that are already built.
            QObject::connect(pAction, &QAction::triggered, w, [pRoot, nID] {
                CMenuData& root = *pRoot->m_pData;
                if (root.bTracking)
                    root.nChosen = nID; // told once the pop-up is gone
                else if (root.pOwner)
                    root.pOwner->SendMessage(WM_COMMAND, nID, 0);
            });
        }
        // Counts separators and commands too, so that nIndex matches the position of the action in
        // the widget.
        ++nIndex;
    }
}

void CMenuData::Connect(CMenu* pMenu)
{
    QMenu* w = pMenu->m_pData->menu;
    // Sent before the drop-down appears, which lets the owner update its items first. The low word
    // of the LPARAM is the drop-down's position in its parent; the high word stays 0.
    QObject::connect(w, &QMenu::aboutToShow, w, [pMenu] {
        if (CWnd* pOwner = OwnerOf(pMenu))
            pOwner->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(pMenu),
                                static_cast<LPARAM>(static_cast<UINT>(pMenu->m_pData->nIndex) & 0xFFFF));
    });
    // Packs the flags into the high word and the command into the low one: a greyed item with
    // command 0x8003 gives 0x00018003. Drop-downs and separators report command 0.
    QObject::connect(w, &QMenu::hovered, w, [pMenu](QAction* pAction) {
        if (CWnd* pOwner = OwnerOf(pMenu)) {
            UINT nFlags = pAction->menu() ? MF_POPUP : pAction->isSeparator() ? MF_SEPARATOR : 0;
            if (!pAction->isEnabled())
                nFlags |= MF_GRAYED;
            const UINT nID = pAction->menu() || pAction->isSeparator() ? 0 : IdOfAction(pAction);
            pOwner->SendMessage(WM_MENUSELECT, static_cast<WPARAM>((nFlags << 16) | (nID & 0xFFFF)),
                                reinterpret_cast<LPARAM>(pMenu->m_hMenu));
        }
    });
    // Flags of 0xFFFF with a null menu handle are the standard sign that the menu closed.
    QObject::connect(w, &QMenu::aboutToHide, w, [pMenu] {
        if (CWnd* pOwner = OwnerOf(pMenu))
            pOwner->SendMessage(WM_MENUSELECT, static_cast<WPARAM>(0xFFFFu << 16), 0);
    });
}

// A new menu is its own root; Fill overrides this for drop-downs. DestroyMenu compares against it
// to decide who deletes the widget.
CMenu::CMenu() : m_pData(std::make_unique<CMenuData>())
{
    m_pData->pRoot = this;
}

CMenu::~CMenu()
{
    DestroyMenu();
}

// The old menu goes first, so after a failed load the object is empty, not unchanged.
BOOL CMenu::LoadMenu(UINT nIDResource)
{
    DestroyMenu();
    std::vector<AFX_MENU_ITEM> items;
    if (!AfxLoadMenuTemplate(nIDResource, &items))
        return FALSE;
    auto* w = new QMenu;
    m_pData->menu = w;
    m_hMenu = w;
    w->setProperty(kMenuProperty, QVariant::fromValue<void*>(this));
    CMenuData::Fill(this, items);
    return TRUE;
}

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    // The drop-downs go with the menu, wherever they were put (a frame
    // moves them onto its bar); their items talk to the CMenus going here.
    QPointer<QMenu> w = m_pData->menu;
    std::vector<QPointer<QMenu>> subs;
    for (const auto& pSub : m_pData->subMenus)
        subs.push_back(pSub->m_pData->menu);
    // Widgets are deleted before the CMenus because their signal handlers hold raw CMenu pointers.
    // Clearing subMenus then runs this method again for each drop-down, whose widget pointer is
    // null by that time.
    for (const QPointer<QMenu>& pSub : subs)
        delete pSub.data();
    m_pData->subMenus.clear();
    m_pData->menu = nullptr;
    m_hMenu = nullptr;
    // A drop-down leaves its own widget to the loop in its parent's call.
    if (m_pData->pRoot == this)
        delete w.data();
    return TRUE;
}

// Positions count every item: with a drop-down, a separator and another drop-down, 0 and 2 find a
// menu and 1 gives null.
CMenu* CMenu::GetSubMenu(int nPos) const
{
    for (const auto& pSub : m_pData->subMenus)
        if (pSub->m_pData->nIndex == nPos)
            return pSub.get();
    return nullptr;
}

int CMenu::GetMenuItemCount() const
{
    return m_pData->menu ? static_cast<int>(m_pData->menu->actions().size()) : -1;
}

// Gives 0 for a separator and 0xFFFFFFFF for a drop-down or a position out of range. Negative
// positions are refused before the cast to unsigned.
UINT CMenu::GetMenuItemID(int nPos) const
{
    if (nPos < 0)
        return static_cast<UINT>(-1);
    const QAction* pAction = CMenuData::Find(this, static_cast<UINT>(nPos), MF_BYPOSITION);
    if (!pAction || pAction->menu())
        return static_cast<UINT>(-1);
    return pAction->isSeparator() ? 0 : IdOfAction(pAction);
}

CString CMenu::GetMenuString(UINT nIDItem, UINT nFlags) const
{
    const QAction* pAction = CMenuData::Find(this, nIDItem, nFlags);
    if (!pAction)
        return CString();
    // Drop-downs carry no template text, so theirs comes from the action.
    const QVariant text = pAction->property(kTemplateTextProperty);
    return AfxFromQString(text.isValid() ? text.toString() : pAction->text());
}

// Combines the flags of one item: greyed and checked gives 1 | 8 = 9. An item that is not found
// gives 0xFFFFFFFF.
UINT CMenu::GetMenuState(UINT nIDItem, UINT nFlags) const
{
    const QAction* pAction = CMenuData::Find(this, nIDItem, nFlags);
    if (!pAction)
        return static_cast<UINT>(-1);
    return (pAction->isEnabled() ? 0u : MF_GRAYED) | (pAction->isChecked() ? MF_CHECKED : 0u) |
           (pAction->isSeparator() ? MF_SEPARATOR : 0u) | (pAction->menu() ? MF_POPUP : 0u);
}

// nEnable carries both the new state and the way to look the item up. Qt has one disabled state,
// so MF_DISABLED greys the item as well, and the previous state is told as MF_ENABLED or
// MF_GRAYED.
UINT CMenu::EnableMenuItem(UINT nIDItem, UINT nEnable)
{
    QAction* pAction = CMenuData::Find(this, nIDItem, nEnable);
    if (!pAction)
        return static_cast<UINT>(-1);
    const UINT nPrevious = pAction->isEnabled() ? MF_ENABLED : MF_GRAYED;
    pAction->setEnabled((nEnable & (MF_GRAYED | MF_DISABLED)) == 0);
    return nPrevious;
}

UINT CMenu::CheckMenuItem(UINT nIDItem, UINT nCheck)
{
    QAction* pAction = CMenuData::Find(this, nIDItem, nCheck);
    if (!pAction)
        return static_cast<UINT>(-1);
    const UINT nPrevious = pAction->isChecked() ? MF_CHECKED : MF_UNCHECKED;
    pAction->setCheckable(true);
    pAction->setChecked((nCheck & MF_CHECKED) != 0);
    return nPrevious;
}

// Stored at the root, so calling this on a drop-down changes the owner of the whole tree.
void CMenu::SetOwner(CWnd* pWnd)
{
    m_pData->pRoot->m_pData->pOwner = pWnd;
}

// Shows the menu at screen position x, y and blocks until it closes. One pop-up per tree can be
// tracked at a time; a nested call returns FALSE.
BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect)
{
    (void)lpRect;
    QMenu* w = m_pData->menu;
    CMenuData& root = *m_pData->pRoot->m_pData;
    if (!w || !pWnd || root.bTracking)
        return FALSE;
    CWnd* pPreviousOwner = root.pOwner;
    root.pOwner = pWnd;
    root.bTracking = true;
    root.nChosen = 0;
    // Runs a nested event loop in which the drop-downs' messages go to pWnd, while a chosen
    // command is only noted in nChosen.
    w->exec(QPoint(x, y));
    const UINT nChosen = root.nChosen;
    root.bTracking = false;
    root.pOwner = pPreviousOwner;
    // Sent after the tracking state and the owner are restored, so the handler may open the same
    // menu again. With TPM_RETURNCMD, choosing command 100 returns 100 and sends nothing; with no
    // flags it sends WM_COMMAND and returns 1.
    if (nChosen && !(nFlags & (TPM_NONOTIFY | TPM_RETURNCMD)))
        pWnd->SendMessage(WM_COMMAND, nChosen, 0);
    if (nFlags & TPM_RETURNCMD)
        return static_cast<BOOL>(nChosen);
    return nChosen != 0;
}

QMenu* AfxQMenuOf(const CMenu* pMenu) { return pMenu ? CMenuData::Widget(pMenu) : nullptr; }

std::vector<QAction*> AfxMenuItemActions(const CMenu* pMenu)
{
    std::vector<QAction*> actions;
    if (QMenu* w = AfxQMenuOf(pMenu))
        for (QAction* pAction : w->actions())
            actions.push_back(pAction);
    return actions;
}

// A QMenu that was not built here has no such property, which reads as null.
CMenu* AfxMenuOfQMenu(const QMenu* pMenu)
{
    return pMenu ? static_cast<CMenu*>(pMenu->property(kMenuProperty).value<void*>()) : nullptr;
}

void CMenuItemCmdUI::Enable(BOOL bOn)
{
    CCmdUI::Enable(bOn);
    // Goes by position, so items that share a command are updated separately.
    if (m_pMenu)
        m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : MF_GRAYED));
}

void CMenuItemCmdUI::SetCheck(int nCheck)
{
    CCmdUI::SetCheck(nCheck);
    // Any nonzero value shows a plain check mark, including 2, the undetermined state.
    if (m_pMenu)
        m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
}

void CMenuItemCmdUI::SetRadio(BOOL bOn)
{
    SetCheck(bOn ? 1 : 0);
}

void CMenuItemCmdUI::SetText(LPCWSTR lpszText)
{
    CCmdUI::SetText(lpszText);
    if (m_pMenu && lpszText)
        if (QAction* pAction = CMenuData::Find(m_pMenu, m_nIndex, MF_BYPOSITION))
            pAction->setText(AfxToQString(lpszText));
}
