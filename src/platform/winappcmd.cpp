// CWinApp's standard commands that work with files and printers. They are
// kept apart so that opening files and printer set-up can grow here.
#include "winapp.h"

#include "diag.h"

void CWinApp::OnFileOpen()
{
    // No file dialog yet: opening files arrives with the file commands.
    TRACE("%s", "Open: not available yet\n");
}

void CWinApp::OnFilePrintSetup()
{
    // No printer set-up yet: it arrives with printing.
    TRACE("%s", "Print Setup: not available yet\n");
}
