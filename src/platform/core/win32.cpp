/*
 * Answers a handful of Win32 calls without Windows: a tick count, wsprintf-style formatting, and
 * start-up calls for common controls and OLE that have almost nothing to do. The tick count goes
 * through one function pointer, so the clock can be swapped for a fixed value or another source.
 * The formatting calls meet in AfxFormatWide, which builds a string; wvsprintfW copies that into
 * the caller's buffer, cut to size, and handles a plain "%d" by itself. The pointer and the flags
 * are globals shared by all callers.
 */
#include "win32.h"

#include "commctrl.h"
#include "oleinit.h"

#include "cstring.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace {

DWORD SystemTickCount()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Counted in 64 bits and then cut to 32: 4294968 seconds are 4294968000 ms, which comes out as
    // 704.
    const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<DWORD>(ms); // wraps like the real count
}

DWORD g_dwFixedTicks = 0;
DWORD FixedTickCount() { return g_dwFixedTicks; }

AFX_TICKCOUNT_SOURCE g_pfnTickSource = &SystemTickCount;

constexpr int kWsprintfLimit = 1024; // the buffer size wsprintf assumes

// The sign comes apart from the digits so that zero padding can go between them: -42 with width 5
// and '0' gives "-0042", with spaces "  -42". Left alignment pads with spaces even if '0' was
// given, since zeros at the end would change the number. A body longer than the width isn't cut.
void AppendPadded(std::u16string& out, std::u16string_view body, size_t nWidth, bool bLeft, char16_t chPad,
                  std::u16string_view sign = {})
{
    const size_t nLen = body.size() + sign.size();
    const size_t nPad = nWidth > nLen ? nWidth - nLen : 0;
    if (bLeft) {
        out += sign;
        out += body;
        out.append(nPad, u' ');
    } else if (chPad == u'0') {
        out += sign;
        out.append(nPad, u'0');
        out += body;
    } else {
        out.append(nPad, u' ');
        out += sign;
        out += body;
    }
}

// Digits come out lowest first and are reversed. The do loop runs at least once, so 0 gives "0";
// 24 units hold the 20 decimal digits of the largest 64-bit value.
std::u16string Digits(std::uint64_t v, unsigned base, bool bUpper)
{
    const char* digits = bUpper ? "0123456789ABCDEF" : "0123456789abcdef";
    char16_t buf[24];
    int n = 0;
    do {
        buf[n++] = static_cast<char16_t>(digits[v % base]);
        v /= base;
    } while (v);
    std::u16string s(buf, buf + n);
    std::reverse(s.begin(), s.end());
    return s;
}

std::u16string Utf8ToUtf16(const char* psz)
{
    return std::u16string(CString::FromUtf8(psz).View());
}

} // namespace

DWORD GetTickCount()
{
    return g_pfnTickSource();
}

void AfxFixTickCount(DWORD dwTicks)
{
    g_dwFixedTicks = dwTicks;
    g_pfnTickSource = &FixedTickCount;
}

void AfxSetTickCountSource(AFX_TICKCOUNT_SOURCE pfnSource)
{
    g_pfnTickSource = pfnSource ? pfnSource : &SystemTickCount;
}

void AfxResetTickCount()
{
    g_pfnTickSource = &SystemTickCount;
}

