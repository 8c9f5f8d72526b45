// Drawing into a picture file: PNG, SVG or PDF, chosen by the file's extension.
#pragma once

#include "cstring.h"
#include "geometry.h"

#include <functional>

class CAtomicFile;
class CDC;

enum class AfxPictureFormat { Unknown, Png, Svg, Pdf };

// By the extension, in any letter case; PNG for a pipe or a device without
// one (/dev/stdout).
AfxPictureFormat AfxPictureFormatFromPath(const CString& strPath);
// The extensions of the picture files, as a message names them (".png, .svg, .pdf").
CString AfxPictureExtensions();
// Whether a toolkit's encoder writes the format (PNG, PDF): the others (SVG)
// are written here, also by a program that loads no toolkit.
bool AfxPictureNeedsToolkit(AfxPictureFormat format);

// How a toolkit writes the formats other than SVG (PNG, PDF) into the open
// file: TRUE when the picture is in it; FALSE with nErrno set when the
// reason is known (ENOMEM: the picture did not fit in memory).
using AfxPictureEncoder = BOOL (*)(AfxPictureFormat format, CAtomicFile& file, CSize size,
                                   const std::function<void(CDC&)>& draw, int& nErrno);
// AfxRenderPicture with the other formats written by encode. Without one (a
// program that loads no toolkit) only SVG is written; the others are refused.
// AfxRenderPicture (toolkitrenderfile.h) is this with the toolkit's writers.
BOOL AfxRenderPictureWith(const CString& strPath, CSize size, const std::function<void(CDC&)>& draw,
                          AfxPictureEncoder encode, CString& strError);

// What the writers say when strPath could not be written: the file named as
// it is shown, with the system's reason for nErrno when not 0. For a
// caller that fails before the writing (memory running out while the
// drawing is prepared), so that the reason reads the same.
CString AfxPictureNotWrittenText(const CString& strPath, int nErrno);

// Runs a picture's drawing; when it throws (memory ran out), the context lets
// go of what the drawing had selected before the unwinding.
void AfxDrawPictureSafely(CDC& dc, const std::function<void(CDC&)>& draw);
