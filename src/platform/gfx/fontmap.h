// Which installed font a face name asked for resolves to on this system.
#pragma once

#include "gdiobj.h"

// Makes the Windows face names the program asks for (such as "굴림체")
// resolve to the installed Korean fonts. Runs once; needs a Gui application.
void AfxInstallFontSubstitutes();
// The family the system actually draws for this font.
CString AfxGetResolvedFontFamily(const LOGFONT& lf);
// The pixel size the system actually draws for this font.
int AfxGetResolvedFontPixelSize(const LOGFONT& lf);
// The ascent in pixels of this font as the system draws it: from the top of
// a line of text to its baseline.
int AfxGetFontAscent(const LOGFONT& lf);
