// What dialogs and message boxes share, private to the platform.
#pragma once

class CWnd;
class QWidget;

// The window that owns a modal dialog: pParentWnd's top-level window, or the
// application's main window when there is no parent, or else the active window.
QWidget* AfxGetDialogOwner(CWnd* pParentWnd);
