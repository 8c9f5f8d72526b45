/*
 * Holds UTF-16 text in reference-counted buffers and converts it to and from UTF-8 and the
 * system's byte strings. A buffer is one block, a Data header followed by the units and a
 * terminating zero, and m_pchData points at the units behind the header. Assigning one string to
 * another shares the buffer, while appending builds a new one, so the other holders keep their
 * text. FromSystem and ToSystem carry bytes that are not UTF-8 through unchanged; FromUtf8 and
 * ToUtf8 put U+FFFD in their place.
 */
#include "cstring.h"

#include <cstring>
#include <new>

namespace {

int LengthOf(const WCHAR* psz) noexcept
{
    if (!psz)
        return 0;
    const WCHAR* p = psz;
    while (*p)
        ++p;
    return static_cast<int>(p - psz);
}

// Appends the UTF-8 form of cp, one to four bytes by its size; U+AC00 gives EA B0 80. Nothing is
// checked here, so the caller must pass no surrogate and nothing above U+10FFFF.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

// Gives a buffer for nLength units with one reference, already held by the caller, and the
// terminator set. The units themselves are uninitialised and the caller has to fill them.
WCHAR* CString::Allocate(int nLength)
{
    void* p = ::operator new(sizeof(Data) + (static_cast<size_t>(nLength) + 1) * sizeof(WCHAR));
    Data* pData = new (p) Data{1, nLength};
    WCHAR* pch = reinterpret_cast<WCHAR*>(pData + 1);
    pch[nLength] = 0;
    return pch;
}

void CString::Release() noexcept
{
    if (m_pchData == EmptyData())
        return; // never counted, never freed
    Data* pData = Header();
    // A buffer with a negative count is neither counted down nor freed.
    if (pData->nRefs >= 0 && --pData->nRefs == 0)
        ::operator delete(pData);
    m_pchData = EmptyData();
}

CString::CString(const WCHAR* psz) : CString(psz, LengthOf(psz)) {}

// Takes exactly nLength units, zeros among them included; a null pointer or a length of zero or
// less gives the shared empty string and allocates nothing.
CString::CString(const WCHAR* pch, int nLength) : m_pchData(EmptyData())
{
    if (pch && nLength > 0) {
        m_pchData = Allocate(nLength);
        std::memcpy(m_pchData, pch, static_cast<size_t>(nLength) * sizeof(WCHAR));
    }
}

CString& CString::operator=(const CString& other) noexcept
{
    if (m_pchData != other.m_pchData) {
        other.AddRef();
        Release();
        m_pchData = other.m_pchData;
    }
    return *this;
}

CString& CString::operator=(const WCHAR* psz)
{
    // The text is copied before the old buffer is let go, so psz may point into this very string.
    CString s(psz);
    return *this = std::move(s);
}

void CString::Empty() noexcept
{
    Release();
}

int CString::Compare(LPCWSTR psz) const noexcept
{
    const std::u16string_view other(psz ? psz : u"");
    return View().compare(other);
}

int CString::Compare(const CString& s) const noexcept
{
    return View().compare(s.View());
}

void CString::Append(const WCHAR* pch, int nLength)
{
    if (nLength <= 0)
        return;
    const int nOld = GetLength();
    // The old buffer is not extended in place: it may be shared, and pch may point into it. Should
    // the allocation throw, this string is unchanged.
    WCHAR* pNew = Allocate(nOld + nLength);
    std::memcpy(pNew, m_pchData, static_cast<size_t>(nOld) * sizeof(WCHAR));
    std::memcpy(pNew + nOld, pch, static_cast<size_t>(nLength) * sizeof(WCHAR));
    Release();
    m_pchData = pNew;
}

CString& CString::operator+=(const CString& s)
{
    if (IsEmpty())
        return *this = s;
    const CString keep(s); // s may be this very string
    Append(keep.m_pchData, keep.GetLength());
    return *this;
}

CString& CString::operator+=(LPCWSTR psz)
{
    const CString s(psz);
    return *this += s;
}

CString& CString::operator+=(WCHAR ch)
{
    Append(&ch, 1);
    return *this;
}

CString operator+(const CString& a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, LPCWSTR b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(LPCWSTR a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

namespace {

// UTF-8 to UTF-16. A byte that starts no valid sequence becomes U+FFFD, or,
// with bEscape, the lone surrogate U+DC00 + byte, one for each such byte, so
// that the bytes can be given back exactly.
std::u16string DecodeUtf8(std::string_view utf8, bool bEscape)
{
    std::u16string out;
    out.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        const unsigned char c = *p;
        char32_t cp = 0;
        int nMore = 0;
        char32_t minimum = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            nMore = 1;
            // The smallest value that needs this many bytes; C0 80 would decode to 0, below 0x80,
            // and is rejected as overlong.
            minimum = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            nMore = 2;
            minimum = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            nMore = 3;
            minimum = 0x10000;
        } else {
            out += bEscape ? static_cast<char16_t>(0xDC00 + c) : u'\xFFFD';
            ++p;
            continue;
        }
        const unsigned char* pFirst = p;
        ++p;
        int i = 0;
        for (; i < nMore && p < end && (*p & 0xC0) == 0x80; ++i, ++p)
            cp = (cp << 6) | (*p & 0x3F);
        if (i < nMore || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            // With bEscape only the first byte is taken and decoding resumes right after it, so E2
            // 82 41 gives U+DCE2, U+DC82, 'A'. Without it the bytes already read go too, and the
            // same input gives U+FFFD, 'A'.
            if (bEscape) {
                out += static_cast<char16_t>(0xDC00 + c);
                p = pFirst + 1;
            } else {
                out += u'\xFFFD';
            }
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

// Starts at 0x80 because smaller bytes decode as themselves and are never escaped.
bool IsEscapedByte(char16_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

// UTF-16 to UTF-8. Unpaired surrogates become U+FFFD, but with bBytes those
// of U+DC80..U+DCFF give back the byte each stands for.
std::string EncodeUtf8(std::u16string_view s, bool bBytes)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c < 0x80) { // most texts: keys, names, numbers
            out += static_cast<char>(c);
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00));
            ++i;
        } else if (bBytes && IsEscapedByte(c)) {
            out += static_cast<char>(c - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

} // namespace

CString CString::FromUtf8(std::string_view utf8)
{
    return CString(std::u16string_view(DecodeUtf8(utf8, false)));
}

CString CString::FromSystem(std::string_view bytes)
{
    return CString(std::u16string_view(DecodeUtf8(bytes, true)));
}

std::string CString::ToSystem() const
{
    return EncodeUtf8(View(), true);
}

// Shows each escaped byte as \x and two hex digits, U+DCE9 as \xE9, and leaves the rest alone. The
// result is for reading only: ToSystem does not turn it back into the original bytes.
CString CString::ToDisplay() const
{
    const int n = GetLength();
    bool bEscaped = false;
    for (int i = 0; i < n && !bEscaped; ++i)
        bEscaped = IsEscapedByte(m_pchData[i]) && !(i > 0 && m_pchData[i - 1] >= 0xD800 && m_pchData[i - 1] <= 0xDBFF);
    if (!bEscaped)
        return *this;
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string out;
    for (int i = 0; i < n; ++i) {
        const char16_t c = m_pchData[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && m_pchData[i + 1] >= 0xDC00 && m_pchData[i + 1] <= 0xDFFF) {
            out += c;
            out += m_pchData[++i];
        } else if (IsEscapedByte(c)) {
            out += u"\\x";
            out += kHex[(c >> 4) & 0xF];
            out += kHex[c & 0xF];
        } else {
            out += c;
        }
    }
    return CString(std::u16string_view(out));
}

std::string CString::ToUtf8() const
{
    return EncodeUtf8(View(), false);
}

// Gives field iSubString, counted from 0. Of "a,,b" field 1 is empty with TRUE, field 2 is "b",
// and field 3 gives FALSE with rString left empty. A negative index gives the first field.
BOOL AfxExtractSubString(CString& rString, const CString& strFull, int iSubString, WCHAR chSep)
{
    rString.Empty();
    const std::u16string_view all = strFull.View();
    size_t start = 0;
    for (int i = 0; i < iSubString; ++i) {
        const size_t sep = all.find(chSep, start);
        if (sep == std::u16string_view::npos)
            return FALSE;
        start = sep + 1;
    }
    const size_t end = all.find(chSep, start);
    rString = CString(all.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start));
    return TRUE;
}
