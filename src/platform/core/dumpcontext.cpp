/*
 * Writes values and objects as text to a stream for diagnosis. Every operator returns the context,
 * so that calls chain, and reaches the stream through Out; an object is asked to write itself
 * through its Dump, which gets this same context.
 */
#include "dumpcontext.h"

#include "cstring.h"
#include "object.h"

#include "stdstreams.h"

#include <ostream>

CDumpContext afxDump;

CDumpContext::CDumpContext(std::ostream* pStream) : m_pStream(pStream) {}

// Chosen anew at each write; a stream that was given has to outlive the context.
std::ostream& CDumpContext::Out()
{
    return m_pStream ? *m_pStream : AfxStandardError();
}

CDumpContext& CDumpContext::operator<<(const char* psz)
{
    Out() << (psz ? psz : "(null)");
    return *this;
}

// A null pointer becomes an empty CString and prints nothing, unlike the narrow overload's
// "(null)".
CDumpContext& CDumpContext::operator<<(LPCWSTR psz)
{
    return *this << CString(psz);
}

CDumpContext& CDumpContext::operator<<(const CString& s)
{
    Out() << s.ToUtf8();
    return *this;
}

CDumpContext& CDumpContext::operator<<(const std::string& s)
{
    Out() << s;
    return *this;
}

CDumpContext& CDumpContext::operator<<(const void* p)
{
    Out() << p;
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
    Out() << n;
    return *this;
}

CDumpContext& CDumpContext::operator<<(unsigned n)
{
    Out() << n;
    return *this;
}

CDumpContext& CDumpContext::operator<<(long n)
{
    Out() << n;
    return *this;
}

CDumpContext& CDumpContext::operator<<(unsigned long n)
{
    Out() << n;
    return *this;
}

CDumpContext& CDumpContext::operator<<(double d)
{
    Out() << d;
    return *this;
}

void CDumpContext::Flush()
{
    Out().flush();
}
