#include "iniformat_p.h"

#include <algorithm>
#include <cstdint>

// The file is an INI file of the kind Qt's QSettings reads and writes:
// "[section]" lines, then "key=value" lines; keys with %XX / %UXXXX for
// unusual characters, values with C escapes, double quotes around what
// would otherwise be trimmed or split, "," outside quotes between the
// items of a list, lines starting with ";" or "#" as comments. Values that
// hold lone surrogates (bytes of a file name that are no UTF-8) write them
// as \xDCxx, so that they come back exactly.

namespace ini {

namespace {

bool IsHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

int HexValue(char16_t c)
{
    return c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10;
}

// %XX, %UXXXX and "\" (for "/") in a key or a section's name.
CString UnescapeKey(std::u16string_view s)
{
    std::u16string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c == u'\\') {
            out += u'/';
        } else if (c == u'%' && s.size() > i + 2 && IsHexDigit(s[i + 1]) && IsHexDigit(s[i + 2])) {
            out += static_cast<char16_t>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
            i += 2;
        } else if (c == u'%' && s.size() > i + 5 && s[i + 1] == u'U' && IsHexDigit(s[i + 2]) && IsHexDigit(s[i + 3]) &&
                   IsHexDigit(s[i + 4]) && IsHexDigit(s[i + 5])) {
            out += static_cast<char16_t>((HexValue(s[i + 2]) << 12) | (HexValue(s[i + 3]) << 8) |
                                         (HexValue(s[i + 4]) << 4) | HexValue(s[i + 5]));
            i += 5;
        } else {
            out += c;
        }
    }
    return CString(std::u16string_view(out));
}

void AppendHex(std::string& out, unsigned v, int nDigits)
{
    static constexpr char kHex[] = "0123456789abcdef";
    for (int i = nDigits - 1; i >= 0; --i)
        out += kHex[(v >> (4 * i)) & 0xF];
}

// A key as QSettings writes it.
std::string EscapeKey(const CString& strKey)
{
    std::string out;
    for (const char16_t c : strKey.View()) {
        if (c == u'/')
            out += '\\';
        else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
                 c == u'-' || c == u'.' || c == u' ')
            out += static_cast<char>(c);
        else if (c <= 0xFF) {
            out += '%';
            AppendHex(out, c, 2);
        } else {
            out += "%U";
            AppendHex(out, c, 4);
        }
    }
    return out;
}

// A value: quoted when it would otherwise not read back the same.
std::string EscapeValue(const CString& strValue)
{
    const std::u16string_view v = strValue.View();
    bool bQuote = v.empty() ? false : (v.front() == u' ' || v.back() == u' ' || v.front() == u'\t' || v.back() == u'\t');
    for (const char16_t c : v)
        if (c == u',' || c == u';' || c == u'=' || c == u'"' || c == u'\\' || c == u'#' || c < 0x20 || c == 0x7F ||
            (c >= 0xD800 && c <= 0xDFFF))
            bQuote = true;
    std::string out;
    if (bQuote)
        out += '"';
    bool bAfterHex = false;
    for (size_t i = 0; i < v.size(); ++i) {
        const char16_t c = v[i];
        const bool bPair = c >= 0xD800 && c <= 0xDBFF && i + 1 < v.size() && v[i + 1] >= 0xDC00 && v[i + 1] <= 0xDFFF;
        if (bPair) {
            out += CString(std::u16string_view(v.substr(i, 2))).ToUtf8();
            ++i;
            bAfterHex = false;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            out += "\\x";
            AppendHex(out, c, 4);
            bAfterHex = true;
        } else if (c < 0x20 || c == 0x7F || (bAfterHex && IsHexDigit(c))) {
            // A hex digit right after a \x escape would read as part of it.
            out += "\\x";
            AppendHex(out, c, 4);
            bAfterHex = true;
        } else if (c == u'"' || c == u'\\') {
            out += '\\';
            out += static_cast<char>(c);
            bAfterHex = false;
        } else {
            out += CString(std::u16string_view(&c, 1)).ToUtf8();
            bAfterHex = false;
        }
    }
    if (bQuote)
        out += '"';
    return out;
}

