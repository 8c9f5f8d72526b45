// The accessibility vocabulary windows share with screen readers: the
// object and child ids, the roles (same numbers as the toolkit's), the
// selection flags and the events a window announces.
#pragma once

#include "wintypes.h"

// The window itself, as opposed to one of the parts it draws.
constexpr LONG CHILDID_SELF = 0;
// The window's client area, the object NotifyWinEvent speaks of.
constexpr LONG OBJID_CLIENT = -4;

constexpr LONG ROLE_SYSTEM_CLIENT = 0x0A;
constexpr LONG ROLE_SYSTEM_LIST = 0x21;
constexpr LONG ROLE_SYSTEM_LISTITEM = 0x22;
constexpr LONG ROLE_SYSTEM_OUTLINE = 0x23;
constexpr LONG ROLE_SYSTEM_OUTLINEITEM = 0x24;

// accSelect: move the keyboard focus to the part.
constexpr LONG SELFLAG_TAKEFOCUS = 0x1;

constexpr DWORD EVENT_OBJECT_CREATE = 0x8000;
constexpr DWORD EVENT_OBJECT_DESTROY = 0x8001;
// The window's parts changed: some came, some went, some read otherwise.
constexpr DWORD EVENT_OBJECT_REORDER = 0x8004;
constexpr DWORD EVENT_OBJECT_FOCUS = 0x8005;
constexpr DWORD EVENT_OBJECT_LOCATIONCHANGE = 0x800B;
constexpr DWORD EVENT_OBJECT_NAMECHANGE = 0x800C;
