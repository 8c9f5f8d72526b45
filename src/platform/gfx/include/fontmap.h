// Which installed font a face name asked for resolves to on this system,
// and its ascent: asked of fontconfig and FreeType, so that a picture can
// place its texts without a window toolkit. The toolkit's side
// (AfxInstallFontSubstitutes, toolkitfontmap.h) resolves the same names through the same
// table, and both end at the same installed family.
#pragma once

#include "gdiobj.h"

// A Windows face name the program asks for ("굴림체") and the installed family
// that stands in for it.
struct AfxFontSubstitute {
    const char16_t* pszFace;
    const char16_t* pszFamily;
};
// The table, ended by an entry with null names.
const AfxFontSubstitute* AfxGetFontSubstitutes();

// The family the system draws for this font: the face itself when it is
// installed, else its substitute from the table when that is, else what
// fontconfig offers in its place. Empty when nothing could be asked.
CString AfxGetResolvedFontFamily(const LOGFONT& lf);
// The pixel size the system draws for this font (a LOGFONT height of 0 is
// the pictures' default, 16).
int AfxGetResolvedFontPixelSize(const LOGFONT& lf);
// The ascent in pixels of this font as the system draws it: from the top of
// a line of text to its baseline (the font's horizontal header, scaled to
// the pixel size and rounded, as the toolkit's metrics give it).
int AfxGetFontAscent(const LOGFONT& lf);
