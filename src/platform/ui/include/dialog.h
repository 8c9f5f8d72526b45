// CDialog: a modal dialog built from a dialog template of the resources,
// with its controls placed in dialog units converted through the dialog's
// font. "확인" (IDOK), "취소" (IDCANCEL), Escape and the caption's close box
// end it through OnOK and OnCancel.
#pragma once

#include "cstring.h"
#include "geometry.h"
#include "stdids.h"
#include "wnd.h"

#include <memory>
#include <vector>

// The context of one data exchange between a dialog's controls and its members.
class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    // Marks the exchange as failed: UpdateData then returns FALSE. (No
    // exception: the caller decides what a failed validation does.)
    void Fail() { m_bFailed = TRUE; }

    BOOL m_bSaveAndValidate; // TRUE: controls to members; FALSE: members to controls
    CWnd* m_pDlgWnd;
    BOOL m_bFailed = FALSE;
};

// Exchanges the text of control nIDC (an edit field, a combo box's field,
// a label) with value.
class CDialog;
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog() = default;
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Builds the dialog from its template and runs it until it ends; returns
    // the result given to EndDialog (IDOK, IDCANCEL), or -1 when the
    // template is missing or the dialog is already running.
    virtual INT_PTR DoModal();
    // Ends a running dialog; DoModal returns nResult. A modeless dialog's
    // window is destroyed.
    void EndDialog(int nResult);

    // Builds the dialog from template nIDTemplate and shows it (when the
    // template has WS_VISIBLE) without waiting: a modeless dialog, owned by
    // pParentWnd's window (the main window without one), which stays usable.
    // FALSE when the template is missing or the dialog already has a window.
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    using CWnd::Create;
    // The same, but until its window is destroyed the user reaches no other
    // window of the program: for work that goes on while it shows (a
    // progress bar with a cancel button), the caller pumping the messages.
    BOOL CreateWindowModal(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    BOOL IsModeless() const { return m_bModeless; }

    // Called once the controls exist, before the dialog shows: fills the
    // controls from the members. TRUE lets the first control take the focus.
    virtual BOOL OnInitDialog();
    // Runs DoDataExchange in the given direction; FALSE when it failed.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // The control with this id while the dialog runs, or null.
    CWnd* GetDlgItem(int nID) const;

    // Pixels of dialog units (x horizontal, y vertical) for this dialog's font;
    // valid once the template is loaded.
    void MapDialogRect(LPRECT lpRect) const;
    CSize GetDialogBaseUnits() const { return m_sizeBaseUnits; }

    UINT m_nIDHelp = 0;
    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

protected:
    // IDOK: takes the data from the controls and ends the dialog with IDOK.
    virtual void OnOK();
    // IDCANCEL, Escape, the close box: ends the dialog with IDCANCEL.
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* pDX);

    afx_msg void OnDestroy();

private:
    friend class CDialogBuilder;
    BOOL CreateModeless(UINT nIDTemplate, CWnd* pParentWnd, bool bBlockOwner);
    bool m_bModeless = false;
    std::vector<std::unique_ptr<CWnd>> m_controls;
    CSize m_sizeBaseUnits;
    bool m_bRunning = false;

    DECLARE_MESSAGE_MAP()
};
