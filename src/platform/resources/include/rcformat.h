// The compiled resource formats, as the resource compiler writes them and the
// loader reads them: a .res file is a sequence of entries, each a 32-byte
// header (data size, header size, type and name as ordinals, data version,
// memory flags, language, version, characteristics) followed by its data,
// padded to 4 bytes. Multi-byte fields are little-endian. Header-only and
// without dependencies beyond the type names, so that the build-time tool
// shares it.
#pragma once

#include "stdids.h"
#include "wintypes.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

// ---- Entries ----------------------------------------------------------------------

constexpr DWORD AFX_RES_HEADER_SIZE = 32;     // an entry's header with ordinal type and name
constexpr WORD AFX_RES_ORDINAL = 0xFFFF;      // marks a number where a name could stand
constexpr WORD AFX_RES_MEMFLAGS = 0x1030;     // moveable, pure, discardable
constexpr WORD AFX_RES_MEMFLAGS_FIXED = 0x0030; // moveable, pure (the version block)

// ---- Writing ----------------------------------------------------------------------

inline void AfxResPutWord(std::vector<BYTE>& v, WORD w)
{
    v.push_back(static_cast<BYTE>(w & 0xFF));
    v.push_back(static_cast<BYTE>(w >> 8));
}

inline void AfxResPutDWord(std::vector<BYTE>& v, DWORD d)
{
    AfxResPutWord(v, static_cast<WORD>(d & 0xFFFF));
    AfxResPutWord(v, static_cast<WORD>(d >> 16));
}

// UTF-16 code units, with the terminating zero unless bZero is false.
inline void AfxResPutString(std::vector<BYTE>& v, const std::u16string& s, bool bZero = true)
{
    for (char16_t c : s)
        AfxResPutWord(v, static_cast<WORD>(c));
    if (bZero)
        AfxResPutWord(v, 0);
}

// Pads to the next multiple of 4 bytes.
inline void AfxResAlignDWord(std::vector<BYTE>& v)
{
    while (v.size() % 4)
        v.push_back(0);
}

// Overwrites the word at nAt (which must lie inside v).
inline void AfxResPokeWord(std::vector<BYTE>& v, std::size_t nAt, WORD w)
{
    v[nAt] = static_cast<BYTE>(w & 0xFF);
    v[nAt + 1] = static_cast<BYTE>(w >> 8);
}

// One entry with an ordinal type and name, its data padded.
inline void AfxResPutEntry(std::vector<BYTE>& out, WORD wType, WORD wName, WORD wLanguage, WORD wMemFlags,
                           const std::vector<BYTE>& data)
{
    AfxResPutDWord(out, static_cast<DWORD>(data.size()));
    AfxResPutDWord(out, AFX_RES_HEADER_SIZE);
    AfxResPutWord(out, AFX_RES_ORDINAL);
    AfxResPutWord(out, wType);
    AfxResPutWord(out, AFX_RES_ORDINAL);
    AfxResPutWord(out, wName);
    AfxResPutDWord(out, 0); // data version
    AfxResPutWord(out, wMemFlags);
    AfxResPutWord(out, wLanguage);
    AfxResPutDWord(out, 0); // version
    AfxResPutDWord(out, 0); // characteristics
    out.insert(out.end(), data.begin(), data.end());
    AfxResAlignDWord(out);
}

// ---- Reading ----------------------------------------------------------------------

// Reads little-endian fields from a block of bytes; a read past the end sets
// m_bFailed and returns zeros, so parsers check once at the end.
class CResByteReader {
public:
    CResByteReader(const void* pData, std::size_t nSize, std::size_t nBase = 0)
        : m_p(static_cast<const BYTE*>(pData)), m_n(nSize), m_nPos(nBase) {}

    bool Failed() const { return m_bFailed; }
    bool AtEnd() const { return m_nPos >= m_n; }
    std::size_t Pos() const { return m_nPos; }
    std::size_t Size() const { return m_n; }
    const BYTE* Data() const { return m_p; }

    bool Need(std::size_t n)
    {
        if (m_bFailed || m_nPos > m_n || m_n - m_nPos < n) {
            m_bFailed = true;
            return false;
        }
        return true;
    }
    BYTE Byte()
    {
        if (!Need(1))
            return 0;
        return m_p[m_nPos++];
    }
    WORD Word()
    {
        if (!Need(2))
            return 0;
        WORD w = static_cast<WORD>(m_p[m_nPos] | (m_p[m_nPos + 1] << 8));
        m_nPos += 2;
        return w;
    }
    DWORD DWord()
    {
        DWORD lo = Word();
        DWORD hi = Word();
        return lo | (hi << 16);
    }
    short Short() { return static_cast<short>(Word()); }
    // The next word, without moving past it.
    WORD PeekWord()
    {
        if (!Need(2))
            return 0;
        return static_cast<WORD>(m_p[m_nPos] | (m_p[m_nPos + 1] << 8));
    }
    // A zero-terminated UTF-16 string.
    std::u16string String()
    {
        std::u16string s;
        for (;;) {
            WORD w = Word();
            if (m_bFailed || w == 0)
                break;
            s.push_back(static_cast<char16_t>(w));
        }
        return s;
    }
    void Skip(std::size_t n)
    {
        if (Need(n))
            m_nPos += n;
    }
    // Moves to the next multiple of 4 counted from the block's start (never past the end).
    void AlignDWord()
    {
        std::size_t nNext = (m_nPos + 3) & ~std::size_t{3};
        m_nPos = std::min(nNext, m_n);
    }
    void Seek(std::size_t nPos)
    {
        if (nPos > m_n)
            m_bFailed = true;
        else
            m_nPos = nPos;
    }

private:
    const BYTE* m_p;
    std::size_t m_n;
    std::size_t m_nPos;
    bool m_bFailed = false;
};
