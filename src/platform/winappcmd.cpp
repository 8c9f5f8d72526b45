// CWinApp's standard commands that work with files and printers. They are
// kept apart so that opening files and printer set-up can grow here.
#include "winapp.h"

#include "diag.h"
#include "printdlg.h"

void CWinApp::OnFileOpen()
{
    // No file dialog yet: opening files arrives with the file commands.
    TRACE("%s", "Open: not available yet\n");
}

void CWinApp::OnFilePrintSetup()
{
    // The choice made here is kept for the later prints of this run.
    CPrintDialog dlg(TRUE);
    dlg.DoModal();
}
