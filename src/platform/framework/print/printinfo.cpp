#include "printinfo.h"

#include "printdlg.h"

CPrintInfo::CPrintInfo() : m_pPD(new CPrintDialog(FALSE)), m_strPageDesc(u"페이지 %u\n페이지 %u-%u\n") {}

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
