// The common-controls library's start-up call. Qt's widgets need no class
// registration, so this only checks the record; start-up keeps the call so
// that it reads as it does on the platform the program was designed for.
#pragma once

#include "wintypes.h"

struct tagINITCOMMONCONTROLSEX {
    DWORD dwSize; // sizeof the record: 8
    DWORD dwICC;  // ICC_* classes to register
};
using INITCOMMONCONTROLSEX = tagINITCOMMONCONTROLSEX;
using LPINITCOMMONCONTROLSEX = INITCOMMONCONTROLSEX*;

constexpr DWORD ICC_LISTVIEW_CLASSES = 0x0001;
constexpr DWORD ICC_TREEVIEW_CLASSES = 0x0002;
constexpr DWORD ICC_BAR_CLASSES = 0x0004;
constexpr DWORD ICC_TAB_CLASSES = 0x0008;
constexpr DWORD ICC_UPDOWN_CLASS = 0x0010;
constexpr DWORD ICC_PROGRESS_CLASS = 0x0020;
constexpr DWORD ICC_HOTKEY_CLASS = 0x0040;
constexpr DWORD ICC_ANIMATE_CLASS = 0x0080;
constexpr DWORD ICC_WIN95_CLASSES = 0x00FF;

// TRUE for a record of the right size; there is nothing to register.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);
