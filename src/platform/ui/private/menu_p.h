// The Qt side of CMenu, for the frame that puts a menu on its menu bar.
// Only platform sources include this header.
#pragma once

#include "menu.h"

#include <vector>

class QAction;
class QMenu;

// The widget of a menu (a loaded menu's own holds its drop-downs); null before LoadMenu.
QMenu* AfxQMenuOf(const CMenu* pMenu);
// The actions of a menu's items, in order (separators included).
std::vector<QAction*> AfxMenuItemActions(const CMenu* pMenu);
// The CMenu whose widget is pMenu, or null.
CMenu* AfxMenuOfQMenu(const QMenu* pMenu);
