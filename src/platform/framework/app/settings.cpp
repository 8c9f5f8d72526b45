#include "settings.h"

#include "atomicfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The file is an INI file of the kind Qt's QSettings reads and writes:
// "[section]" lines, then "key=value" lines; keys with %XX / %UXXXX for
// unusual characters, values with C escapes, double quotes around what
// would otherwise be trimmed or split, "," outside quotes between the
// items of a list, lines starting with ";" or "#" as comments. Values that
// hold lone surrogates (bytes of a file name that are no UTF-8) write them
// as \xDCxx, so that they come back exactly.

namespace {

using Entries = std::vector<std::pair<CString, CString>>;

struct Line {
    std::string strRaw; // as the file had it, written back unchanged when untouched
    bool bEntry = false;
    CString strKey;
    CString strValue;
};

struct Section {
    CString strName; // empty: the lines before the first section ("General")
    std::vector<Line> lines;
};

struct Content {
    std::vector<Section> sections;
};

bool IsHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

int HexValue(char16_t c)
{
    return c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10;
}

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

// The file's bytes parsed; bDamaged when a line makes no sense.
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
            const size_t nClose = text.find(u']');
            if (nClose == std::u16string::npos) {
                bDamaged = true;
                continue;
            }
            content.sections.push_back(Section{UnescapeKey(std::u16string_view(text).substr(1, nClose - 1)), {}});
            if (content.sections.back().strName == u"General")
                content.sections.back().strName = CString();
            continue;
        }
        const size_t nEqual = text.find(u'=');
        if (nEqual == std::u16string::npos || nEqual == 0) {
            bDamaged = true;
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
            out += "[" + (section.strName.IsEmpty() ? std::string("General") : EscapeKey(section.strName)) + "]\n";
        }
        for (const Line& line : section.lines)
            out += (line.bEntry && line.strRaw.empty() ? EscapeKey(line.strKey) + "=" + EscapeValue(line.strValue)
                                                       : line.strRaw) +
                   "\n";
    }
    return out;
}

// Reads the whole file without blocking. 0 when read (or missing: empty),
// else the errno of a file that exists but cannot be read.
int ReadFileBytes(const std::string& strPath, std::string& strBytes)
{
    strBytes.clear();
    struct stat st {};
    if (::stat(strPath.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    int nErrno = 0;
    const int fd = AfxOpenRegularFileForReading(strPath, nErrno);
    if (fd < 0)
        return nErrno;
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            nErrno = errno;
            break;
        }
        if (n == 0)
            break;
        strBytes.append(buf, static_cast<size_t>(n));
        if (strBytes.size() > (16u << 20)) {
            nErrno = EFBIG; // no settings file is that big
            break;
        }
    }
    ::close(fd);
    return nErrno;
}

