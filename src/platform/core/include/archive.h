// CFile and CArchive: the document's storage.
//
// A file opened for writing is written safely: the bytes go to a temporary
// file beside the target, and Close flushes it to the disk and renames it
// over the target, so that the target holds either its old bytes or all of
// the new ones, never a half-written mix. Abort (and a CFile destroyed while
// an exception unwinds) throws the temporary file away.
#pragma once

#include "atomicfile.h"
#include "cstring.h"
#include "object.h"

// Why a file operation failed: the errno of the system call that failed and
// the file it concerned.
class CFileException : public CObject {
    DECLARE_DYNAMIC(CFileException)
public:
    CFileException() = default;
    CFileException(int nOsError, const CString& strFileName) : m_lOsError(nOsError), m_strFileName(strFileName) {}

    void Set(int nOsError, const CString& strFileName)
    {
        m_lOsError = nOsError;
        m_strFileName = strFileName;
    }
    // The reason in Korean, from the errno.
    CString GetReason() const;

    int m_lOsError = 0;
    CString m_strFileName;
};

class CFile : public CObject {
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        modeCreate = 0x1000,
    };

    CFile() = default;
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens for reading, or with modeCreate for writing a new content safely
    // (see above and atomicfile.h). Only a regular file is opened for
    // reading, without blocking on a pipe or a device; a target that is not a
    // regular file is not saved over. On failure pError, when given, says why.
    BOOL Open(LPCWSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
    // Ends the file: a written file is flushed, synced and renamed over its
    // target. FALSE (with pError) when that failed; the target keeps its old
    // bytes then and the temporary file is gone.
    BOOL Close(CFileException* pError = nullptr);
    // Ends the file without keeping anything written.
    void Abort();
    BOOL IsOpen() const { return m_fd >= 0 || m_writer.IsOpen(); }

    UINT Read(void* lpBuf, UINT nCount);
    BOOL Write(const void* lpBuf, UINT nCount);
    BOOL Flush();
    const CString& GetFilePath() const { return m_strPath; }
    // The first error met while reading or writing (0 when none).
    int GetLastOsError() const { return m_nError; }

private:
    int m_fd = -1;          // a file opened for reading
    CAtomicFile m_writer;   // a new content being written
    int m_nError = 0;
    int m_nUncaught = 0;
    CString m_strPath;
};

class CArchive {
public:
    enum Mode { store = 0, load = 1 };

    CArchive(CFile* pFile, UINT nMode) : m_pFile(pFile), m_nMode(nMode) {}
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsStoring() const { return m_nMode == store; }
    BOOL IsLoading() const { return m_nMode == load; }
    CFile* GetFile() const { return m_pFile; }

    UINT Read(void* lpBuf, UINT nMax) { return m_pFile->Read(lpBuf, nMax); }
    BOOL Write(const void* lpBuf, UINT nMax) { return m_pFile->Write(lpBuf, nMax); }
    BOOL Flush() { return m_pFile->Flush(); }

private:
    CFile* m_pFile;
    UINT m_nMode;
};
