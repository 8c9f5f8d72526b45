// Drawing into a picture file of any format, with the toolkit's writers for
// PNG and PDF (renderfile.h writes SVG without them).
#pragma once

#include "renderfile.h"

// Draws a picture of the given size into the file: the draw function gets
// a context with the platform defaults on a white page, one unit one pixel
// (PDF at 96 dots per inch). The file is written beside the target under
// a temporary name and renamed over it at the end, so that a failure leaves
// nothing half-written. On failure returns FALSE with a message in strError.
BOOL AfxRenderPicture(const CString& strPath, CSize size, const std::function<void(CDC&)>& draw, CString& strError);
