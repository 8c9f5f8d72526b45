/*
 * Carries trace messages and failed assertions to whoever listens. Each AfxTrace overload formats
 * its arguments into narrow text and passes it to Emit, which drops levels above the category's
 * and lets WriteTrace hand the rest to the installed sink, or to stderr when there is none. A
 * failed assertion asks the installed hook first and becomes a trace record only without one. The
 * sink and the hook are shared by the whole process.
 */
#include "diag.h"

#include "object.h"
#include "win32.h"
#include "cstring.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <vector>

// Level 0 lets only messages of level 0 through until the level is raised.
AfxTraceCategory traceGeneral{"General", 0};
AfxTraceCategory traceAppMsg{"AppMsg", 0};

namespace {

AfxTraceSink& TraceSink()
{
    // Built on first use, so tracing also works from constructors of static objects in other
    // source files.
    static AfxTraceSink sink;
    return sink;
}

AfxAssertHook& AssertHook()
{
    static AfxAssertHook hook;
    return hook;
}

void WriteTrace(const AfxTraceRecord& rec)
{
    if (TraceSink()) {
        TraceSink()(rec);
        return;
    }
    if (rec.pszFile)
        std::fprintf(stderr, "%s(%d): ", rec.pszFile, rec.nLine);
    std::fprintf(stderr, "%s %u: %s", rec.pszCategory, rec.nLevel, rec.message.c_str());
    if (rec.message.empty() || rec.message.back() != '\n')
        std::fputc('\n', stderr);
}

std::string FormatNarrow(const char* pszFormat, va_list args) __attribute__((format(printf, 1, 0)));
std::string FormatNarrow(const char* pszFormat, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    // The first pass only measures, on a copy because vsnprintf uses the list up; the length
    // leaves out the terminator, hence one byte more below.
    const int n = std::vsnprintf(nullptr, 0, pszFormat, copy);
    va_end(copy);
    if (n <= 0)
        return {};
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), pszFormat, args);
    return std::string(buf.data(), static_cast<size_t>(n));
}

void Emit(const char* pszFile, int nLine, const AfxTraceCategory& category, UINT nLevel, std::string message)
{
    if (nLevel > category.nLevel)
        return;
    WriteTrace(AfxTraceRecord{pszFile, nLine, category.pszName, nLevel, std::move(message)});
}

std::string WideToUtf8(const std::u16string& s)
{
    return CString(std::u16string_view(s)).ToUtf8();
}

} // namespace

// Returns the previous hook so that a caller can put it back; an empty hook restores the default
// report.
AfxAssertHook AfxSetAssertHook(AfxAssertHook hook)
{
    AfxAssertHook old = std::move(AssertHook());
    AssertHook() = std::move(hook);
    return old;
}

AfxTraceSink AfxSetTraceSink(AfxTraceSink sink)
{
    AfxTraceSink old = std::move(TraceSink());
    TraceSink() = std::move(sink);
    return old;
}

// TRUE asks the caller to break into the debugger, as AfxAssertValidObject does. Without a hook
// the answer is FALSE and the program goes on. The report skips the level check in Emit, so no
// category setting hides it.
BOOL AfxAssertFailedLine(const char* pszFile, int nLine, const char* pszMessage)
{
    AfxAssertReport report{pszFile, nLine, pszMessage ? pszMessage : "assertion failed"};
    if (AssertHook())
        return AssertHook()(report);
    WriteTrace(AfxTraceRecord{pszFile, nLine, "Assert", 0, "assertion failed: " + report.message});
    return FALSE;
}

void AfxDebugBreak()
{
    std::raise(SIGTRAP);
}

void AfxAssertValidObject(const CObject* pOb, const char* pszFile, int nLine)
{
    if (!pOb) {
        if (AfxAssertFailedLine(pszFile, nLine, "ASSERT_VALID on a null object"))
            AfxDebugBreak();
        return;
    }
    pOb->AssertValid();
}

void AfxTrace(const char* pszFile, int nLine, const AfxTraceCategory& category, UINT nLevel, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    std::string message = FormatNarrow(pszFormat, args);
    va_end(args);
    Emit(pszFile, nLine, category, nLevel, std::move(message));
}

void AfxTrace(const char* pszFile, int nLine, const AfxTraceCategory& category, UINT nLevel, const WCHAR* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    const std::u16string s = AfxFormatWide(pszFormat, args);
    va_end(args);
    Emit(pszFile, nLine, category, nLevel, WideToUtf8(s));
}

void AfxTrace(const char* pszFile, int nLine, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    std::string message = FormatNarrow(pszFormat, args);
    va_end(args);
    Emit(pszFile, nLine, traceGeneral, 0, std::move(message));
}

void AfxTrace(const char* pszFile, int nLine, const WCHAR* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    const std::u16string s = AfxFormatWide(pszFormat, args);
    va_end(args);
    Emit(pszFile, nLine, traceGeneral, 0, WideToUtf8(s));
}
