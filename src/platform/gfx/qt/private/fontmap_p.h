// Private to the platform: Qt fonts for LOGFONT records.
#pragma once

#include "gdiobj.h"

#include "qtstring_p.h"

#include <QFont>

// A QFont for the record, with the face substitutes installed.
QFont AfxQFontFromLogFont(const LOGFONT& lf);
