// Drawing into a picture file: PNG, SVG or PDF, chosen by the file's extension.
#pragma once

#include "cstring.h"
#include "geometry.h"

#include <functional>

class CDC;

enum class AfxPictureFormat { Unknown, Png, Svg, Pdf };

// By the extension, in any letter case; PNG for a pipe or a device without
// one (/dev/stdout).
AfxPictureFormat AfxPictureFormatFromPath(const CString& strPath);

// Draws a picture of the given size into the file: the draw function gets
// a context with the platform defaults on a white page, one unit one pixel
// (PDF at 96 dots per inch). The file is written beside the target under
// a temporary name and renamed over it at the end, so that a failure leaves
// nothing half-written. On failure returns FALSE with a message in strError.
BOOL AfxRenderPicture(const CString& strPath, CSize size, const std::function<void(CDC&)>& draw, CString& strError);
