// CWinApp's standard printer command; the file commands are in winappfile.cpp.
#include "winapp.h"

#include "diag.h"
#include "printdlg.h"

void CWinApp::OnFilePrintSetup()
{
    // The choice made here is kept for the later prints of this run.
    CPrintDialog dlg(TRUE);
    dlg.DoModal();
}
