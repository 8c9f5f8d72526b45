// CPrintDialog: the print dialog (Qt's, in Korean, with the system's
// printers and printing to a PDF file) and the printer-setup dialog. Both
// work on the run's printer choice: what the user picks (printer or PDF
// file, paper, orientation) is kept for later prints until the program ends.
#pragma once

#include "cstring.h"
#include "wintypes.h"

#include <functional>
#include <memory>

class CWnd;
class CPrintSettings;

// Paper sizes and orientations, as the dialogs report them.
constexpr short DMPAPER_LETTER = 1;
constexpr short DMPAPER_LEGAL = 5;
constexpr short DMPAPER_A3 = 8;
constexpr short DMPAPER_A4 = 9;
constexpr short DMPAPER_B5 = 13;
constexpr short DMORIENT_PORTRAIT = 1;
constexpr short DMORIENT_LANDSCAPE = 2;

class CPrintDialog {
public:
    // bPrintSetupOnly: the printer-setup dialog instead of the print dialog.
    explicit CPrintDialog(BOOL bPrintSetupOnly, CWnd* pParentWnd = nullptr);
    virtual ~CPrintDialog();
    CPrintDialog(const CPrintDialog&) = delete;
    CPrintDialog& operator=(const CPrintDialog&) = delete;

    // Shows the dialog on the kept choice; IDOK keeps what the user chose, IDCANCEL changes nothing.
    virtual INT_PTR DoModal();

    // The choice the dialog shows or has made. The device name is empty for a PDF file.
    CString GetDeviceName() const;
    void SetDeviceName(LPCWSTR lpszDevice);
    BOOL PrintToFile() const;
    CString GetFileName() const;
    void SetFileName(LPCWSTR lpszPath); // a PDF file; clears the device name
    short GetPaperSize() const;
    void SetPaperSize(short nPaper);
    short GetOrientation() const;
    void SetOrientation(short nOrientation);
    // The page range the user asked for; 0 for the whole document.
    UINT GetFromPage() const { return m_nFromPage; }
    UINT GetToPage() const { return m_nToPage; }
    void SetPageRange(UINT nFrom, UINT nTo)
    {
        m_nFromPage = nFrom;
        m_nToPage = nTo;
    }

    // The pages the document has, for the dialog's range fields.
    UINT m_nMinPage = 1;
    UINT m_nMaxPage = 0xFFFF;
    const BOOL m_bPrintSetupOnly;

    // The dialog's working copy of the choice (platform only).
    CPrintSettings& Settings() { return *m_pSettings; }

private:
    INT_PTR RunPrintDialog();
    INT_PTR RunSetupDialog(LPCWSTR lpszTitle);

    CWnd* m_pParentWnd;
    std::unique_ptr<CPrintSettings> m_pSettings;
    UINT m_nFromPage = 0;
    UINT m_nToPage = 0;
};

// Test hook: while set, DoModal shows nothing; the hook gets the dialog (it
// may change the choice) and returns IDOK or IDCANCEL. Returns the hook it
// replaces; an empty hook shows real dialogs again.
using AfxPrintDialogHook = std::function<INT_PTR(CPrintDialog&)>;
AfxPrintDialogHook AfxSetPrintDialogHook(AfxPrintDialogHook hook);

// Forgets the kept choice: back to the system's default printer and A4 paper.
void AfxResetPrinterChoice();
