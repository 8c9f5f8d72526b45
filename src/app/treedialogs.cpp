/*
 * Turns typed text into keys for the tree, reports a batch's progress and moves between recorded
 * steps. In the key dialogs, DoDataExchange copies the fields both ways and, on the way back,
 * parses the text through one shared helper; a fault is told by FailOn, and the tokens or the key
 * are set only when the text is accepted. The progress window has to be opened before Show has
 * controls to fill, and its cancel button only raises a flag for the owner to poll. The steps
 * window asks for a step through a callback and deletes itself once its window is gone.
 */
#include "treedialogs.h"

#include "controls.h"
#include "msgbox.h"
#include "resource.h"
#include "winapp.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace {

// A failed exchange: the message, then the field again with its text chosen.
void FailOn(CDataExchange* pDX, int nIDC, const CString& strMessage)
{
    AfxMessageBox(strMessage, MB_OK | MB_ICONEXCLAMATION);
    auto* pDialog = static_cast<CDialog*>(pDX->m_pDlgWnd);
    // Only an edit control can have its text selected; for another kind of control the message
    // alone is shown before the exchange fails.
    if (auto* pEdit = DYNAMIC_DOWNCAST(CEdit, pDialog->GetDlgItem(nIDC))) {
        pEdit->SetFocus();
        pEdit->SetSel(0, -1);
    }
    pDX->Fail();
}

// The keys of a field in the key syntax (ParseKeyList, no values): false
// after telling the fault, naming its token, or that the keys of a batch
// (an insert, bDelete a delete) would not fit in memory.
bool ExchangeKeyList(CDataExchange* pDX, int nIDC, const CString& strKeys, std::vector<CKeyToken>& tokens,
                     std::optional<bool> batch = std::nullopt)
{
    // Parsing goes into a local vector because ParseKeyList appends as it reads, so a fault in the
    // third token would otherwise leave two in the caller's list.
    std::vector<CKeyToken> parsed;
    CKeyListError error;
    if (!ParseKeyList(strKeys, false, parsed, error)) {
        FailOn(pDX, nIDC, FormatKeyListError(error));
        return false;
    }
    CString strError;
    // Without a batch, as for a find, the memory check is skipped; false checks for an insert and
    // true for a delete.
    if (batch && !CheckBatchFits(CountKeyTokens(parsed), *batch, strError)) {
        FailOn(pDX, nIDC, strError);
        return false;
    }
    tokens = std::move(parsed);
    return true;
}
} // namespace

CInsertKeysDlg::CInsertKeysDlg(CWnd* pParent) : CDialog(IDD_INSERT_KEYS, pParent), m_strValue(AfxLoadText(IDS_VALUE_RANDOM))
{
}

BOOL CInsertKeysDlg::OnInitDialog()
{
    // The list is filled before the base class's OnInitDialog, which as in MFC does the first
    // exchange and puts m_strValue into the combo box.
    if (auto* pCombo = DYNAMIC_DOWNCAST(CComboBox, GetDlgItem(IDC_VALUE))) {
        pCombo->AddString(AfxLoadText(IDS_VALUE_RANDOM));
        for (const CString& strName : g_SampleValues)
            pCombo->AddString(strName);
    }
    return CDialog::OnInitDialog();
}

void CInsertKeysDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_KEYS, m_strKeys);
    DDX_Text(pDX, IDC_VALUE, m_strValue);
    if (!pDX->m_bSaveAndValidate)
        return;
    if (!ExchangeKeyList(pDX, IDC_KEYS, m_strKeys, m_tokens, false))
        return;
    // The choice starts afresh on each OK, so a sample or text from an earlier try is not kept.
    // The random text is tested first, then the sample names; whatever else was typed, even
    // nothing, becomes the value itself.
    m_value = CValueChoice();
    if (m_strValue == AfxLoadText(IDS_VALUE_RANDOM))
        return;
    for (int i = 0; i < kSampleValueCount; ++i)
        if (m_strValue == g_SampleValues[i]) {
            m_value.nKind = CValueChoice::Sample;
            m_value.nSample = i;
            return;
        }
    m_value.nKind = CValueChoice::Text;
    m_value.strText = m_strValue;
}

CDeleteKeysDlg::CDeleteKeysDlg(CWnd* pParent) : CDialog(IDD_DELETE_KEYS, pParent) {}

void CDeleteKeysDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_KEYS, m_strKeys);
    if (pDX->m_bSaveAndValidate)
        ExchangeKeyList(pDX, IDC_KEYS, m_strKeys, m_tokens, true);
}

CFindKeyDlg::CFindKeyDlg(CWnd* pParent) : CDialog(IDD_FIND_KEY, pParent) {}

void CFindKeyDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_FIND_KEY, m_strKey);
    if (!pDX->m_bSaveAndValidate)
        return;
    std::vector<CKeyToken> tokens;
    if (!ExchangeKeyList(pDX, IDC_FIND_KEY, m_strKey, tokens))
        return;
    // Both counts matter: "3 4" is two tokens, while "3-9" is one token with seven keys. "5-5"
    // passes as the single key 5.
    if (tokens.size() != 1 || tokens.front().GetCount() != 1) {
        // The text as written, without the blanks around it.
        const std::u16string_view text = m_strKey.View();
        // For " 3,4 " the first and last other characters are at 1 and 3, which gives "3,4". The
        // npos case is kept apart because substr throws on it.
        const size_t nFirst = text.find_first_not_of(u" \t,");
        const size_t nLast = text.find_last_not_of(u" \t,");
        const CString strToken(nFirst == std::u16string_view::npos ? std::u16string_view()
                                                                  : text.substr(nFirst, nLast - nFirst + 1));
        CString strMessage;
        AfxFormatString1(strMessage, IDS_FIND_NOT_ONE_KEY, strToken);
        FailOn(pDX, IDC_FIND_KEY, strMessage);
        return;
    }
    m_nKey = tokens.front().nFirst;
}

BOOL CInsertProgressDlg::Open(CWnd* pParent, long long nTotal, bool bDelete)
{
    // Set before the window is made, since Show reads both for its figures and its text.
    m_nTotal = nTotal;
    m_bDelete = bDelete;
    if (!CreateWindowModal(IDD_INSERT_PROGRESS, pParent))
        return FALSE;
    if (bDelete)
        SetWindowText(AfxLoadText(IDS_DELETE_PROGRESS_TITLE));
    // The bar runs in thousandths because a batch's total is 64 bits wide and the bar's position
    // is an int.
    if (auto* pBar = DYNAMIC_DOWNCAST(CProgressCtrl, GetDlgItem(IDC_PROGRESS)))
        pBar->SetRange32(0, 1000);
    Show(0);
    return TRUE;
}

void CInsertProgressDlg::Show(long long nDone)
{
    // 250 keys of 2000 give position 125; a total of zero stays at 0 instead of dividing by it.
    if (auto* pBar = DYNAMIC_DOWNCAST(CProgressCtrl, GetDlgItem(IDC_PROGRESS)))
        pBar->SetPos(m_nTotal > 0 ? static_cast<int>(nDone * 1000 / m_nTotal) : 0);
    if (CWnd* pText = GetDlgItem(IDC_PROGRESS_TEXT)) {
        CString strText;
        AfxFormatString2(strText, m_bDelete ? IDS_DELETE_PROGRESS : IDS_INSERT_PROGRESS, CString::FromUtf8(std::to_string(nDone)),
                         CString::FromUtf8(std::to_string(m_nTotal)));
        pText->SetWindowText(strText);
    }
}

// The base class's OnCancel is not called, so the dialog stays up until its owner sees the flag.
void CInsertProgressDlg::OnCancel()
{
    // The insert stops at its next slice and takes the window down.
    m_bCancelled = TRUE;
}

BEGIN_MESSAGE_MAP(CStepsDlg, CDialog)
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CStepsDlg::CStepsDlg(std::function<void(long long)> pfnShow, std::function<void()> pfnClosed)
    : m_pfnShow(std::move(pfnShow)), m_pfnClosed(std::move(pfnClosed))
{
}

BOOL CStepsDlg::Open(CWnd* pParent)
{
    return Create(IDD_STEPS, pParent);
}

void CStepsDlg::SetCaption(const CString& strCaption)
{
    SetWindowText(strCaption);
    if (CWnd* pText = GetDlgItem(IDC_STEP_TEXT))
        pText->SetWindowText(strCaption);
}

void CStepsDlg::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    (void)nRepCnt;
    (void)nFlags;
    // The handler never writes m_nStep: it passes the wanted step to m_pfnShow, and the field has
    // to be updated from outside the class.
    long long nStep = m_nStep;
    switch (nChar) {
    case VK_LEFT:
        nStep = std::max(1LL, m_nStep - 1);
        break;
    case VK_RIGHT:
        nStep = std::min(m_nSteps, m_nStep + 1);
        break;
    case VK_HOME:
        nStep = 1;
        break;
    case VK_END:
        nStep = m_nSteps;
        break;
    default:
        return;
    }
    // Right on the last step gives the same number and so no call; the lower bound stops End from
    // asking for step 0.
    if (nStep != m_nStep && nStep >= 1 && m_pfnShow)
        m_pfnShow(nStep);
}

void CStepsDlg::PostNcDestroy()
{
    // The callback is a member, so it has to run before the delete, and nothing may touch the
    // object afterwards. After Forget it is empty, and calling an empty std::function would throw.
    if (m_pfnClosed)
        m_pfnClosed();
    delete this;
}
