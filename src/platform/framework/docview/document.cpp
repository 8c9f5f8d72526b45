/*
 * Holds a document's path, title, modified flag and views, and moves its contents to and from
 * files. Opening and saving wrap the file in an archive for Serialize, which a derived class
 * overrides; a failure is shown to the user and returned as FALSE. The save commands, and a Yes in
 * SaveModified, go through DoSave, which asks for a name when it has none. A view's place in
 * m_viewList and its m_pDocument are two ends of one link and must change together.
 */
#include "document.h"

#include "appstate.h"
#include "archive.h"
#include "diag.h"
#include "filedialog.h"
#include "frame.h"
#include "texts.h"
#include "msgbox.h"
#include "dumpcontext.h"
#include "view.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
    ON_COMMAND(ID_FILE_SAVE, &CDocument::OnFileSave)
    ON_COMMAND(ID_FILE_SAVE_AS, &CDocument::OnFileSaveAs)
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
    // A view belongs to one document at a time, so it leaves its former one first. Otherwise both
    // lists would hold it.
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

// With three views, position 1 gives view 0 and moves on to 2; position 3 gives view 2 and becomes
// null. A null or outdated position past the end gives null.
CView* CDocument::GetNextView(POSITION& rPosition) const
{
    const auto nIndex = reinterpret_cast<std::uintptr_t>(rPosition) - 1;
    if (!rPosition || nIndex >= m_viewList.size()) {
        rPosition = nullptr;
        return nullptr;
    }
    CView* pView = m_viewList[nIndex];
    rPosition = nIndex + 1 < m_viewList.size() ? reinterpret_cast<POSITION>(nIndex + 2) : nullptr;
    return pView;
}

// The sender is skipped, as the view that made the change; a null sender skips none.
void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint)
{
    // A copy: an update may attach or detach views.
    const std::vector<CView*> views = m_viewList;
    for (CView* pView : views) {
        if (pView != pSender)
            pView->OnUpdate(pSender, lHint, pHint);
    }
}

// The emptied path makes the next save ask for a name. The flag is cleared last, so that changes
// made by an overridden DeleteContents do not count as the user's.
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

BOOL CDocument::OnOpenDocument(LPCWSTR lpszPathName)
{
    CFileException error;
    CFile file;
    if (!file.Open(lpszPathName, CFile::modeRead, &error)) {
        ReportSaveLoadException(lpszPathName, &error, FALSE);
        return FALSE;
    }
    // Only once the file is open, so that a missing or unreadable one costs no contents.
    DeleteContents();
    {
        CArchive ar(&file, CArchive::load);
        Serialize(ar);
    }
    // Checked after the archive's block has ended, so that an error met at any time during the
    // load is seen.
    if (file.GetLastOsError() != 0) {
        error.Set(file.GetLastOsError(), CString(lpszPathName));
        ReportSaveLoadException(lpszPathName, &error, FALSE);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCWSTR lpszPathName)
{
    CFileException error;
    CFile file;
    if (!file.Open(lpszPathName, CFile::modeCreate | CFile::modeWrite, &error)) {
        ReportSaveLoadException(lpszPathName, &error, TRUE);
        return FALSE;
    }
    {
        // The archive must end before Close, since it works on the open file.
        CArchive ar(&file, CArchive::store);
        Serialize(ar);
    }
    // Close syncs and puts the new file in place; until then the old one stands.
    if (!file.Close(&error)) {
        ReportSaveLoadException(lpszPathName, &error, TRUE);
        return FALSE;
    }
    // Reached only when Close succeeded; after a failed save the document still counts as
    // modified.
    SetModifiedFlag(FALSE);
    return TRUE;
}

// A null or empty path opens the file dialog. FALSE means cancelled or failed, and the document
// keeps its name. With bReplace FALSE the file is written but the document keeps its former path
// and title.
BOOL CDocument::DoSave(LPCWSTR lpszPathName, BOOL bReplace)
{
    CString strNewName(lpszPathName);
    if (strNewName.IsEmpty()) {
        // The proposal is the document's name, or its title for a new one.
        strNewName = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
        // Without an application there is no template filter to offer, so the dialog opens
        // directly with empty filter strings.
        const BOOL bChosen = AfxGetAppCmdTarget() ? AfxDoPromptFileName(strNewName, FALSE, m_pDocTemplate)
                                                  : AfxPromptFileName(strNewName, FALSE, CString(), CString());
        if (!bChosen)
            return FALSE;
    }
    if (!OnSaveDocument(strNewName))
        return FALSE;
    if (bReplace)
        SetPathName(strNewName);
    return TRUE;
}

BOOL CDocument::DoFileSave()
{
    return DoSave(m_strPathName.IsEmpty() ? nullptr : m_strPathName.GetString());
}

void CDocument::OnFileSave()
{
    DoFileSave();
}

void CDocument::OnFileSaveAs()
{
    DoSave(nullptr);
}

// TRUE lets the caller go on and drop the document. No gives TRUE without saving; Yes gives TRUE
// only if the save succeeded, so cancelling the file dialog or a full disk also stops the closing.
BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    const CString strName = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
    switch (AfxMessageBox(AfxFormatFileMessage(AfxFileMessage::SaveChanges, strName), MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return DoFileSave();
    default:
        return TRUE;
    }
}

void CDocument::ReportSaveLoadException(LPCWSTR lpszPathName, const CFileException* pError, BOOL bSaving)
{
    const CString strReason = pError ? pError->GetReason() : CString();
    AfxMessageBox(AfxFormatFileMessage(bSaving ? AfxFileMessage::SaveFailed : AfxFileMessage::OpenFailed,
                                       CString(lpszPathName), strReason),
                  MB_OK | MB_ICONEXCLAMATION);
}

// In the folder /tmp, "a/../b.txt" becomes "/tmp/b.txt" and the title "b.txt". If the folder
// cannot be determined, the relative name is kept. An empty path gives an empty title and no
// recent-file entry.
void CDocument::SetPathName(LPCWSTR lpszPathName, BOOL bAddToMRU)
{
    m_strPathName = CString(lpszPathName);
    // A document's name is its full path, whatever folder the program is in later.
    if (!m_strPathName.IsEmpty() && m_strPathName[0] != u'/') {
        std::error_code ec;
        const auto full = std::filesystem::absolute(std::filesystem::path(m_strPathName.ToSystem()), ec);
        if (!ec)
            m_strPathName = CString::FromSystem(full.lexically_normal().string());
    }
    if (bAddToMRU && !m_strPathName.IsEmpty()) {
        AfxAddToRecentFileList(m_strPathName);
    }
    // The title is the file's name without its folder, as a person reads it.
    const std::u16string_view path = m_strPathName.View();
    const size_t nSlash = path.find_last_of(u'/');
    SetTitle(CString(nSlash == std::u16string_view::npos ? path : path.substr(nSlash + 1)).ToDisplay());
}

void CDocument::SetTitle(LPCWSTR lpszTitle)
{
    m_strTitle = CString(lpszTitle);
    // The frames' captions show the document's title.
    for (CView* pView : m_viewList) {
        // A frame whose window does not exist yet, or no longer does, is passed over.
        if (CFrameWnd* pFrame = pView->GetParentFrame(); pFrame && pFrame->GetSafeHwnd())
            pFrame->OnUpdateFrameTitle(TRUE);
    }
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
