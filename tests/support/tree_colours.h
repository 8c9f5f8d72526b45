// The drawing's colours (korvalithtree.h) as the tests and benchmarks look
// for them: in a picture's pixels, in an SVG file and in a recorded
// drawing's calls.
#pragma once

#include "gdiobj.h"
#include "korvalithtree.h"
#include "wintypes.h"

#include <QColor>

#include <string>

inline QColor QtColour(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

inline QRgb QtRgb(COLORREF c)
{
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A one-pixel solid pen of the colour as a recording writes it
// ("pen(solid,1,#0000ff)").
inline std::string SolidPenText(COLORREF c)
{
    return CPen(PS_SOLID, 1, c).Describe();
}