// mkdir -p, for the folders of the settings file.
int MakeFolders(const std::string& strFolder)
{
    struct stat st {};
    if (::stat(strFolder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    const size_t nSlash = strFolder.find_last_of('/');
    if (nSlash != std::string::npos && nSlash > 0)
        if (const int nErrno = MakeFolders(strFolder.substr(0, nSlash)))
            return nErrno;
    if (::mkdir(strFolder.c_str(), 0777) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

// An exclusive lock on the folder of the settings file while it is read and
// written (a lock on the file itself would not outlive its replacement).
class CFolderLock {
public:
    explicit CFolderLock(const std::string& strFolder)
    {
        m_fd = ::open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~CFolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // closing lets go of the lock
    }
    CFolderLock(const CFolderLock&) = delete;
    CFolderLock& operator=(const CFolderLock&) = delete;

private:
    int m_fd = -1;
};

std::string FolderOf(const std::string& strPath)
{
    const size_t nSlash = strPath.find_last_of('/');
    return nSlash == std::string::npos ? "." : nSlash == 0 ? "/" : strPath.substr(0, nSlash);
}

struct ReadResult {
    Content content;
    bool bDamaged = false;
    bool bUnreadable = false;
    int nReadErrno = 0; // why a file that exists could not be read
};

ReadResult ReadContent(const CString& strPath)
{
    ReadResult r;
    if (strPath.IsEmpty()) {
        r.content.sections.push_back(Section{});
        return r;
    }
    std::string strBytes;
    if ((r.nReadErrno = ReadFileBytes(strPath.ToSystem(), strBytes)) != 0) {
        r.bUnreadable = true;
        r.content.sections.push_back(Section{});
        return r;
    }
    r.content = Parse(strBytes, r.bDamaged);
    if (r.bDamaged) {
        // A damaged file is taken as empty, and the next write makes it sound.
        r.content = Content{};
        r.content.sections.push_back(Section{});
    }
    return r;
}

// Reads the file under the lock, lets edit change it, and writes it back.
// FALSE without a file, when the file cannot be read (it is never written
// over then) or when the write failed; nErrno tells why (0 without a file).
// Memory running out throws; the callers' WriteGuarded makes it a failure.
BOOL Update(const CString& strPath, BOOL& bDamaged, BOOL& bUnreadable, int& nErrno,
            const std::function<void(Content&)>& edit)
{
    nErrno = 0;
    if (strPath.IsEmpty())
        return FALSE;
    const std::string strFile = strPath.ToSystem();
    const std::string strFolder = FolderOf(strFile);
    if ((nErrno = MakeFolders(strFolder)) != 0)
        return FALSE;
    CFolderLock lock(strFolder);
    ReadResult r = ReadContent(strPath);
    bDamaged = r.bDamaged ? TRUE : FALSE;
    bUnreadable = r.bUnreadable ? TRUE : FALSE;
    if (r.bUnreadable) {
        nErrno = r.nReadErrno;
        return FALSE;
    }
    edit(r.content);
    const std::string strBytes = Serialise(r.content);
    nErrno = CAtomicFile::WriteWhole(strFile, strBytes.data(), strBytes.size());
    return nErrno == 0 ? TRUE : FALSE;
}

// A whole write of the store, from the first copy of its arguments to the
// file's commit: memory that runs out anywhere in it fails the write (ENOMEM)
// and leaves the file as it was.
template <class Write>
BOOL WriteGuarded(int& nErrno, const Write& write) noexcept
{
    try {
        return write();
    } catch (const std::bad_alloc&) {
        nErrno = ENOMEM;
        return FALSE;
    }
}

Section& SectionNamed(Content& content, const CString& strName)
{
    for (Section& section : content.sections)
        if (section.strName == strName)
            return section;
    content.sections.push_back(Section{strName, {}});
    return content.sections.back();
}

CString Env(const char* pszName)
{
    const char* psz = std::getenv(pszName);
    return psz ? CString::FromSystem(psz) : CString();
}

bool IsFolder(const CString& strPath)
{
    struct stat st {};
    return ::stat(strPath.ToSystem().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Removes "//", "/./" and a trailing "/" of an absolute path.
CString CleanFolder(const CString& strPath)
{
    std::u16string out;
    const std::u16string_view s = strPath.View();
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == u'/')
            ++i;
        const size_t nEnd = std::min(s.find(u'/', i), s.size());
        const std::u16string_view part = s.substr(i, nEnd - i);
        if (!part.empty() && part != u".") {
            if (part == u"..") {
                const size_t nSlash = out.find_last_of(u'/');
                out.resize(nSlash == std::u16string::npos ? 0 : nSlash);
            } else {
                out += u'/';
                out += part;
            }
        }
        i = nEnd;
    }
    return out.empty() ? CString(u"/") : CString(std::u16string_view(out));
}

} // namespace

CString AfxGetUserConfigFolder()
{
    const CString strXdg = Env("XDG_CONFIG_HOME");
    if (!strXdg.IsEmpty() && strXdg[0] == u'/')
        return CleanFolder(strXdg);
    // Without a home folder of its own (HOME unset, relative, missing, or
    // the root of the system) a user has no place for settings.
    const CString strHome = Env("HOME");
    if (strHome.IsEmpty() || strHome[0] != u'/')
        return CString();
    const CString strClean = CleanFolder(strHome);
    if (strClean == u"/" || !IsFolder(strClean))
        return CString();
    return strClean + u"/.config";
}

CSettingsStore::CSettingsStore(LPCWSTR lpszKey, LPCWSTR lpszAppName) : m_strKey(lpszKey), m_strAppName(lpszAppName) {}

CSettingsStore CSettingsStore::FromFile(const CString& strFilePath)
{
    CSettingsStore store;
    store.m_strFixedPath = strFilePath;
    return store;
}

CString CSettingsStore::GetFilePath() const
{
    if (!m_strFixedPath.IsEmpty())
        return m_strFixedPath;
    const CString strConfig = AfxGetUserConfigFolder();
    if (strConfig.IsEmpty())
        return CString();
    // Without a key the application's file lies in the configuration folder itself.
    const CString strFolder = m_strKey.IsEmpty() ? strConfig : strConfig + u"/" + m_strKey;
    return strFolder + u"/" + m_strAppName + u".conf";
}

namespace {

// The file as it is now, with what the read found noted for the store.
Content ReadNoting(const CString& strPath, BOOL& bDamaged, BOOL& bUnreadable)
{
    ReadResult r = ReadContent(strPath);
    bDamaged = r.bDamaged ? TRUE : FALSE;
    bUnreadable = r.bUnreadable ? TRUE : FALSE;
    return std::move(r.content);
}

} // namespace

CString CSettingsStore::GetString(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPCWSTR lpszDefault) const
{
    const CString strSection = CString(lpszSection) == u"General" ? CString() : CString(lpszSection);
    const CString strEntry(lpszEntry);
    for (const Section& section : ReadNoting(GetFilePath(), m_bDamaged, m_bUnreadable).sections) {
        if (section.strName != strSection)
            continue;
        for (const Line& line : section.lines)
            if (line.bEntry && line.strKey == strEntry)
                return line.strValue;
    }
    return CString(lpszDefault);
}

UINT CSettingsStore::GetInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nDefault) const
{
    const std::string strValue = GetString(lpszSection, lpszEntry, nullptr).ToUtf8();
    const char* psz = strValue.c_str();
    while (*psz == ' ' || *psz == '\t')
        ++psz;
    char* pszEnd = nullptr;
    errno = 0;
    const long nValue = std::strtol(psz, &pszEnd, 10);
    while (pszEnd && (*pszEnd == ' ' || *pszEnd == '\t'))
        ++pszEnd;
    const bool bOk = pszEnd != psz && pszEnd && *pszEnd == '\0' && errno == 0 && nValue >= INT32_MIN && nValue <= INT32_MAX;
    return static_cast<UINT>(bOk ? static_cast<int>(nValue) : nDefault);
}

BOOL CSettingsStore::WriteString(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPCWSTR lpszValue)
{
    return WriteGuarded(m_nWriteError, [&] {
        const CString strSection = CString(lpszSection) == u"General" ? CString() : CString(lpszSection);
        const CString strEntry(lpszEntry);
        const CString strValue(lpszValue);
        const bool bRemove = lpszValue == nullptr;
        return Update(GetFilePath(), m_bDamaged, m_bUnreadable, m_nWriteError, [&](Content& content) {
            bool bDone = false;
            for (Section& section : content.sections) {
                if (section.strName != strSection)
                    continue;
                for (auto it = section.lines.begin(); it != section.lines.end();) {
                    if (it->bEntry && it->strKey == strEntry) {
                        if (bRemove || bDone) {
                            it = section.lines.erase(it);
                            continue;
                        }
                        *it = Line{std::string(), true, strEntry, strValue};
                        bDone = true;
                    }
                    ++it;
                }
            }
            if (!bDone && !bRemove)
                SectionNamed(content, strSection).lines.push_back(Line{std::string(), true, strEntry, strValue});
        });
    });
}

BOOL CSettingsStore::WriteInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nValue)
{
    return WriteGuarded(m_nWriteError,
                        [&] { return WriteString(lpszSection, lpszEntry, CString::FromUtf8(std::to_string(nValue))); });
}

std::vector<std::pair<CString, CString>> CSettingsStore::GetSection(LPCWSTR lpszSection) const
{
    const CString strSection = CString(lpszSection) == u"General" ? CString() : CString(lpszSection);
    std::vector<std::pair<CString, CString>> result;
    for (const Section& section : ReadNoting(GetFilePath(), m_bDamaged, m_bUnreadable).sections) {
        if (section.strName != strSection)
            continue;
        for (const Line& line : section.lines)
            if (line.bEntry && line.strKey.View().find(u'/') == std::u16string_view::npos)
                result.emplace_back(line.strKey, line.strValue);
    }
    return result;
}

BOOL CSettingsStore::WriteSection(LPCWSTR lpszSection, const std::vector<std::pair<CString, CString>>& entries)
{
    return UpdateSection(lpszSection, [&](const Entries&) { return entries; });
}

BOOL CSettingsStore::UpdateSection(LPCWSTR lpszSection, const SectionMerge& merge)
{
    return WriteGuarded(m_nWriteError, [&] {
        const CString strSection = CString(lpszSection) == u"General" ? CString() : CString(lpszSection);
        return Update(GetFilePath(), m_bDamaged, m_bUnreadable, m_nWriteError, [&](Content& content) {
            Entries onDisk;
            for (Section& section : content.sections) {
                if (section.strName != strSection)
                    continue;
                for (const Line& line : section.lines)
                    if (line.bEntry)
                        onDisk.emplace_back(line.strKey, line.strValue);
                std::erase_if(section.lines, [](const Line& line) { return line.bEntry; });
            }
            Section& target = SectionNamed(content, strSection);
            // Blank lines at the section's end stay after its entries.
            size_t nAt = target.lines.size();
            while (nAt > 0 && !target.lines[nAt - 1].bEntry && Trim(CString::FromSystem(target.lines[nAt - 1].strRaw).View()).empty())
                --nAt;
            std::vector<Line> added;
            for (const auto& [key, value] : merge(onDisk))
                added.push_back(Line{std::string(), true, key, value});
            target.lines.insert(target.lines.begin() + static_cast<std::ptrdiff_t>(nAt), added.begin(), added.end());
        });
    });
}
