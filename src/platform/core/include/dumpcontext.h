// CDumpContext: where objects write a description of themselves (Dump).
#pragma once

#include "wintypes.h"

#include <iosfwd>
#include <string>

class CObject;
class CString;

class CDumpContext {
public:
    // Writes to the given stream; without one, to standard error (looked up
    // when first written, not when the context is made).
    explicit CDumpContext(std::ostream* pStream = nullptr);

    int GetDepth() const { return m_nDepth; }
    void SetDepth(int nNewDepth) { m_nDepth = nNewDepth; }

    CDumpContext& operator<<(const char* psz);
    CDumpContext& operator<<(LPCWSTR psz);
    CDumpContext& operator<<(const CString& s);
    CDumpContext& operator<<(const std::string& s);
    CDumpContext& operator<<(const void* p);
    CDumpContext& operator<<(const CObject* pOb);
    CDumpContext& operator<<(const CObject& ob);
    CDumpContext& operator<<(int n);
    CDumpContext& operator<<(unsigned n);
    CDumpContext& operator<<(long n);
    CDumpContext& operator<<(unsigned long n);
    CDumpContext& operator<<(double d);
    void Flush();

private:
    std::ostream& Out();

    std::ostream* m_pStream;
    int m_nDepth = 0;
};

// The process's dump context (standard error).
extern CDumpContext afxDump;
