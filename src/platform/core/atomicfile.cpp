#include "atomicfile.h"

#include "appstate.h"
#include "filesys.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <new>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

namespace {

AfxFileFaultHook g_pfnFaultHook = nullptr;

int OpenFolder(const char* pszPath)
{
    return ::open(pszPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

const AfxFileSystemCalls g_systemCalls{
    ::mkostemp, ::write, ::fsync, ::close, ::rename, ::unlink, OpenFolder, ::readdir,
};
const AfxFileSystemCalls* g_pCalls = &g_systemCalls;

const AfxFileSystemCalls& Sys()
{
    return *g_pCalls;
}

int Fault(AfxFileStep step)
{
    return g_pfnFaultHook ? g_pfnFaultHook(step) : 0;
}

// Temporary files are named after the program that writes them
// (".korvalith-PID-NAME.XXXXXX" for Korvalith), so that whoever finds one
// knows whose it is: the application's name in lower-case ASCII letters and
// digits, ".afx-" while no application is registered.
std::string TempPrefix()
{
    std::string strPrefix = ".";
    if (LPCWSTR psz = AfxGetAppName()) {
        for (; *psz; ++psz) {
            const char16_t c = AfxAsciiLower(*psz);
            if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
                strPrefix += static_cast<char>(c);
        }
    }
    if (strPrefix.size() == 1)
        strPrefix += "afx";
    return strPrefix + "-";
}
// The target's name in the temporary name is cut to this many bytes, so that
// the temporary name stays within NAME_MAX.
constexpr size_t kNameInTemp = 180;

// The temporary files of the writes in progress, for a signal handler to
// remove: fixed buffers, so that reading them needs no allocation.
constexpr int kSlots = 8;
char g_szTemp[kSlots][PATH_MAX];
volatile sig_atomic_t g_bSlotUsed[kSlots];

int TakeSlot(const std::string& strTemp) noexcept
{
    if (strTemp.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (!g_bSlotUsed[i]) {
            std::memcpy(g_szTemp[i], strTemp.c_str(), strTemp.size() + 1);
            g_bSlotUsed[i] = 1;
            return i;
        }
    }
    return -1;
}

void FreeSlot(int& nSlot) noexcept
{
    if (nSlot >= 0)
        g_bSlotUsed[nSlot] = 0;
    nSlot = -1;
}

std::string FolderOf(const std::string& strPath)
{
    const size_t nSlash = strPath.find_last_of('/');
    if (nSlash == std::string::npos)
        return ".";
    return nSlash == 0 ? "/" : strPath.substr(0, nSlash);
}

std::string NameOf(const std::string& strPath)
{
    const size_t nSlash = strPath.find_last_of('/');
    return nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
}

mode_t CurrentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Where a name that does not exist (yet) leads: the end of its chain of
// symbolic links, so that a dangling link creates the file it names. 0, or
// ELOOP for a chain too long.
int FollowDanglingLinks(std::string& strPath)
{
    for (int nHops = 0; nHops < 40; ++nHops) {
        struct stat st {};
        if (::lstat(strPath.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return 0;
        char szLink[PATH_MAX];
        const ssize_t n = ::readlink(strPath.c_str(), szLink, sizeof szLink - 1);
        if (n < 0)
            return errno;
        const std::string strLink(szLink, static_cast<size_t>(n));
        strPath = !strLink.empty() && strLink[0] == '/' ? strLink : FolderOf(strPath) + "/" + strLink;
    }
    return ELOOP;
}

// EBADF when the path leads to a descriptor of this process (/dev/stdout,
// /dev/fd/N, /proc/self/fd/N, or a link to one of them) that is not open
// for writing: opening its file anew would write into what the descriptor
// only reads, or into the stand-in of a descriptor the program was started
// without (stdstreams.h). 0 otherwise.
int LeadsToDescriptorNotForWriting(const std::string& strPath)
{
    const std::string strOwnFolder = "/proc/" + std::to_string(::getpid()) + "/fd";
    std::string strHop = strPath;
    for (int nHops = 0; nHops < 40; ++nHops) {
        const std::string strName = NameOf(strHop);
        if (!strName.empty() && strName.size() < 10 && strName.find_first_not_of("0123456789") == std::string::npos) {
            const std::unique_ptr<char, void (*)(void*)> real(::realpath(FolderOf(strHop).c_str(), nullptr), std::free);
            if (real && strOwnFolder == real.get()) {
                const int nFlags = ::fcntl(std::stoi(strName), F_GETFL);
                return nFlags < 0 || (nFlags & O_ACCMODE) == O_RDONLY ? EBADF : 0;
            }
        }
        struct stat st {};
        if (::lstat(strHop.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return 0;
        char szLink[PATH_MAX];
        const ssize_t n = ::readlink(strHop.c_str(), szLink, sizeof szLink - 1);
        if (n <= 0)
            return 0;
        const std::string strLink(szLink, static_cast<size_t>(n));
        strHop = strLink[0] == '/' ? strLink : FolderOf(strHop) + "/" + strLink;
    }
    return 0;
}

bool IsReadOnly(const struct stat& st)
{
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Removes the temporary files that a killed writer of this target left: the
// recognisable name with this target's name, of a process that is gone.
void RemoveLeftTempFiles(const std::string& strFolder, const std::string& strName)
{
    // Closed however the scan ends (a name that does not fit in memory throws).
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(strFolder.c_str()), ::closedir);
    DIR* const pDir = dir.get();
    if (!pDir)
        return;
    const std::string strPrefix = TempPrefix();
    const std::string strTail = std::string("-").append(strName, 0, kNameInTemp).append(".");
    const pid_t pidSelf = ::getpid();
    // The first entries only: a folder of a hundred thousand files would
    // cost every write a tenth of a second. What lies further on is left.
    int nEntries = 0;
    while (nEntries++ < kLeftTempScanEntries) {
        const dirent* pEntry = Sys().pfnReadFolder(pDir);
        if (!pEntry)
            break;
        const std::string strEntry = pEntry->d_name;
        if (strEntry.compare(0, strPrefix.size(), strPrefix) != 0)
            continue;
        // .program-PID-NAME.XXXXXX
        size_t nPos = strPrefix.size();
        long nPid = 0;
        while (nPos < strEntry.size() && strEntry[nPos] >= '0' && strEntry[nPos] <= '9' && nPid < 100000000)
            nPid = nPid * 10 + (strEntry[nPos++] - '0');
        if (nPid <= 0 || strEntry.size() != nPos + strTail.size() + 6 || strEntry.compare(nPos, strTail.size(), strTail) != 0)
            continue;
        if (static_cast<pid_t>(nPid) == pidSelf || ::kill(static_cast<pid_t>(nPid), 0) == 0 || errno != ESRCH)
            continue; // its writer may still be at work
        const std::string strFull = strFolder + "/" + strEntry;
        struct stat st {};
        if (::lstat(strFull.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            Sys().pfnUnlink(strFull.c_str());
    }
}

int SyncFolder(const std::string& strFolder)
{
    const int fdDir = Sys().pfnOpenFolder(strFolder.c_str());
    if (fdDir < 0)
        return errno == EACCES ? 0 : errno; // a folder one may write but not read
    int nErrno = 0;
    if (Sys().pfnSync(fdDir) != 0 && errno != EINVAL && errno != EROFS)
        nErrno = errno;
    Sys().pfnClose(fdDir);
    return nErrno;
}

// A temporary file that could not be removed (its folder became append-only
// meanwhile, or belongs to another user) keeps none of the new bytes.
// FALSE when it could be neither removed nor emptied: it is left to a later
// write of the folder, which removes what dead writers left
// (RemoveLeftTempFiles), and the caller has its own failure to report.
bool RemoveOrEmpty(const std::string& strTemp, int fd = -1)
{
    if (Sys().pfnUnlink(strTemp.c_str()) == 0 || errno == ENOENT)
        return true;
    return (fd >= 0 ? ::ftruncate(fd, 0) : ::truncate(strTemp.c_str(), 0)) == 0;
}

// EPERM when the file or folder at path is append-only or immutable: a
// rename can neither take a name out of such a folder nor replace such a
// file. 0 otherwise, also where the file system keeps no such flags.
int RefusesReplacement(const std::string& strPath, bool bFolder)
{
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (bFolder ? O_DIRECTORY : 0));
    if (fd < 0)
        return 0;
    int nAttributes = 0;
    const bool bFlags = ::ioctl(fd, FS_IOC_GETFLAGS, &nAttributes) == 0;
    ::close(fd);
    return bFlags && (nAttributes & (FS_APPEND_FL | FS_IMMUTABLE_FL)) ? EPERM : 0;
}

// An extended attribute's value (or the list of names), read whole: the
// size first, then the bytes, again if it grew meanwhile. 0 or the errno.
template <class Get>
int ReadAttribute(std::string& strValue, const Get& get)
{
    for (int nTry = 0; nTry < 4; ++nTry) {
        const ssize_t nSize = get(nullptr, 0);
        if (nSize < 0)
            return errno;
        strValue.resize(static_cast<size_t>(nSize));
        const ssize_t nGot = get(strValue.data(), strValue.size());
        if (nGot >= 0) {
            strValue.resize(static_cast<size_t>(nGot));
            return 0;
        }
        if (errno != ERANGE)
            return errno;
    }
    return ERANGE;
}

// What is neither the file system's fault nor the disk's: attributes that
// this user may not read or set, or a file system that keeps none.
bool MayGoWithout(int nErrno)
{
    return nErrno == ENOTSUP || nErrno == EOPNOTSUPP || nErrno == EPERM || nErrno == EACCES || nErrno == ENODATA;
}

// The old file's extended attributes (its access control list among them)
// given to the new one. 0, or the errno of one that could not be written.
int CopyAttributes(const std::string& strFrom, int fdTo)
{
    std::string strNames;
    if (const int nErrno = ReadAttribute(strNames, [&](char* p, size_t n) { return ::listxattr(strFrom.c_str(), p, n); }))
        return MayGoWithout(nErrno) ? 0 : nErrno;
    std::string strValue;
    for (size_t nAt = 0; nAt < strNames.size();) {
        const char* pszName = strNames.c_str() + nAt;
        nAt += std::strlen(pszName) + 1;
        int nErrno = ReadAttribute(strValue, [&](char* p, size_t n) { return ::getxattr(strFrom.c_str(), pszName, p, n); });
        if (!nErrno && ::fsetxattr(fdTo, pszName, strValue.data(), strValue.size(), 0) != 0)
            nErrno = errno;
        if (nErrno && !MayGoWithout(nErrno))
            return nErrno;
    }
    return 0;
}

} // namespace

int CAtomicFile::WriteWhole(const std::string& strPath, const void* pData, size_t nSize) noexcept
{
    CAtomicFile file;
    if (const int nErrno = file.Open(strPath))
        return nErrno;
    file.Write(pData, nSize);
    return file.Commit();
}

const AfxFileSystemCalls& AfxSystemFileCalls() noexcept
{
    return g_systemCalls;
}

const AfxFileSystemCalls* AfxSetFileSystemCalls(const AfxFileSystemCalls* pCalls) noexcept
{
    const AfxFileSystemCalls* pOld = g_pCalls;
    g_pCalls = pCalls ? pCalls : &g_systemCalls;
    return pOld;
}

AfxFileFaultHook AfxSetFileFaultHook(AfxFileFaultHook hook)
{
    AfxFileFaultHook pOld = g_pfnFaultHook;
    g_pfnFaultHook = hook;
    return pOld;
}

void AfxRemoveTempFilesNow() noexcept
{
    for (int i = 0; i < kSlots; ++i) {
        if (g_bSlotUsed[i]) {
            ::unlink(g_szTemp[i]);
            g_bSlotUsed[i] = 0;
        }
    }
}

int AfxCountTempFilesInProgress() noexcept
{
    int n = 0;
    for (int i = 0; i < kSlots; ++i)
        n += g_bSlotUsed[i] ? 1 : 0;
    return n;
}

int AfxOpenRegularFileForReading(const std::string& strPath, int& nErrno) noexcept
{
    nErrno = 0;
    if (strPath.empty()) {
        nErrno = ENOENT;
        return -1;
    }
    // The type first, so that a pipe or a device is not even opened.
    struct stat st {};
    if (::stat(strPath.c_str(), &st) != 0) {
        nErrno = errno;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        nErrno = S_ISDIR(st.st_mode) ? EISDIR : AFX_ENOTREGULAR;
        return -1;
    }
    // Without blocking, in case it was swapped for a pipe meanwhile.
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        nErrno = errno;
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        nErrno = S_ISDIR(st.st_mode) ? EISDIR : AFX_ENOTREGULAR;
        ::close(fd);
        return -1;
    }
    const int nFlags = ::fcntl(fd, F_GETFL);
    if (nFlags >= 0)
        ::fcntl(fd, F_SETFL, nFlags & ~O_NONBLOCK);
    return fd;
}

int CAtomicFile::Open(const std::string& strPath, unsigned nFlags) noexcept
{
    Abort();
    m_nError = 0;
    try {
        if (strPath.empty())
            return ENOENT;
        if (const int nErrno = LeadsToDescriptorNotForWriting(strPath))
            return nErrno;
        m_strTarget = strPath;
        struct stat st {};
        bool bExists = ::stat(strPath.c_str(), &st) == 0;
        if (!bExists && errno != ENOENT)
            return errno;
        if (bExists) {
            if (S_ISDIR(st.st_mode))
                return EISDIR;
            // A read-only file keeps its bytes: replacing it through the
            // folder would get round its protection (and root's too, whom
            // the bits alone do not stop).
            if (IsReadOnly(st))
                return EACCES;
            if (!S_ISREG(st.st_mode)) {
                if (!(nFlags & writeSpecialInPlace))
                    return AFX_ENOTREGULAR;
                // A device or a pipe cannot be replaced: it is written in
                // place. A pipe without a reader fails at once (ENXIO).
                m_fd = ::open(strPath.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
                if (m_fd < 0)
                    return errno;
                const int nFl = ::fcntl(m_fd, F_GETFL);
                if (nFl >= 0)
                    ::fcntl(m_fd, F_SETFL, nFl & ~O_NONBLOCK);
                m_strTemp.clear();
                return 0;
            }
            if (::access(strPath.c_str(), W_OK) != 0)
                return errno;
            // The file to replace is where the links lead.
            if (const std::unique_ptr<char, void (*)(void*)> real(::realpath(strPath.c_str(), nullptr), std::free); real) {
                m_strTarget = real.get();
            } else {
                return errno;
            }
        } else if (const int nErrno = FollowDanglingLinks(m_strTarget)) {
            return nErrno;
        }

        const std::string strFolder = FolderOf(m_strTarget);
        const std::string strName = NameOf(m_strTarget);
        if (const int nErrno = RefusesReplacement(strFolder, true))
            return nErrno;
        if (bExists)
            if (const int nErrno = RefusesReplacement(m_strTarget, false))
                return nErrno;
        RemoveLeftTempFiles(strFolder, strName);
        if (const int nFault = Fault(AfxFileStep::CreateTemp))
            return nFault;
        std::string strTemplate = strFolder + "/" + TempPrefix() + std::to_string(::getpid()) + "-" +
                                  strName.substr(0, kNameInTemp) + ".XXXXXX";
        // The signals that end the program remove the temporary files they
        // know of: none may arrive between making the file and its entry in
        // that list.
        sigset_t ending, previous;
        sigemptyset(&ending);
        sigaddset(&ending, SIGTERM);
        sigaddset(&ending, SIGINT);
        sigaddset(&ending, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &ending, &previous);
        const int fd = Sys().pfnMakeTemp(strTemplate.data(), O_CLOEXEC);
        const int nCreateErrno = errno;
        if (fd >= 0) {
            m_fd = fd;
            m_strTemp = std::move(strTemplate); // no allocation between making the file and knowing its name
            m_nSlot = TakeSlot(m_strTemp);
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        if (fd < 0)
            return nCreateErrno;
        // The new file gets the old one's owner, attributes (its access
        // control list) and mode, in that order (a change of owner clears
        // some), or what a new file gets.
        const mode_t mode = bExists ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
        int nErrno = 0;
        if (bExists) {
            struct stat stTemp {};
            if (::fstat(m_fd, &stTemp) != 0)
                nErrno = errno;
            else if ((stTemp.st_uid != st.st_uid || stTemp.st_gid != st.st_gid) &&
                     ::fchown(m_fd, st.st_uid, st.st_gid) != 0)
                nErrno = errno; // it would change hands: refused, the old file stays
            if (!nErrno)
                nErrno = CopyAttributes(m_strTarget, m_fd);
        }
        if (!nErrno && ::fchmod(m_fd, mode) != 0)
            nErrno = errno;
        if (nErrno) {
            Abort();
            return nErrno;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        Abort();
        return ENOMEM;
    }
}

bool CAtomicFile::Write(const void* pData, size_t nSize) noexcept
{
    if (m_fd < 0) {
        if (!m_nError)
            m_nError = EBADF;
        return false;
    }
    if (m_nError)
        return false;
    if (const int nFault = Fault(AfxFileStep::Write)) {
        m_nError = nFault;
        return false;
    }
    const auto* p = static_cast<const char*>(pData);
    size_t nDone = 0;
    while (nDone < nSize) {
        const ssize_t n = Sys().pfnWrite(m_fd, p + nDone, nSize - nDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_nError = n < 0 ? errno : EIO;
            return false;
        }
        nDone += static_cast<size_t>(n);
    }
    return true;
}

void CAtomicFile::Fail(int nErrno) noexcept
{
    if (!m_nError)
        m_nError = nErrno ? nErrno : EIO;
}

int CAtomicFile::Commit() noexcept
{
    if (m_fd < 0)
        return m_nError ? m_nError : EBADF;
    int nErrno = m_nError;
    if (!nErrno)
        nErrno = Fault(AfxFileStep::Sync);
    // A pipe or a terminal cannot be synced (EINVAL); that is no failure.
    if (!nErrno && Sys().pfnSync(m_fd) != 0 && errno != EINVAL && errno != EROFS)
        nErrno = errno;
    if (Sys().pfnClose(m_fd) != 0 && !nErrno && errno != EINTR)
        nErrno = errno;
    m_fd = -1;
    if (!m_strTemp.empty()) {
        if (!nErrno)
            nErrno = Fault(AfxFileStep::Rename);
        if (!nErrno && Sys().pfnRename(m_strTemp.c_str(), m_strTarget.c_str()) != 0)
            nErrno = errno;
        if (nErrno) {
            RemoveOrEmpty(m_strTemp);
        } else {
            FreeSlot(m_nSlot);
            m_strTemp.clear();
            // The rename itself is made durable through the folder.
            try {
                nErrno = SyncFolder(FolderOf(m_strTarget));
            } catch (const std::bad_alloc&) {
                nErrno = 0; // the new content is in place; only its folder's sync is left to the system
            }
        }
    }
    FreeSlot(m_nSlot);
    m_strTemp.clear();
    m_nError = 0;
    return nErrno;
}

void CAtomicFile::Abort() noexcept
{
    if (!m_strTemp.empty())
        RemoveOrEmpty(m_strTemp, m_fd);
    if (m_fd >= 0)
        Sys().pfnClose(m_fd);
    m_fd = -1;
    FreeSlot(m_nSlot);
    m_strTemp.clear();
}
