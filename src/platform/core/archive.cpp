#include "archive.h"

#include "texts.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

IMPLEMENT_DYNAMIC(CFileException, CObject)
IMPLEMENT_DYNAMIC(CFile, CObject)

namespace {

AfxFileFaultHook g_pfnFaultHook = nullptr;

int Fault(AfxFileStep step)
{
    return g_pfnFaultHook ? g_pfnFaultHook(step) : 0;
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

} // namespace

AfxFileFaultHook AfxSetFileFaultHook(AfxFileFaultHook hook)
{
    AfxFileFaultHook pOld = g_pfnFaultHook;
    g_pfnFaultHook = hook;
    return pOld;
}

CString CFileException::GetReason() const
{
    return AfxErrnoText(m_lOsError);
}

CFile::~CFile()
{
    // Written bytes are kept unless the file dies in an exception's unwinding.
    if (m_bWriting && std::uncaught_exceptions() > m_nUncaught)
        Abort();
    else
        Close();
}

BOOL CFile::Open(LPCWSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    Abort();
    m_strPath = CString(lpszFileName);
    m_nError = 0;
    const std::string strPath = m_strPath.ToUtf8();
    auto fail = [&](int nErrno) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_bWriting = false;
        if (pError)
            pError->Set(nErrno, m_strPath);
        return FALSE;
    };
    if (strPath.empty())
        return fail(ENOENT);

    if (!(nOpenFlags & modeCreate)) {
        const int nFlags = (nOpenFlags & modeReadWrite) ? O_RDWR : (nOpenFlags & modeWrite) ? O_WRONLY : O_RDONLY;
        m_fd = ::open(strPath.c_str(), nFlags | O_CLOEXEC);
        if (m_fd < 0)
            return fail(errno);
        struct stat st {};
        if (::fstat(m_fd, &st) != 0)
            return fail(errno);
        // A folder opens on Linux, but it holds no document.
        if (S_ISDIR(st.st_mode))
            return fail(EISDIR);
        return TRUE;
    }

    // A new content: the target is where a symbolic link leads.
    m_strTarget = strPath;
    struct stat st {};
    const bool bExists = ::stat(strPath.c_str(), &st) == 0;
    if (bExists) {
        if (S_ISDIR(st.st_mode))
            return fail(EISDIR);
        if (char* pszReal = ::realpath(strPath.c_str(), nullptr)) {
            m_strTarget = pszReal;
            std::free(pszReal);
        }
        // A read-only file keeps its bytes: replacing it through the folder
        // would get round its protection (and root's too, whom the bits
        // alone do not stop).
        if (S_ISREG(st.st_mode) &&
            (::access(m_strTarget.c_str(), W_OK) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0))
            return fail(EACCES);
        if (!S_ISREG(st.st_mode)) {
            // A device or a pipe cannot be replaced: it is written in place.
            m_fd = ::open(m_strTarget.c_str(), O_WRONLY | O_CLOEXEC);
            if (m_fd < 0)
                return fail(errno);
            m_bWriting = true;
            m_nUncaught = std::uncaught_exceptions();
            m_strTemp.clear();
            return TRUE;
        }
    }
    if (const int nFault = Fault(AfxFileStep::CreateTemp))
        return fail(nFault);
    std::string strTemplate = FolderOf(m_strTarget) + "/." + NameOf(m_strTarget) + ".XXXXXX";
    m_fd = ::mkstemp(strTemplate.data());
    if (m_fd < 0)
        return fail(errno);
    m_strTemp = strTemplate;
    // The new file gets the old one's permissions, or those a new file gets.
    const mode_t mode = bExists ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
    if (::fchmod(m_fd, mode) != 0) {
        const int nErrno = errno;
        ::unlink(m_strTemp.c_str());
        m_strTemp.clear();
        return fail(nErrno);
    }
    m_bWriting = true;
    m_nUncaught = std::uncaught_exceptions();
    return TRUE;
}

BOOL CFile::Close(CFileException* pError)
{
    if (m_fd < 0)
        return TRUE;
    int nErrno = m_nError;
    if (m_bWriting) {
        if (!nErrno && (nErrno = Fault(AfxFileStep::Sync)) == 0 && ::fsync(m_fd) != 0 && errno != EINVAL &&
            errno != EROFS)
            nErrno = errno;
    }
    if (::close(m_fd) != 0 && !nErrno && m_bWriting)
        nErrno = errno;
    m_fd = -1;
    if (m_bWriting && !m_strTemp.empty()) {
        if (!nErrno && (nErrno = Fault(AfxFileStep::Rename)) == 0 &&
            ::rename(m_strTemp.c_str(), m_strTarget.c_str()) != 0)
            nErrno = errno;
        if (nErrno) {
            ::unlink(m_strTemp.c_str());
        } else {
            // The rename itself is made durable through the folder.
            const int fdDir = ::open(FolderOf(m_strTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fdDir >= 0) {
                ::fsync(fdDir);
                ::close(fdDir);
            }
        }
    }
    m_strTemp.clear();
    const bool bWasWriting = m_bWriting;
    m_bWriting = false;
    if (nErrno && bWasWriting) {
        if (pError)
            pError->Set(nErrno, m_strPath);
        return FALSE;
    }
    return TRUE;
}

void CFile::Abort()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_strTemp.empty())
        ::unlink(m_strTemp.c_str());
    m_strTemp.clear();
    m_bWriting = false;
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    if (m_fd < 0)
        return 0;
    auto* p = static_cast<char*>(lpBuf);
    UINT nDone = 0;
    while (nDone < nCount) {
        const ssize_t n = ::read(m_fd, p + nDone, nCount - nDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (!m_nError)
                m_nError = errno;
            break;
        }
        if (n == 0)
            break;
        nDone += static_cast<UINT>(n);
    }
    return nDone;
}

BOOL CFile::Write(const void* lpBuf, UINT nCount)
{
    if (m_fd < 0)
        return FALSE;
    if (const int nFault = Fault(AfxFileStep::Write)) {
        if (!m_nError)
            m_nError = nFault;
        return FALSE;
    }
    const auto* p = static_cast<const char*>(lpBuf);
    UINT nDone = 0;
    while (nDone < nCount) {
        const ssize_t n = ::write(m_fd, p + nDone, nCount - nDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (!m_nError)
                m_nError = n < 0 ? errno : EIO;
            return FALSE;
        }
        nDone += static_cast<UINT>(n);
    }
    return TRUE;
}

BOOL CFile::Flush()
{
    return m_fd >= 0 && !m_nError;
}
