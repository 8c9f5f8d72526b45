// What a frame keeps of its menu and keys (frame.cpp makes it, framemenu.cpp
// fills it).
#pragma once

#include "menu_p.h"

#include <vector>

class QAction;

// What a frame keeps of its menu and keys.
class CFrameWndState {
public:
    CMenu menu;                       // the menu bar's drop-downs
    std::vector<QAction*> keyActions; // one per accelerator
};
