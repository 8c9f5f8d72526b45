/*
 * Gives CFile two exclusive ways of working: a descriptor for reading, or an atomic writer that
 * puts new content in place only on commit. Open chooses one, Read and Write each serve their own
 * side, Close commits and Abort discards.
 */
#include "archive.h"

#include "texts.h"

#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

IMPLEMENT_DYNAMIC(CFileException, CObject)
IMPLEMENT_DYNAMIC(CFile, CObject)

CString CFileException::GetReason() const
{
    return AfxErrnoText(m_lOsError);
}

CFile::~CFile()
{
    // Written bytes are kept unless the file dies in an exception's unwinding.
    if (m_writer.IsOpen() && std::uncaught_exceptions() > m_nUncaught)
        Abort();
    else
        Close();
}

BOOL CFile::Open(LPCWSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    // An unfinished write is discarded here, not committed; call Close first to keep it.
    Abort();
    m_strPath = CString(lpszFileName);
    m_nError = 0;
    auto fail = [&](int nErrno) {
        Abort();
        if (pError)
            pError->Set(nErrno, m_strPath);
        return FALSE;
    };
    const std::string strPath = m_strPath.ToSystem();

    if (!(nOpenFlags & modeCreate)) {
        if (nOpenFlags & (modeWrite | modeReadWrite))
            return fail(EINVAL); // a content is only ever written whole (modeCreate)
        int nErrno = 0;
        m_fd = AfxOpenRegularFileForReading(strPath, nErrno);
        return m_fd >= 0 ? TRUE : fail(nErrno);
    }
    // A device or a pipe is refused: a document is never written into one.
    if (const int nErrno = m_writer.Open(strPath))
        return fail(nErrno);
    // Baseline for the destructor. A file opened while one exception is already unwinding starts
    // at 1, so it still commits if the count is 1 when it dies and is dropped at 2.
    m_nUncaught = std::uncaught_exceptions();
    return TRUE;
}

BOOL CFile::Close(CFileException* pError)
{
    // Reading has nothing to commit, so an earlier read error does not make Close fail.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        return TRUE;
    }
    if (!m_writer.IsOpen())
        return TRUE;
    // Handing the stored error to the writer makes Commit remove the temporary file instead of
    // renaming it over the target.
    if (m_nError)
        m_writer.Fail(m_nError);
    if (const int nErrno = m_writer.Commit()) {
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
    m_writer.Abort();
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    if (m_fd < 0)
        return 0;
    auto* p = static_cast<char*>(lpBuf);
    UINT nDone = 0;
    while (nDone < nCount) {
        // One read may return less than asked: for nCount 100, pieces of 60 and 40 are joined. A
        // short total therefore means end of file or an error, and m_nError keeps the first error.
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
    if (!m_writer.IsOpen())
        return FALSE;
    if (!m_writer.Write(lpBuf, nCount)) {
        if (!m_nError)
            m_nError = m_writer.Error();
        return FALSE;
    }
    return TRUE;
}

BOOL CFile::Flush()
{
    // Forces nothing to disk, since syncing waits for Commit; TRUE says that no write has failed
    // so far.
    return m_writer.IsOpen() && !m_nError && !m_writer.Error();
}
