// Private to the platform: strings across the edge to Qt. Both sides are
// UTF-16, so the code units pass unchanged.
#pragma once

#include "cstring.h"

#include <QString>

#include <string_view>

inline QString AfxToQString(const CString& s)
{
    return QString::fromUtf16(s.GetString(), s.GetLength());
}
inline QString AfxToQString(const WCHAR* psz)
{
    return psz ? QString::fromUtf16(psz) : QString();
}
inline QString AfxToQString(std::u16string_view s)
{
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}
inline CString AfxFromQString(const QString& s)
{
    return CString(reinterpret_cast<const WCHAR*>(s.utf16()), static_cast<int>(s.size()));
}
