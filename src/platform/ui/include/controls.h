// The controls of a dialog, as its template makes them: a CDialog gives
// each control its CWnd of the right class, so GetDlgItem(nID) can be
// cast down (DYNAMIC_DOWNCAST) to what the template says it is. Texts go
// through the CWnd's SetWindowText and GetWindowText.
#pragma once

#include "cstring.h"
#include "wnd.h"

// EDITTEXT: one line of text.
class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    // Selects the characters from nStart to nEnd (-1: to the end).
    void SetSel(int nStart, int nEnd);
};

// COMBOBOX: with CBS_DROPDOWN an edit field that also offers a list;
// with CBS_DROPDOWNLIST the list alone. Its window text is the field's.
class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    // Adds a string at the end of the list; its index, or CB_ERR.
    int AddString(LPCWSTR lpszString);
    int GetCount() const;
    // The chosen entry, or CB_ERR when the text is one of the user's own.
    int GetCurSel() const;
    // Chooses entry nSelect (its text fills the field); CB_ERR for none.
    int SetCurSel(int nSelect);
    void GetLBText(int nIndex, CString& rString) const;
};

// A progress bar (PROGRESS_CLASS): a position between the ends of a range.
class CProgressCtrl : public CWnd {
    DECLARE_DYNAMIC(CProgressCtrl)
public:
    void SetRange32(int nLower, int nUpper);
    // The previous position.
    int SetPos(int nPos);
    int GetPos() const;
};
