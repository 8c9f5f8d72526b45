/*
 * Handles the print-preview command with an empty body, so nothing happens.
 */
#include "view.h"

void CView::OnFilePrintPreview() {}