std::u16string AfxFormatWide(LPCWSTR lpFmt, va_list arglist)
{
    std::u16string out;
    if (!lpFmt)
        return out;
    for (const WCHAR* p = lpFmt; *p; ++p) {
        if (*p != u'%') {
            out += *p;
            continue;
        }
        ++p;
        if (*p == u'%') {
            out += u'%';
            continue;
        }
        bool bLeft = false;
        char16_t chPad = u' ';
        // Zeros here are flags, so "%08x" means zero padding and width 8. '#' is accepted and has
        // no effect.
        for (; *p == u'-' || *p == u'0' || *p == u'#'; ++p) {
            if (*p == u'-')
                bLeft = true;
            else if (*p == u'0')
                chPad = u'0';
        }
        size_t nWidth = 0;
        for (; *p >= u'0' && *p <= u'9'; ++p)
            nWidth = nWidth * 10 + static_cast<size_t>(*p - u'0');
        bool b64 = false;
        // 'l' and 'h' are only skipped: LONG and DWORD are 32 bits here and shorter types are
        // promoted, so the argument is read as an int. I64 makes the integer conversions read 64
        // bits.
        if (*p == u'l' || *p == u'h') {
            ++p;
        } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
            b64 = true;
            p += 3;
        }
        switch (*p) {
        case u'd':
        case u'i': {
            const std::int64_t v = b64 ? va_arg(arglist, std::int64_t) : va_arg(arglist, int);
            // Negating as unsigned avoids overflow for the lowest value: -9223372036854775808 has
            // a magnitude that no int64_t can hold.
            const std::uint64_t mag = v < 0 ? 0u - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
            AppendPadded(out, Digits(mag, 10, false), nWidth, bLeft, chPad, v < 0 ? u"-" : u"");
            break;
        }
        case u'u':
        case u'x':
        case u'X': {
            const std::uint64_t v = b64 ? va_arg(arglist, std::uint64_t) : va_arg(arglist, unsigned);
            AppendPadded(out, Digits(v, *p == u'u' ? 10 : 16, *p == u'X'), nWidth, bLeft, chPad);
            break;
        }
        case u'c': {
            const char16_t ch = static_cast<char16_t>(va_arg(arglist, int));
            AppendPadded(out, std::u16string_view(&ch, 1), nWidth, bLeft, u' ');
            break;
        }
        case u's': {
            const WCHAR* psz = va_arg(arglist, const WCHAR*);
            AppendPadded(out, psz ? std::u16string_view(psz) : std::u16string_view(u"(null)"), nWidth, bLeft, u' ');
            break;
        }
        case u'S': {
            const char* psz = va_arg(arglist, const char*);
            AppendPadded(out, psz ? Utf8ToUtf16(psz) : std::u16string(u"(null)"), nWidth, bLeft, u' ');
            break;
        }
        case 0:
            return out; // a lone '%' at the end
        default:
            out += *p; // unknown conversions are copied as wsprintf does
            break;
        }
    }
    return out;
}

int wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist)
{
    // A lone "%d" (every key of every repaint) is written straight into the
    // buffer, without the general formatter's strings.
    if (lpFmt && lpFmt[0] == u'%' && lpFmt[1] == u'd' && lpFmt[2] == 0) {
        const int v = va_arg(arglist, int);
        std::uint32_t mag = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
        char16_t buf[12];
        int n = 0;
        do {
            buf[n++] = static_cast<char16_t>(u'0' + mag % 10);
            mag /= 10;
        } while (mag);
        int nOut = 0;
        if (v < 0)
            lpOut[nOut++] = u'-';
        while (n > 0)
            lpOut[nOut++] = buf[--n];
        lpOut[nOut] = 0;
        return nOut;
    }
    const std::u16string s = AfxFormatWide(lpFmt, arglist);
    // Leaves room for the zero, so at most 1023 units are copied and counted, however long the
    // text is.
    const size_t n = std::min(s.size(), static_cast<size_t>(kWsprintfLimit - 1));
    std::memcpy(lpOut, s.data(), n * sizeof(WCHAR));
    lpOut[n] = 0;
    return static_cast<int>(n);
}

int wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...)
{
    va_list args;
    va_start(args, lpFmt);
    const int n = wvsprintfW(lpOut, lpFmt, args);
    va_end(args);
    return n;
}

// Common controls: nothing to register.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce)
{
    return picce && picce->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}

// OLE: nothing to start; tests can make the start fail.
namespace {
bool g_bOleInitFails = false;
bool g_bOleInitialized = false;
} // namespace

BOOL AfxOleInit()
{
    if (g_bOleInitFails)
        return FALSE;
    // Success is remembered: making later starts fail doesn't take this back.
    g_bOleInitialized = true;
    return TRUE;
}

BOOL AfxOleIsInitialized()
{
    return g_bOleInitialized ? TRUE : FALSE;
}

void AfxEnableControlContainer(COccManager* pOccManager)
{
    (void)pOccManager;
}

// Returns the former setting so that a test can put it back.
bool AfxSetOleInitFailsForTesting(bool bFail)
{
    const bool bOld = g_bOleInitFails;
    g_bOleInitFails = bFail;
    return bOld;
}
