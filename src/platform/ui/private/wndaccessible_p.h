// The windows' side of the toolkit's accessibility: a window whose CWnd
// enabled active accessibility is read through its accessibility hooks,
// one accessible object for the window and one for each part it reports;
// menu items read as their text with the shortcut apart. Only platform
// sources include this header.
#pragma once

#include "wintypes.h"

#include <functional>

class QAccessibleEvent;
class QRect;
class QWidget;

// Teaches the toolkit the objects above; once is enough, more does nothing.
void AfxInstallAccessibleFactory();

// w now belongs to a CWnd with active accessibility: an object the toolkit
// made for it before (while it was being built) gives way to the window's own.
void AfxAttachAccessible(QWidget* w);

// An event of NotifyWinEvent for the window of widget w (idChild 0: the
// window itself). EVENT_OBJECT_REORDER compares the parts with what readers
// were last told and announces the parts that came, went or read otherwise;
// after EVENT_OBJECT_DESTROY a part is another object than before.
void AfxNotifyAccessibleEvent(QWidget* w, DWORD event, LONG idChild);

// Whether a reader (through the toolkit) or a test's hook hears the events.
bool AfxAccessibilityHeard();

// w got the keyboard focus: readers are told of the part the window is on.
void AfxAccessibleFocusIn(QWidget* w);

// w (with the focus) scrolled and shows rcShown of the screen: when the part
// a reader is on went out of sight, the reader is taken (through accSelect)
// to the first part in reading order that shows whole, or else shows at all.
void AfxAccessibleScrolled(QWidget* w, const QRect& rcShown);

// Tests: every accessibility event of the windows goes to the hook instead of
// the toolkit, as if a reader listened (the offscreen platform has none).
// An empty hook restores the toolkit.
void AfxSetAccessibleEventHookForTesting(std::function<void(QAccessibleEvent*)> hook);
