// A frame's menu bar and keys: loaded from its resource, their items updated
// as a drop-down opens, the status prompt of the item under the pointer, and
// the recent files in the File menu.
#include "frame.h"
#include "framestate_p.h"
#include "menu_p.h"
#include "qtstring_p.h"
#include "wnd_p.h"

#include "resources.h"
#include "stdids.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

BOOL CFrameWnd::LoadMenuAndKeys(UINT nIDResource)
{
    auto* w = static_cast<QMainWindow*>(AfxWidgetOf(this));
    CMenu& menu = m_pState->menu;
    const BOOL bMenu = menu.LoadMenu(nIDResource);
    if (bMenu) {
        QMenuBar* pBar = w->menuBar();
        // The drop-downs move onto the bar, whose children they become; the
        // frame gets their messages (OnInitMenuPopup, OnMenuSelect, commands).
        menu.SetOwner(this);
        for (int i = 0; i < menu.GetMenuItemCount(); ++i)
            if (QMenu* pMenu = AfxQMenuOf(menu.GetSubMenu(i))) {
                pMenu->setParent(pBar, pMenu->windowFlags());
                pBar->addMenu(pMenu);
            }
        // F10 takes the keyboard to the menu bar, as Alt does: its first menu opens.
        auto* pMenuKey = new QAction(w);
        pMenuKey->setObjectName(QStringLiteral("afxMenuBarKey"));
        pMenuKey->setShortcut(QKeySequence(Qt::Key_F10));
        pMenuKey->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(pMenuKey, &QAction::triggered, pBar, [pBar] {
            const QList<QAction*> menus = pBar->actions();
            const auto it = std::find_if(menus.begin(), menus.end(), [](QAction* a) { return a->isVisible() && a->isEnabled(); });
            if (it != menus.end())
                pBar->setActiveAction(*it);
        });
        w->addAction(pMenuKey);
    }

    std::vector<ACCEL> keys;
    const BOOL bKeys = AfxLoadAcceleratorTable(nIDResource, &keys);
    for (const ACCEL& accel : keys) {
        int key = (accel.fVirt & FVIRTKEY) ? AfxQtKeyOfVirtualKey(accel.key) : accel.key;
        if (!key)
            continue;
        if (accel.fVirt & FCONTROL)
            key |= Qt::ControlModifier;
        if (accel.fVirt & FSHIFT)
            key |= Qt::ShiftModifier;
        if (accel.fVirt & FALT)
            key |= Qt::AltModifier;
        auto* pAction = new QAction(w);
        pAction->setShortcut(QKeySequence(key));
        pAction->setShortcutContext(Qt::WindowShortcut);
        pAction->setProperty("afxCommand", static_cast<UINT>(accel.cmd));
        const UINT nID = accel.cmd;
        // A key of a disabled command does nothing: OnCommand checks the state.
        QObject::connect(pAction, &QAction::triggered, w, [this, nID] { SendMessage(WM_COMMAND, nID, 0); });
        w->addAction(pAction);
        m_pState->keyActions.push_back(pAction);
    }
    return bMenu && bKeys;
}

void CFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    (void)nIndex;
    (void)bSysMenu;
    if (!pPopupMenu)
        return;
    // The items as they are now: an update may add items (the recent files)
    // after its own, which are not updated again.
    const std::vector<QAction*> actions = AfxMenuItemActions(pPopupMenu);
    for (QAction* pAction : actions) {
        const std::vector<QAction*> now = AfxMenuItemActions(pPopupMenu);
        const auto it = std::find(now.begin(), now.end(), pAction);
        if (it == now.end())
            continue;
        const int nPos = static_cast<int>(it - now.begin());
        const UINT nID = pPopupMenu->GetMenuItemID(nPos);
        if (nID == 0 || nID == static_cast<UINT>(-1))
            continue;
        CMenuItemCmdUI state(pPopupMenu, static_cast<UINT>(nPos), nID);
        state.DoUpdate(this, TRUE);
    }
}

void CFrameWnd::OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu)
{
    if (nFlags == 0xFFFF && !hSysMenu)
        SetMessageText(static_cast<UINT>(AFX_IDS_IDLEMESSAGE)); // the menu closed
    else if (nItemID && !(nFlags & (MF_POPUP | MF_SEPARATOR)))
        SetMessageText(nItemID);
    else
        SetMessageText(u"");
}

void AfxUpdateRecentFileMenu(CCmdUI* pCmdUI, const std::vector<CString>& texts)
{
    // Only a menu item can make room for the entries.
    auto* pState = dynamic_cast<CMenuItemCmdUI*>(pCmdUI);
    const std::vector<QAction*> items = pState ? AfxMenuItemActions(pState->m_pMenu) : std::vector<QAction*>();
    QAction* pFirst = pState && pState->m_nIndex < items.size() ? items[pState->m_nIndex] : nullptr;
    auto* pMenu = pFirst ? qobject_cast<QMenu*>(pFirst->parent()) : nullptr;
    if (!pMenu)
        return;
    // The old entries leave the menu now, and are deleted once the menu's
    // own update, which may still hold them, is over.
    for (QAction* pAction : pMenu->actions()) {
        if (pAction->property("afxRecentFile").toBool()) {
            pMenu->removeAction(pAction);
            pAction->setProperty("afxCommand", QVariant());
            pAction->deleteLater();
        }
    }
    if (texts.empty())
        return; // the placeholder keeps its own text
    pFirst->setText(AfxToQString(texts.front()));
    QWidget* pOwner = pMenu;
    while (pOwner && !AfxWndOf(pOwner))
        pOwner = pOwner->parentWidget();
    CWnd* pWnd = pOwner ? AfxWndOf(pOwner) : nullptr;
    const QList<QAction*> actions = pMenu->actions();
    const qsizetype nAt = actions.indexOf(pFirst);
    QAction* pBefore = nAt + 1 < actions.size() ? actions[nAt + 1] : nullptr;
    for (size_t i = 1; i < texts.size(); ++i) {
        auto* pAction = new QAction(AfxToQString(texts[i]), pMenu);
        const UINT nID = pState->m_nID + static_cast<UINT>(i);
        pAction->setProperty("afxCommand", nID);
        pAction->setProperty("afxRecentFile", true);
        if (pWnd)
            QObject::connect(pAction, &QAction::triggered, pMenu, [pWnd, nID] { pWnd->SendMessage(WM_COMMAND, nID, 0); });
        pMenu->insertAction(pBefore, pAction);
    }
}
