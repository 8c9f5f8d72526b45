// The private seam between a CWnd and its Qt widget. Only platform sources
// include this header; public headers never do.
#pragma once

#include "wnd.h"

class QWidget;

// The widget of pWnd, or null when the CWnd has no window (never created,
// or its widget was already destroyed).
QWidget* AfxWidgetOf(const CWnd* pWnd);

// Gives pWnd the widget w as its window. The CWnd keeps w and destroys it
// with the window (DestroyWindow or the CWnd's destructor); if Qt destroys
// w first (a parent going away), the CWnd simply has no window any more.
void AfxAttachWidget(CWnd* pWnd, QWidget* w);

// Takes the widget from pWnd without destroying it or telling pWnd.
void AfxDetachWidget(CWnd* pWnd);

// The CWnd whose window is w, or null.
CWnd* AfxWndOf(const QWidget* w);

// The handle that stands for a widget, and back.
inline HWND AfxHandleOf(QWidget* w) { return reinterpret_cast<HWND>(w); }
inline QWidget* AfxWidgetOfHandle(HWND h) { return reinterpret_cast<QWidget*>(h); }

// Forwards a widget event to its CWnd's dispatcher: resize, close and
// paint become WM_SIZE, WM_CLOSE and WM_PAINT; for a window that handles
// WM_CONTEXTMENU, the right button, the Menu key and Shift+F10 become it.
// Returns true when the event was taken; widgets of the platform call it
// from their event().
class QEvent;
bool AfxForwardEvent(QWidget* w, QEvent* e);

// The area being repainted during a WM_PAINT (device coordinates of the
// painted widget), for the paint context; empty outside a paint.
RECT AfxCurrentPaintRect();

// Virtual keys (VK_..., 'A' to 'Z', '0' to '9') and Qt's keys, both ways; 0
// for a key the other side has not.
int AfxQtKeyOfVirtualKey(WORD vk);
WORD AfxVirtualKeyOfQtKey(int nQtKey);
