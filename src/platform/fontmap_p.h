// Private to the platform: Qt fonts for LOGFONT records.
#pragma once

#include "gdiobj.h"

#include <QFont>
#include <QString>

inline QString AfxToQString(const CString& s)
{
    return QString::fromUtf16(s.GetString(), s.GetLength());
}
inline CString AfxFromQString(const QString& s)
{
    return CString(reinterpret_cast<const WCHAR*>(s.utf16()), static_cast<int>(s.size()));
}

// A QFont for the record, with the face substitutes installed.
QFont AfxQFontFromLogFont(const LOGFONT& lf);
