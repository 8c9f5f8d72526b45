// Which installed font a face name asked for resolves to on this system,
// and its ascent: asked of fontconfig and FreeType, so that a picture can
// place its texts without a window toolkit. The toolkit's side
// (AfxInstallFontSubstitutes, toolkitfontmap.h) resolves the same names through the same
// table, and both end at the same installed family.
#pragma once

#include "gdiobj.h"

#include <string>
#include <vector>

// Loads fontconfig and FreeType, once, and makes fontconfig's configuration
// one that writes no font cache: the system's caches are read, and a run
// short of memory cannot leave one listing almost no fonts for every
// program after it. The first font resolved does it, and every start of the
// toolkit (toolkitlog.h), which then uses the same configuration. FALSE
// when no such configuration could be made (fontconfig is missing, or
// memory ran out): fonts are then not asked of fontconfig at all, which
// would make its own.
BOOL AfxPrepareFonts();

// A Windows face name the program asks for ("굴림체") and the installed family
// that stands in for it.
struct AfxFontSubstitute {
    const char16_t* pszFace;
    const char16_t* pszFamily;
};
// The table, ended by an entry with null names.
const AfxFontSubstitute* AfxGetFontSubstitutes();
// Windows' Korean fixed-pitch face, the first of the table: the Korean face
// names a program asks for are written in the table's file only.
extern const WCHAR kAfxFaceGulimChe[];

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

// The shapes of a text in the font the system draws for a record, from the
// installed font's own outlines, so that a picture can carry them and look
// the same where the font is not installed.
struct AfxGlyph {
    unsigned nIndex; // in the font
    double dX;       // the glyph's origin from the text's start, in pixels
};
struct AfxTextGlyphs {
    // Names the font's file, face and pixel size: one glyph index under one
    // name has one outline.
    std::string strFont;
    // One per character, each placed by the advances of those before it.
    std::vector<AfxGlyph> glyphs;
    double dWidth = 0; // the advances of all of them
};
// FALSE when there is no outline font to read, or it has no glyph for one
// of the characters (the picture then names the font and leaves the
// drawing of the text to its reader).
bool AfxGetTextGlyphs(const LOGFONT& lf, const CString& text, AfxTextGlyphs& shapes);

// A glyph's outline at the record's pixel size: closed contours of lines
// and quadratic and cubic Bezier curves, in pixels, from the glyph's origin
// on the baseline, y growing downwards. Filled by the nonzero rule. Empty for
// a glyph without one (a space) or that could not be read.
struct AfxOutlinePart {
    char chVerb; // 'M' (a contour's start), 'L', 'Q' (control point, end) or 'C' (two, end)
    double pts[3][2];
};
std::vector<AfxOutlinePart> AfxGetGlyphOutline(const LOGFONT& lf, unsigned nGlyph);
