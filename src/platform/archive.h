// CFile and CArchive: the document's storage.
#pragma once

#include "cstring.h"
#include "object.h"

#include <cstdio>

class CFile : public CObject {
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags : UINT {
        // Zero, so it cannot be tested with &: reading is what remains when no other bit is set.
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        modeCreate = 0x1000,
    };

    CFile() = default;
    ~CFile() override;
    // The object owns its stream, and a copy would close the same one twice.
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens for reading, or with modeWrite | modeCreate for writing (emptied).
    BOOL Open(LPCWSTR lpszFileName, UINT nOpenFlags);
    void Close();
    BOOL IsOpen() const { return m_pFile != nullptr; }

    UINT Read(void* lpBuf, UINT nCount);
    BOOL Write(const void* lpBuf, UINT nCount);
    BOOL Flush();
    const CString& GetFilePath() const { return m_strPath; }

private:
    std::FILE* m_pFile = nullptr;
    // Set by Open before the outcome is known and kept by Close, so it also names a file that
    // failed to open.
    CString m_strPath;
};

// Pairs a file with a direction and passes calls straight through, without a buffer of its own. It
// does not own the file: the CFile must be non-null for Read, Write and Flush, and must outlive
// the archive.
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
    // For callers to branch on; Read and Write do not consult it.
    UINT m_nMode;
};
