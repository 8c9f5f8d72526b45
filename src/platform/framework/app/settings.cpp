#include "settings.h"

#include "atomicfile.h"
#include "filesys.h"
#include "iniformat_p.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Entries = std::vector<std::pair<CString, CString>>;
using ini::Content;
using ini::Line;
using ini::Section;
using ini::Parse;
using ini::SectionNamed;
using ini::Serialise;
using ini::Trim;

// Reads the whole file without blocking. 0 when read (or missing: empty),
// else the errno of a file that exists but cannot be read.
int ReadFileBytes(const std::string& strPath, std::string& strBytes)
{
    // No settings file is that big.
    const int nErrno = AfxReadWholeFile(strPath, strBytes, 16u << 20);
    if (nErrno == ENOENT || nErrno == ENOTDIR) {
        strBytes.clear();
        return 0;
    }
    return nErrno;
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
    const std::string strFolder = AfxFolderOfPath(strFile);
    if ((nErrno = AfxMakeFolders(strFolder)) != 0)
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

} // namespace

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
    const CString strConfig = AfxGetUserFolder(AfxUserFolder::Config);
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
