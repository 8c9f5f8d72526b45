/*
 * Runs a CFile on a C stdio stream: Open turns the flags into an fopen mode, and the other calls
 * work on that stream, or report 0 or FALSE while none is open.
 */
#include "archive.h"

IMPLEMENT_DYNAMIC(CFile, CObject)

CFile::~CFile()
{
    Close();
}

BOOL CFile::Open(LPCWSTR lpszFileName, UINT nOpenFlags)
{
    Close();
    // 0x1001 (modeCreate | modeWrite) gives wb, which empties the file; 0x0001 alone gives r+b,
    // which needs an existing file and keeps its bytes.
    const char* mode = "rb";
    if (nOpenFlags & modeCreate)
        mode = (nOpenFlags & modeReadWrite) ? "w+b" : "wb";
    else if (nOpenFlags & (modeWrite | modeReadWrite))
        mode = "r+b";
    m_strPath = CString(lpszFileName);
    m_pFile = std::fopen(m_strPath.ToUtf8().c_str(), mode);
    return m_pFile ? TRUE : FALSE;
}

void CFile::Close()
{
    if (m_pFile) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    return m_pFile ? static_cast<UINT>(std::fread(lpBuf, 1, nCount, m_pFile)) : 0;
}

BOOL CFile::Write(const void* lpBuf, UINT nCount)
{
    return m_pFile && std::fwrite(lpBuf, 1, nCount, m_pFile) == nCount;
}

BOOL CFile::Flush()
{
    return m_pFile && std::fflush(m_pFile) == 0;
}
