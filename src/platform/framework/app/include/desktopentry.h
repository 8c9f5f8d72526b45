// Registration with the desktop, for the current user: what -register and
// -unregister do. The entry is $XDG_DATA_HOME/applications/NAME.desktop
// (NAME the command's name, ~/.local/share when XDG_DATA_HOME is not set),
// the icons are NAME.png under $XDG_DATA_HOME/icons/hicolor/SIZExSIZE/apps,
// one per image of the application's icon (the icon group of the lowest id).
#pragma once

#include "cstring.h"

// Writes the entry (the application's name, its description from the
// version block, this executable, its icon, its categories) and the icons. FALSE with a
// Korean message naming the file and the reason.
BOOL AfxRegisterDesktopEntry(CString& strError);

// The executable the entry starts, when it is not this one (a program whose
// command starts it from another file); empty: this executable.
void AfxSetDesktopEntryCommand(const CString& strPath);

// The menus the entry is listed in ("Education;ComputerScience;", as the
// Categories key of a desktop entry); empty: none.
void AfxSetDesktopEntryCategories(const CString& strCategories);

// Removes what AfxRegisterDesktopEntry wrote; what is not there is no fault.
BOOL AfxUnregisterDesktopEntry(CString& strError);

// The folder the entry and icons go under ($XDG_DATA_HOME or ~/.local/share).
