// CMenu: a menu of the resources (a MENU template), as a menu bar's
// drop-downs or as a pop-up menu tracked at a point.
//
// A menu talks to its owner window as Windows menus do: before a drop-down
// or pop-up shows, the owner gets WM_INITMENUPOPUP (the frame brings every
// item up to date through the command route there, the one place where
// commands are enabled and disabled); while the user moves over the items,
// WM_MENUSELECT (the frame shows the item's prompt, and the idle text once
// the menu closes); a chosen item is WM_COMMAND with its id.
#pragma once

#include "cmdtarget.h"
#include "cstring.h"
#include "geometry.h"

#include <memory>
#include <vector>

class CWnd;
class CMenuData;

// TrackPopupMenu's flags.
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_NONOTIFY = 0x0080;  // no WM_COMMAND: the caller takes the result
constexpr UINT TPM_RETURNCMD = 0x0100; // return the chosen id (0 for none)

class CMenu : public CObject {
    DECLARE_DYNAMIC(CMenu)
public:
    CMenu();
    ~CMenu() override;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // Builds the menu from MENU resource nIDResource: its items are the
    // template's drop-downs. FALSE (and an empty menu) when there is none.
    BOOL LoadMenu(UINT nIDResource);
    BOOL DestroyMenu();

    // The drop-down at nPos, owned by this menu; null when nPos is none.
    CMenu* GetSubMenu(int nPos) const;
    int GetMenuItemCount() const;
    // The command of the item at nPos: 0 for a separator, (UINT)-1 for a
    // drop-down or a position out of range.
    UINT GetMenuItemID(int nPos) const;
    // The item's text as the template gives it ("키 찾기(&F)..."); empty when none.
    CString GetMenuString(UINT nIDItem, UINT nFlags) const;
    // nIDItem by command (MF_BYCOMMAND) or position (MF_BYPOSITION);
    // nEnable MF_ENABLED or MF_GRAYED. The previous state, or (UINT)-1
    // when there is no such item.
    UINT EnableMenuItem(UINT nIDItem, UINT nEnable);
    UINT CheckMenuItem(UINT nIDItem, UINT nCheck);
    // The state flags of an item (MF_GRAYED, MF_CHECKED), (UINT)-1 for none.
    UINT GetMenuState(UINT nIDItem, UINT nFlags) const;

    // Shows this menu (a drop-down of a loaded menu) with its top-left
    // corner at the screen point (x, y) and waits until the user chose an
    // item or closed it. pWnd owns it for that time: it gets
    // WM_INITMENUPOPUP first, WM_MENUSELECT while the user moves, and the
    // chosen item's WM_COMMAND once the menu is gone (unless
    // TPM_NONOTIFY). With TPM_RETURNCMD the result is the chosen id (0 when
    // none was); otherwise TRUE when an item was chosen.
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);

    // The window that receives this menu's messages (a frame, for its menu
    // bar; the tracking window while a pop-up runs).
    void SetOwner(CWnd* pWnd);

    // Stands for the menu's widget; null before LoadMenu.
    HMENU m_hMenu = nullptr;

private:
    friend class CMenuData;
    std::unique_ptr<CMenuData> m_pData;
};

// The state of one menu item, as an update handler sets it: applied to the
// item at m_nIndex of m_pMenu.
class CMenuItemCmdUI : public CCmdUI {
public:
    CMenuItemCmdUI(CMenu* pMenu, UINT nIndex, UINT nID) : CCmdUI(nID), m_pMenu(pMenu) { m_nIndex = nIndex; }
    void Enable(BOOL bOn = TRUE) override;
    void SetCheck(int nCheck = 1) override;
    void SetRadio(BOOL bOn = TRUE) override;
    void SetText(LPCWSTR lpszText) override;

    CMenu* m_pMenu;
};
