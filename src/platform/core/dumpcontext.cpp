#include "dumpcontext.h"

#include "cstring.h"
#include "object.h"

#include <iostream>

CDumpContext afxDump;

CDumpContext::CDumpContext(std::ostream* pStream) : m_pStream(pStream ? pStream : &std::cerr) {}

CDumpContext& CDumpContext::operator<<(const char* psz)
{
    *m_pStream << (psz ? psz : "(null)");
    return *this;
}

CDumpContext& CDumpContext::operator<<(LPCWSTR psz)
{
    return *this << CString(psz);
}

CDumpContext& CDumpContext::operator<<(const CString& s)
{
    *m_pStream << s.ToUtf8();
    return *this;
}

CDumpContext& CDumpContext::operator<<(const std::string& s)
{
    *m_pStream << s;
    return *this;
}

CDumpContext& CDumpContext::operator<<(const void* p)
{
    *m_pStream << p;
    return *this;
}

CDumpContext& CDumpContext::operator<<(const CObject* pOb)
{
    if (!pOb)
        return *this << "(null)";
    pOb->Dump(*this);
    return *this;
}

CDumpContext& CDumpContext::operator<<(const CObject& ob)
{
    return *this << &ob;
}

CDumpContext& CDumpContext::operator<<(int n)
{
    *m_pStream << n;
    return *this;
}

CDumpContext& CDumpContext::operator<<(unsigned n)
{
    *m_pStream << n;
    return *this;
}

CDumpContext& CDumpContext::operator<<(long n)
{
    *m_pStream << n;
    return *this;
}

CDumpContext& CDumpContext::operator<<(unsigned long n)
{
    *m_pStream << n;
    return *this;
}

CDumpContext& CDumpContext::operator<<(double d)
{
    *m_pStream << d;
    return *this;
}

void CDumpContext::Flush()
{
    m_pStream->flush();
}
