#include "printinfo.h"

#include "printdlg.h"
#include "texts.h"

// The dialog is made last: when memory runs out for the description, no
// dialog is left without its owner.
CPrintInfo::CPrintInfo() : m_pPD(nullptr), m_strPageDesc(AfxGetText(AfxText::PageDescription))
{
    m_pPD = new CPrintDialog(FALSE);
}

CPrintInfo::~CPrintInfo()
{
    delete m_pPD;
}

UINT CPrintInfo::GetFromPage() const
{
    return m_nFromPage != 0 && m_nFromPage > m_nMinPage ? m_nFromPage : m_nMinPage;
}

UINT CPrintInfo::GetToPage() const
{
    return m_nToPage != 0 && m_nToPage < m_nMaxPage ? m_nToPage : m_nMaxPage;
}

void CPrintInfo::SetPageRange(UINT nFromPage, UINT nToPage)
{
    m_nFromPage = nFromPage;
    m_nToPage = nToPage;
}
