/*
 * Keeps a document's path, title and modified flag together with the list of views attached to it.
 * The list and each view's m_pDocument are two sides of one link: AddView, RemoveView and the
 * destructor keep them in step, so a view belongs to at most one document. Views aren't owned and
 * are never deleted here. Changes are passed on by UpdateAllViews, which calls OnUpdate on each
 * view but the sender.
 */
#include "document.h"

#include "diag.h"
#include "dumpcontext.h"
#include "view.h"

#include <algorithm>
#include <cstdint>

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
END_MESSAGE_MAP()

CDocument::~CDocument()
{
    // Views that outlive their document must not point at it.
    for (CView* pView : m_viewList)
        pView->m_pDocument = nullptr;
}

void CDocument::AddView(CView* pView)
{
    ASSERT(pView != nullptr);
    if (!pView || std::find(m_viewList.begin(), m_viewList.end(), pView) != m_viewList.end())
        return;
    // Leaves the old document first, or its list would keep a view that points elsewhere.
    if (pView->m_pDocument && pView->m_pDocument != this)
        pView->m_pDocument->RemoveView(pView);
    m_viewList.push_back(pView);
    pView->m_pDocument = this;
}

void CDocument::RemoveView(CView* pView)
{
    const auto it = std::find(m_viewList.begin(), m_viewList.end(), pView);
    if (it == m_viewList.end())
        return;
    m_viewList.erase(it);
    pView->m_pDocument = nullptr;
}

POSITION CDocument::GetFirstViewPosition() const
{
    // A position is the index of the view plus one, so that null ends the walk.
    return m_viewList.empty() ? nullptr : reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(1));
}

CView* CDocument::GetNextView(POSITION& rPosition) const
{
    // With two views, position 1 gives view 0 and moves to 2; position 2 gives view 1 and becomes
    // null. A null position wraps to a huge index here but is caught by the test below.
    const auto nIndex = reinterpret_cast<std::uintptr_t>(rPosition) - 1;
    if (!rPosition || nIndex >= m_viewList.size()) {
        rPosition = nullptr;
        return nullptr;
    }
    CView* pView = m_viewList[nIndex];
    rPosition = nIndex + 1 < m_viewList.size() ? reinterpret_cast<POSITION>(nIndex + 2) : nullptr;
    return pView;
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint)
{
    // A copy: an update may attach or detach views.
    const std::vector<CView*> views = m_viewList;
    // A null pSender matches no view, so every one is updated.
    for (CView* pView : views) {
        if (pView != pSender)
            pView->OnUpdate(pSender, lHint, pHint);
    }
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName = CString();
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::DeleteContents() {}

void CDocument::Serialize(CArchive& ar)
{
    (void)ar;
}

void CDocument::SetPathName(LPCWSTR lpszPathName, BOOL bAddToMRU)
{
    (void)bAddToMRU;
    m_strPathName = CString(lpszPathName);
    // The title is the file's name without its folder.
    const std::u16string_view path = m_strPathName.View();
    // "/tmp/a.txt" gives the title "a.txt"; a path without a slash is its own title.
    const size_t nSlash = path.find_last_of(u'/');
    SetTitle(CString(nSlash == std::u16string_view::npos ? path : path.substr(nSlash + 1)));
}

void CDocument::SetTitle(LPCWSTR lpszTitle)
{
    m_strTitle = CString(lpszTitle);
}

void CDocument::AssertValid() const
{
    CCmdTarget::AssertValid();
    for ([[maybe_unused]] const CView* pView : m_viewList)
        ASSERT(pView != nullptr);
}

void CDocument::Dump(CDumpContext& dc) const
{
    CCmdTarget::Dump(dc);
    dc << "m_strTitle = " << m_strTitle << "\nm_strPathName = " << m_strPathName << "\nm_bModified = " << m_bModified
       << "\nviews: " << static_cast<int>(m_viewList.size()) << "\n";
}
