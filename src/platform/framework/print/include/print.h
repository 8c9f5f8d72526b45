// The print loop of a view: prepare (the print dialog, or none for a
// direct print), begin, then for every page the view's OnPrepareDC and
// OnPrint (whose default draws with OnDraw), then end. The pages cut the
// whole drawing into page-sized bands, down and across, breaking between
// the drawing's boxes wherever a gap allows it, so that nothing is lost
// and nothing cut in two.
#pragma once

#include "cstring.h"
#include "pagebands.h"
#include "wintypes.h"

#include <utility>
#include <vector>

class CView;
class CPrintInfo;

// Runs the whole print job for the view as the print commands do. TRUE only
// when every page reached the printer or the file; a cancelled dialog gives
// FALSE without drawing anything; a printer or a file that cannot be used
// gives FALSE after one message box.
BOOL AfxPrintView(CView* pView, CPrintInfo& info);

// Prints the view at once, without the dialog (the command line's -p and
// -pt, ID_FILE_PRINT_DIRECT): to the printer named, or to a PDF file when
// the name ends in ".pdf", or to the kept printer choice when it is null or
// empty. The result as AfxPrintView gives it.
BOOL AfxPrintViewDirect(CView* pView, LPCWSTR lpszPrinter = nullptr);
