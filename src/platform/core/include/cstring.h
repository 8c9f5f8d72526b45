// CString: a string of UTF-16 code units with value semantics.
//
// Copies share one immutable, reference-counted buffer; a string is only
// given a buffer of its own when it is changed (copy on write), so copying
// and assigning never allocate. The reference count is not atomic: like
// the rest of the program's data, strings belong to the one user-interface
// thread.
#pragma once

#include "wintypes.h"

#include <cstddef>
#include <string>
#include <utility>
#include <string_view>

class CString {
public:
    CString() noexcept : m_pchData(EmptyData()) {}
    CString(const WCHAR* psz);
    CString(const WCHAR* pch, int nLength);
    explicit CString(std::u16string_view s) : CString(s.data(), static_cast<int>(s.size())) {}
    CString(const CString& other) noexcept : m_pchData(other.m_pchData) { AddRef(); }
    CString(CString&& other) noexcept : m_pchData(other.m_pchData) { other.m_pchData = EmptyData(); }
    ~CString() { Release(); }

    CString& operator=(const CString& other) noexcept;
    // Inline, as containers move strings from slot to slot: taking over a
    // string costs no call when this one is empty, as a moved-from one is.
    CString& operator=(CString&& other) noexcept
    {
        if (this != &other) {
            if (m_pchData != EmptyData())
                Release();
            m_pchData = other.m_pchData;
            other.m_pchData = EmptyData();
        }
        return *this;
    }
    CString& operator=(const WCHAR* psz);

    // UTF-8 at the edges: files, Qt, tests. Malformed input becomes U+FFFD;
    // so do unpaired surrogates on the way out.
    static CString FromUtf8(std::string_view utf8);
    std::string ToUtf8() const;
    // File names and arguments are bytes, not always UTF-8: FromSystem
    // keeps each byte that is not part of valid UTF-8 as the lone surrogate
    // U+DC80..U+DCFF, and ToSystem gives exactly those bytes back, so that
    // two different names never become one.
    static CString FromSystem(std::string_view bytes);
    std::string ToSystem() const;
    // The string as a message shows it: such kept bytes written as \xNN.
    CString ToDisplay() const;

    int GetLength() const noexcept { return Header()->nLength; }
    bool IsEmpty() const noexcept { return GetLength() == 0; }
    void Empty() noexcept;
    LPCWSTR GetString() const noexcept { return m_pchData; }
    operator LPCWSTR() const noexcept { return m_pchData; }
    std::u16string_view View() const noexcept { return {m_pchData, static_cast<size_t>(GetLength())}; }
    WCHAR GetAt(int nIndex) const noexcept { return m_pchData[nIndex]; }
    WCHAR operator[](int nIndex) const noexcept { return m_pchData[nIndex]; }

    // Negative, zero or positive as in wcscmp (code unit order).
    int Compare(LPCWSTR psz) const noexcept;
    int Compare(const CString& s) const noexcept;

    CString& operator+=(const CString& s);
    CString& operator+=(LPCWSTR psz);
    CString& operator+=(WCHAR ch);

    // Whether two strings share one buffer (for tests of the sharing).
    bool SharesBufferWith(const CString& other) const noexcept { return m_pchData == other.m_pchData; }

    friend bool operator==(const CString& a, const CString& b) noexcept { return a.View() == b.View(); }
    friend bool operator==(const CString& a, LPCWSTR b) noexcept { return a.Compare(b) == 0; }
    friend bool operator<(const CString& a, const CString& b) noexcept { return a.View() < b.View(); }
    friend bool operator!=(const CString& a, const CString& b) noexcept { return !(a == b); }
    friend bool operator!=(const CString& a, LPCWSTR b) noexcept { return !(a == b); }
    friend bool operator>(const CString& a, const CString& b) noexcept { return b < a; }
    friend bool operator<=(const CString& a, const CString& b) noexcept { return !(b < a); }
    friend bool operator>=(const CString& a, const CString& b) noexcept { return !(a < b); }

    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, LPCWSTR b);
    friend CString operator+(LPCWSTR a, const CString& b);

private:
    struct Data {
        int nRefs;   // < 0: the shared empty string, never freed
        int nLength; // code units, without the terminating zero
    };

    // The shared empty string: a header that is never counted, then a zero.
    struct EmptyBlock;
    static EmptyBlock s_emptyString;
    static WCHAR* EmptyData() noexcept;
    static WCHAR* Allocate(int nLength);
    Data* Header() const noexcept { return reinterpret_cast<Data*>(m_pchData) - 1; }
    void AddRef() const noexcept
    {
        if (Header()->nRefs >= 0)
            ++Header()->nRefs;
    }
    void Release() noexcept;
    void Append(const WCHAR* pch, int nLength);

    WCHAR* m_pchData;
};

struct CString::EmptyBlock {
    Data header{-1, 0};
    WCHAR chZero[2] = {0, 0};
};
inline constinit CString::EmptyBlock CString::s_emptyString{};
inline WCHAR* CString::EmptyData() noexcept
{
    static_assert(offsetof(EmptyBlock, chZero) == sizeof(Data)); // Header() finds the header
    return s_emptyString.chZero;
}

// Substring iSubString (from 0) of a string whose parts are separated by
// chSep, as resource strings keep a window's title and its document names, or
// a command's prompt and its tooltip. FALSE, and rString empty, when the
// string has fewer parts.
BOOL AfxExtractSubString(CString& rString, const CString& strFull, int iSubString, WCHAR chSep = u'\n');
