// The few Win32 calls the program makes, on this system's terms.
#pragma once

#include "wintypes.h"

#include <cstdarg>
#include <string>

// Milliseconds since the system started, as a 32-bit count that wraps
// after about 49.7 days.
DWORD GetTickCount();

// Makes GetTickCount return a fixed value (tests, a given seed) until
// AfxResetTickCount; or reads it from a function of one's own.
using AFX_TICKCOUNT_SOURCE = DWORD (*)();
void AfxFixTickCount(DWORD dwTicks);
void AfxSetTickCountSource(AFX_TICKCOUNT_SOURCE pfnSource);
void AfxResetTickCount();

// Formats into lpOut, which must hold 1024 code units, as wsprintf does:
// flags '-' and '0', a width, the size prefixes 'l', 'h' and 'I64', and
// the conversions d, i, u, x, X, c, s (a wide string), S (a UTF-8 string)
// and %%. Returns the number of code units written, without the zero.
int wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...);
int wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist);

// The same formatting into a growing string, for traces and messages.
std::u16string AfxFormatWide(LPCWSTR lpFmt, va_list arglist);
