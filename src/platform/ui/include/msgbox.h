// Message boxes: a text, the application's name as the caption, an icon and
// Korean buttons ("확인", "취소", "예", "아니요", ...) chosen by the MB_* type.
#pragma once

#include "cstring.h"
#include "stdids.h"
#include "wintypes.h"

#include <functional>

// Shows a modal box owned by the main window; returns the id of the button
// that ended it (IDOK, IDCANCEL, IDYES, IDNO, ...). Escape and the close box
// give IDCANCEL where the box has a cancel button, IDOK in a plain MB_OK box,
// and nothing in a yes/no box.
int AfxMessageBox(LPCWSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// The same with string nIDPrompt as the text.
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = static_cast<UINT>(-1));

// One box that was asked for.
struct AfxMessageBoxRecord {
    CString strText;
    CString strCaption;
    UINT nType = MB_OK;
    UINT nIDHelp = 0;
};

// Test hook: while set, a box is not shown; the hook gets what it would
// have shown and returns the button id to report. Returns the hook it replaces;
// an empty hook shows real boxes again.
using AfxMessageBoxHook = std::function<int(const AfxMessageBoxRecord&)>;
AfxMessageBoxHook AfxSetMessageBoxHook(AfxMessageBoxHook hook);

// For a run that nobody answers (a print from the command line, which ends by
// itself, with no one at a screen perhaps: under the offscreen platform a box
// would wait for ever). While one of these lives, a box is not shown: its
// text goes to standard error as one line, "strPrefix: text" (the box's lines
// joined by spaces), and it answers as Escape would, or with its safest
// button (cancel, no, abort, OK). A test hook set before stays in force.
class CMessageBoxesToStderr {
public:
    explicit CMessageBoxesToStderr(const CString& strPrefix);
    ~CMessageBoxesToStderr();
    CMessageBoxesToStderr(const CMessageBoxesToStderr&) = delete;
    CMessageBoxesToStderr& operator=(const CMessageBoxesToStderr&) = delete;
    const CString& Prefix() const { return m_strPrefix; }

private:
    CString m_strPrefix;
    CMessageBoxesToStderr* m_pOuter;
};

// Ends the message box that is showing as if button nResult had been
// pressed. FALSE when no box is showing or it has no such button. For tests
// (and scripted runs) on platforms where nobody can click.
BOOL AfxEndMessageBox(int nResult);
