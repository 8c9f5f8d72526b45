// Diagnostics: assertions and trace output.
//
// ASSERT, ASSERT_VALID, VERIFY's check and TRACE exist in diagnostic builds
// (_DEBUG) only and compile to nothing otherwise. The reporting functions
// behind them are always there, so that the platform can report misuse it
// detects (such as deleting a selected drawing object) in every build.
#pragma once

#include "wintypes.h"

#include <functional>
#include <string>

class CObject;

// One failed assertion or detected misuse.
struct AfxAssertReport {
    const char* pszFile; // source file, or null
    int nLine;
    std::string message; // the failed expression or a description
};

// Receives every report; returns TRUE to ask for a debugger break. The
// default writes the report to the trace sink and asks for no break.
using AfxAssertHook = std::function<BOOL(const AfxAssertReport&)>;
// Installs a hook and returns the one it replaces; an empty hook restores the default.
AfxAssertHook AfxSetAssertHook(AfxAssertHook hook);

// Reports a failure; returns TRUE when the hook asks for a break.
BOOL AfxAssertFailedLine(const char* pszFile, int nLine, const char* pszMessage = nullptr);
void AfxDebugBreak();
// Checks that pOb is not null and runs its AssertValid.
void AfxAssertValidObject(const CObject* pOb, const char* pszFile, int nLine);

// Trace categories and levels: a message is written when its level is at
// most the category's level.
struct AfxTraceCategory {
    const char* pszName;
    UINT nLevel;
};
extern AfxTraceCategory traceGeneral;
extern AfxTraceCategory traceAppMsg;

struct AfxTraceRecord {
    const char* pszFile;
    int nLine;
    const char* pszCategory;
    UINT nLevel;
    std::string message; // UTF-8
};
using AfxTraceSink = std::function<void(const AfxTraceRecord&)>;
// Installs a sink and returns the one it replaces; an empty sink restores the default (stderr).
AfxTraceSink AfxSetTraceSink(AfxTraceSink sink);

// printf-style, UTF-8 format; and a wide format with wsprintfW's conversions.
void AfxTrace(const char* pszFile, int nLine, const AfxTraceCategory& category, UINT nLevel, const char* pszFormat, ...)
    __attribute__((format(printf, 5, 6)));
void AfxTrace(const char* pszFile, int nLine, const AfxTraceCategory& category, UINT nLevel, const WCHAR* pszFormat, ...);
void AfxTrace(const char* pszFile, int nLine, const char* pszFormat, ...) __attribute__((format(printf, 3, 4)));
void AfxTrace(const char* pszFile, int nLine, const WCHAR* pszFormat, ...);

#ifdef _DEBUG
#define ASSERT(f)                                                                                                      \
    do {                                                                                                               \
        if (!(f) && ::AfxAssertFailedLine(__FILE__, __LINE__, #f))                                                     \
            ::AfxDebugBreak();                                                                                         \
    } while (0)
#define VERIFY(f) ASSERT(f)
#define ASSERT_VALID(pOb) ::AfxAssertValidObject(pOb, __FILE__, __LINE__)
#define TRACE(...) ::AfxTrace(__FILE__, __LINE__, __VA_ARGS__)
#define ATLTRACE2(category, level, ...) ::AfxTrace(__FILE__, __LINE__, category, level, __VA_ARGS__)
#define DEBUG_ONLY(f) (f)
#else
#define ASSERT(f) ((void)0)
#define VERIFY(f) ((void)(f))
#define ASSERT_VALID(pOb) ((void)0)
#define TRACE(...) ((void)0)
#define ATLTRACE2(category, level, ...) ((void)0)
#define DEBUG_ONLY(f) ((void)0)
#endif
