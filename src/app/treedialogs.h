// The dialogs of the view's context menu: choosing keys to insert or to
// delete, a key to find, the progress of a long batch, and the window that
// goes through the steps. Their templates and texts are in the resources.
#pragma once

#include "dialog.h"
#include "treeedit.h"

#include <functional>
#include <vector>

// Insert (IDD_INSERT_KEYS): the keys (one, a list, ranges) and their value
// (one of the sample names, a text of one's own, or IDS_VALUE_RANDOM, the
// random one). OK only with keys that
// parse: a fault is told once, naming the token, and the dialog stays.
class CInsertKeysDlg : public CDialog {
public:
    explicit CInsertKeysDlg(CWnd* pParent = nullptr);

    CString m_strKeys;
    CString m_strValue; // IDS_VALUE_RANDOM's text unless chosen otherwise
    // After IDOK: the keys, and the value as the batch takes it.
    std::vector<CKeyToken> m_tokens;
    CValueChoice m_value;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
};

// Delete (IDD_DELETE_KEYS): the keys (one, a list, ranges), in the insert
// dialog's syntax, told and refused alike.
class CDeleteKeysDlg : public CDialog {
public:
    explicit CDeleteKeysDlg(CWnd* pParent = nullptr);

    CString m_strKeys;
    std::vector<CKeyToken> m_tokens; // after IDOK

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

// Find (IDD_FIND_KEY): one key.
class CFindKeyDlg : public CDialog {
public:
    explicit CFindKeyDlg(CWnd* pParent = nullptr);

    CString m_strKey;
    int m_nKey = 0; // after IDOK

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

// The progress of a long insert (or delete), with its cancel button; the
// window stays responsive while the batch goes on in slices, and the user
// reaches no other window meanwhile.
class CInsertProgressDlg : public CDialog {
public:
    CInsertProgressDlg() = default;
    // Shows the dialog over pParent; FALSE when it could not be made.
    BOOL Open(CWnd* pParent, long long nTotal, bool bDelete = false);
    void Show(long long nDone);
    BOOL IsCancelled() const { return m_bCancelled; }

protected:
    // The cancel button (and Escape, and the close box) ask the insert to stop.
    void OnCancel() override;

private:
    long long m_nTotal = 0;
    bool m_bDelete = false;
    BOOL m_bCancelled = FALSE;
};

// The steps (IDD_STEPS): a small window of the frame that says which step is shown
// and takes the keys that move between them: Left and Right one step,
// Home and End to the first and last, Escape closes it. Made with new, it
// deletes itself once its window is gone.
class CStepsDlg : public CDialog {
public:
    // pfnShow(nStep) shows step nStep; pfnClosed is called once the window
    // is gone, just before the object goes (Forget: not at all).
    CStepsDlg(std::function<void(long long)> pfnShow, std::function<void()> pfnClosed);

    BOOL Open(CWnd* pParent);
    // The caption of the step shown (its window's title and its line).
    void SetCaption(const CString& strCaption);
    void Forget() { m_pfnShow = nullptr; m_pfnClosed = nullptr; }
    long long m_nStep = 0;
    long long m_nSteps = 0;

    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);

protected:
    void PostNcDestroy() override;

private:
    std::function<void(long long)> m_pfnShow;
    std::function<void()> m_pfnClosed;

    DECLARE_MESSAGE_MAP()
};
