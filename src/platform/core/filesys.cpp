/*
 * Works with paths and files through plain system calls: making folders, reading and writing
 * descriptors, finding the user's and the program's folders, and comparing text by ASCII case. The
 * functions that return an int give 0 or an error code, while the path lookups report failure with
 * an empty string. Paths from the environment pass through CString's system conversion, so that
 * bytes which are not UTF-8 still name the same file.
 */
#include "filesys.h"

#include "atomicfile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".", so the result is never empty.
std::string AfxFolderOfPath(const std::string& strPath)
{
    const size_t nSlash = strPath.find_last_of('/');
    return nSlash == std::string::npos ? "." : nSlash == 0 ? "/" : strPath.substr(0, nSlash);
}

// Makes missing parents first by calling itself on the shorter path. pFailed gets the level that
// failed, which may be a parent of strFolder.
int AfxMakeFolders(const std::string& strFolder, std::string* pFailed)
{
    const auto fail = [&](int nErrno) {
        if (pFailed)
            *pFailed = strFolder;
        return nErrno;
    };
    struct stat st {};
    if (::stat(strFolder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : fail(ENOTDIR);
    const size_t nSlash = strFolder.find_last_of('/');
    if (nSlash != std::string::npos && nSlash > 0)
        if (const int nErrno = AfxMakeFolders(strFolder.substr(0, nSlash), pFailed))
            return nErrno;
    // Another process may have made the folder since the stat, and for "a/b/" the call on "a/b"
    // already has, so EEXIST counts as success.
    if (::mkdir(strFolder.c_str(), 0777) != 0 && errno != EEXIST)
        return fail(errno);
    return 0;
}

int AfxReadDescriptor(int fd, std::string& strBytes, size_t nMaxBytes)
{
    strBytes.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        strBytes.append(buf, static_cast<size_t>(n));
        // Exactly nMaxBytes is still accepted. On EFBIG strBytes keeps what was read, up to one
        // buffer more than the limit.
        if (strBytes.size() > nMaxBytes)
            return EFBIG;
    }
}

int AfxWriteDescriptor(int fd, const void* p, size_t nBytes)
{
    const char* pNext = static_cast<const char*>(p);
    while (nBytes > 0) {
        const ssize_t n = ::write(fd, pNext, nBytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        // Treated as an error because retrying could loop for ever.
        if (n == 0)
            return ENOSPC;
        pNext += n;
        nBytes -= static_cast<size_t>(n);
    }
    return 0;
}

int AfxReadWholeFile(const std::string& strPath, std::string& strBytes, size_t nMaxBytes)
{
    strBytes.clear();
    int nErrno = 0;
    const int fd = AfxOpenRegularFileForReading(strPath, nErrno);
    if (fd < 0)
        return nErrno;
    nErrno = AfxReadDescriptor(fd, strBytes, nMaxBytes);
    ::close(fd);
    return nErrno;
}

namespace {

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

// Removes "//", "/./" and a trailing "/" of an absolute path, and goes up
// for "..".
CString CleanFolder(const CString& strPath)
{
    // "/a//./b/../c/" becomes "/a/c", and ".." at the root stays there. Only the text is looked
    // at; symbolic links are not followed.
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

CString AfxGetUserFolder(AfxUserFolder kind)
{
    const CString strXdg = Env(kind == AfxUserFolder::Config ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME");
    // A relative value is ignored and HOME decides instead; an absolute one is used without
    // checking that the folder exists.
    if (!strXdg.IsEmpty() && strXdg[0] == u'/')
        return CleanFolder(strXdg);
    // Without a home folder of its own (HOME unset, relative, missing, or
    // the root of the system) a user has no folder to write into.
    const CString strHome = Env("HOME");
    if (strHome.IsEmpty() || strHome[0] != u'/')
        return CString();
    const CString strClean = CleanFolder(strHome);
    if (strClean == u"/" || !IsFolder(strClean))
        return CString();
    return strClean + (kind == AfxUserFolder::Config ? u"/.config" : u"/.local/share");
}

// Independent of the locale: anything but A to Z comes back unchanged.
char AfxAsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char16_t AfxAsciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

std::u16string AfxAsciiLower(std::u16string_view s)
{
    std::u16string out(s);
    for (char16_t& c : out)
        c = AfxAsciiLower(c);
    return out;
}

bool AfxAsciiEqualNoCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return AfxAsciiLower(x) == AfxAsciiLower(y); });
}

std::string AfxGetProgramFile(int& nErrno)
{
    char szPath[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", szPath, sizeof(szPath));
    // readlink cuts a long path silently, so a full buffer counts as too long; it also writes no
    // terminator, so the length n is used below.
    if (n <= 0 || n == static_cast<ssize_t>(sizeof(szPath))) {
        nErrno = n < 0 ? errno : n == 0 ? ENOENT : ENAMETOOLONG;
        return std::string();
    }
    return std::string(szPath, static_cast<size_t>(n));
}

std::string AfxGetFileBesideProgram(std::string_view name, int& nErrno)
{
    std::string path = AfxGetProgramFile(nErrno);
    if (path.empty())
        return path;
    // Keeps the slash: "/opt/x/prog" becomes "/opt/x/" before name is added. Whether the file
    // exists is left to the caller.
    path.erase(path.rfind('/') + 1);
    return path.append(name);
}