// A value as QSettings reads it; the items of a list are joined with ", ".
CString UnescapeValue(std::u16string_view s)
{
    std::u16string out;
    std::u16string pending; // unquoted blanks, kept only when more follows
    bool bQuoted = false;
    bool bStarted = false;
    auto put = [&](char16_t c) {
        out += pending;
        pending.clear();
        out += c;
        bStarted = true;
    };
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c == u'"') {
            bQuoted = !bQuoted;
            out += pending;
            pending.clear();
            bStarted = true;
        } else if (c == u'\\' && i + 1 < s.size()) {
            const char16_t e = s[++i];
            switch (e) {
            case u'a': put(u'\a'); break;
            case u'b': put(u'\b'); break;
            case u'f': put(u'\f'); break;
            case u'n': put(u'\n'); break;
            case u'r': put(u'\r'); break;
            case u't': put(u'\t'); break;
            case u'v': put(u'\v'); break;
            case u'x': {
                unsigned v = 0;
                int n = 0;
                while (n < 4 && i + 1 < s.size() && IsHexDigit(s[i + 1])) {
                    v = (v << 4) | static_cast<unsigned>(HexValue(s[++i]));
                    ++n;
                }
                put(static_cast<char16_t>(v));
                break;
            }
            default:
                if (e >= u'0' && e <= u'7') {
                    unsigned v = static_cast<unsigned>(e - u'0');
                    for (int n = 1; n < 3 && i + 1 < s.size() && s[i + 1] >= u'0' && s[i + 1] <= u'7'; ++n)
                        v = (v << 3) | static_cast<unsigned>(s[++i] - u'0');
                    put(static_cast<char16_t>(v));
                } else {
                    put(e);
                }
            }
        } else if (!bQuoted && c == u',') {
            pending.clear();
            out += u", ";
            bStarted = false;
            while (i + 1 < s.size() && (s[i + 1] == u' ' || s[i + 1] == u'\t'))
                ++i;
        } else if (!bQuoted && c == u';') {
            break; // a comment to the end of the line
        } else if (!bQuoted && (c == u' ' || c == u'\t')) {
            if (bStarted)
                pending += c;
        } else {
            put(c);
        }
    }
    return CString(std::u16string_view(out));
}

} // namespace

std::u16string Trim(std::u16string_view s)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t'))
        ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t'))
        --e;
    return std::u16string(s.substr(b, e - b));
}

Content Parse(const std::string& strBytes, bool& bDamaged)
{
    Content content;
    content.sections.push_back(Section{});
    bDamaged = strBytes.find('\0') != std::string::npos;
    size_t nPos = 0;
    while (nPos < strBytes.size()) {
        size_t nEnd = strBytes.find('\n', nPos);
        if (nEnd == std::string::npos)
            nEnd = strBytes.size();
        std::string strRaw = strBytes.substr(nPos, nEnd - nPos);
        nPos = nEnd + 1;
        if (!strRaw.empty() && strRaw.back() == '\r')
            strRaw.pop_back();
        Line line;
        line.strRaw = strRaw;
        const CString strText = CString::FromSystem(strRaw);
        const std::u16string text = Trim(strText.View());
        if (text.empty() || text[0] == u';' || text[0] == u'#') {
            content.sections.back().lines.push_back(std::move(line));
            continue;
        }
        if (text[0] == u'[') {
            // A name without its "]" runs to the end of the line, as Qt reads it.
            const size_t nClose = std::min(text.find(u']'), text.size());
            content.sections.push_back(Section{UnescapeKey(std::u16string_view(text).substr(1, nClose - 1)), {}});
            if (content.sections.back().strName == u"General")
                content.sections.back().strName = CString();
            continue;
        }
        // A line that is no entry (no "=", or nothing before it) is no
        // setting of anyone's: kept as it is, like a comment, so that a
        // stray line costs the file nothing of the rest.
        const size_t nEqual = text.find(u'=');
        if (nEqual == std::u16string::npos || nEqual == 0) {
            content.sections.back().lines.push_back(std::move(line));
            continue;
        }
        line.bEntry = true;
        line.strKey = UnescapeKey(Trim(std::u16string_view(text).substr(0, nEqual)));
        line.strValue = UnescapeValue(std::u16string_view(text).substr(nEqual + 1));
        content.sections.back().lines.push_back(std::move(line));
    }
    return content;
}

std::string Serialise(const Content& content)
{
    std::string out;
    for (size_t i = 0; i < content.sections.size(); ++i) {
        const Section& section = content.sections[i];
        bool bEntries = false;
        bool bText = false;
        for (const Line& line : section.lines) {
            bEntries = bEntries || line.bEntry;
            bText = bText || (!line.bEntry && !line.strRaw.empty());
        }
        const bool bHeader = bEntries || (bText && (i > 0 || !section.strName.IsEmpty()));
        if (!bHeader && !bText)
            continue; // an emptied section goes
        if (bHeader) {
            // One blank line between sections, as Qt writes them.
            if (!out.empty() && out.compare(out.size() - std::min<size_t>(out.size(), 2), 2, "\n\n") != 0)
                out += '\n';
            out += '[';
            out += section.strName.IsEmpty() ? std::string("General") : EscapeKey(section.strName);
            out += "]\n";
        }
        for (const Line& line : section.lines)
            out += (line.bEntry && line.strRaw.empty() ? EscapeKey(line.strKey) + "=" + EscapeValue(line.strValue)
                                                       : line.strRaw) +
                   "\n";
    }
    return out;
}

Section& SectionNamed(Content& content, const CString& strName)
{
    for (Section& section : content.sections)
        if (section.strName == strName)
            return section;
    content.sections.push_back(Section{strName, {}});
    return content.sections.back();
}

} // namespace ini
