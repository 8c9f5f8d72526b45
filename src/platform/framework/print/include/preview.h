// Print preview: the pages that printing makes, shown inside the main frame
// in place of the view, with a bar of its own (print, next and previous
// page, one or two pages, zoom in and out, close). Closing it (the button
// or Escape) puts the view back as it was, with its scroll position and the
// frame's bars.
#pragma once

#include "wintypes.h"

class CFrameWnd;
class CView;

// Opens the preview of the view's pages in its frame (CView::OnFilePrintPreview):
// nothing when the frame shows one already or the view's preparation says no.
void AfxShowPrintPreview(CView* pView);

// The frame's preview while one is open, for tests and the frame; null otherwise.
BOOL AfxIsPrintPreviewOpen(const CFrameWnd* pFrame);
// Closes the frame's preview; FALSE when none was open.
BOOL AfxClosePrintPreview(CFrameWnd* pFrame);
