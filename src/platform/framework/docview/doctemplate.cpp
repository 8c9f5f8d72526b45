/*
 * Builds and takes down a document together with its frame and view. OpenDocumentFile reuses or
 * creates the single document, gets a frame whose creation context names the view class, fills the
 * document as new or from a file, and then hands both to InitialUpdateFrame. AddDocument and
 * RemoveDocument are the hooks that keep m_pOnlyDoc in step with the document's life. Closing
 * destroys the windows first and deletes the document last.
 */
#include "doctemplate.h"

#include "appstate.h"
#include "diag.h"
#include "document.h"
#include "frame.h"
#include "resources.h"
#include "texts.h"
#include "view.h"

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

CString AfxGetUntitledName() { return CString(AfxGetText(AfxText::Untitled)); }

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass), m_nIDResource(nIDResource)
{
    std::u16string s;
    if (AfxLoadString(nIDResource, &s))
        m_strDocStrings = CString(s);
}

CDocTemplate::~CDocTemplate() = default;

// FALSE means that the field is empty; SetDefaultTitle then falls back to the untitled name.
BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const
{
    AfxExtractSubString(rString, m_strDocStrings, index);
    return !rString.IsEmpty();
}

CDocument* CDocTemplate::CreateNewDocument()
{
    if (!m_pDocClass)
        return nullptr;
    auto* pDoc = AfxDynamicDownCast<CDocument>(RUNTIME_CLASS(CDocument), m_pDocClass->CreateObject());
    if (!pDoc)
        return nullptr;
    // From here the template knows the document, so a caller that gives up must call
    // RemoveDocument before deleting it.
    AddDocument(pDoc);
    return pDoc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther)
{
    (void)pOther;
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    if (!m_pFrameClass)
        return nullptr;
    CObject* pObject = m_pFrameClass->CreateObject();
    auto* pFrame = AfxDynamicDownCast<CFrameWnd>(RUNTIME_CLASS(CFrameWnd), pObject);
    if (!pFrame) {
        // Also reached when CreateObject gave null, which delete accepts.
        delete pObject;
        return nullptr;
    }
    // A frame whose LoadFrame fails has deleted itself.
    if (!pFrame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context))
        return nullptr;
    return pFrame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

void CDocTemplate::AddDocument(CDocument* pDoc) { (void)pDoc; }

void CDocTemplate::RemoveDocument(CDocument* pDoc) { (void)pDoc; }

void CDocTemplate::CloseDocument(CDocument* pDoc)
{
    // Destroying a frame deletes its view, which leaves the document's list.
    while (pDoc->GetViewCount() > 0) {
        // Taken afresh each round, since destroying a frame changes the list and an older position
        // could be stale.
        POSITION pos = pDoc->GetFirstViewPosition();
        CView* pView = pDoc->GetNextView(pos);
        CFrameWnd* pFrame = pView->GetParentFrame();
        if (pFrame)
            pFrame->DestroyWindow();
        else if (!pView->DestroyWindow())
            pDoc->RemoveView(pView);
    }
    // Forgotten before it is deleted, so that m_pOnlyDoc is not left pointing at freed memory.
    RemoveDocument(pDoc);
    delete pDoc;
}

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                       CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass)
{
}

CSingleDocTemplate::~CSingleDocTemplate()
{
    // Done here and not in the base destructor, where the virtual RemoveDocument would no longer
    // reach this class.
    if (m_pOnlyDoc)
        CloseAllDocuments(TRUE);
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc)
{
    ASSERT(!m_pOnlyDoc);
    m_pOnlyDoc = pDoc;
    pDoc->m_pDocTemplate = this;
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc)
{
    if (m_pOnlyDoc == pDoc)
        m_pOnlyDoc = nullptr;
}

void CSingleDocTemplate::CloseAllDocuments(BOOL bEndSession)
{
    (void)bEndSession;
    if (m_pOnlyDoc)
        CloseDocument(m_pOnlyDoc);
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* pDocument)
{
    CString strDocName;
    if (!GetDocString(strDocName, docName))
        strDocName = AfxGetUntitledName();
    pDocument->SetTitle(strDocName);
}

// A null path asks for a new document. On failure the result is null, and a document created by
// this call is gone again, while one that was there before stays.
CDocument* CSingleDocTemplate::OpenDocumentFile(LPCWSTR lpszPathName, BOOL bMakeVisible)
{
    // Opening a second file, for example: document and frame come from the first open, both flags
    // stay false, and so a failed read closes nothing and the main window is not set again.
    CDocument* pDocument = m_pOnlyDoc;
    CFrameWnd* pFrame = nullptr;
    bool bCreated = false;
    bool bFrameCreated = false;
    if (pDocument) {
        // The one document is reused; its frame stays.
        POSITION pos = pDocument->GetFirstViewPosition();
        if (CView* pView = pDocument->GetNextView(pos))
            pFrame = pView->GetParentFrame();
    } else {
        pDocument = CreateNewDocument();
        if (!pDocument)
            return nullptr;
        bCreated = true;
    }
    if (!pFrame) {
        pFrame = CreateNewFrame(pDocument, nullptr);
        if (!pFrame) {
            if (bCreated) {
                // No frame is left to destroy at this point, so the document alone is undone.
                RemoveDocument(pDocument);
                delete pDocument;
            }
            return nullptr;
        }
        bFrameCreated = true;
    }

    if (!lpszPathName) {
        SetDefaultTitle(pDocument);
        if (!pDocument->OnNewDocument()) {
            if (bFrameCreated)
                pFrame->DestroyWindow();
            if (bCreated)
                CloseDocument(pDocument);
            return nullptr;
        }
    } else {
        if (!ReadDocumentFile(pDocument, lpszPathName)) {
            // Closing the document also destroys the new frame, found through its view.
            if (bCreated)
                CloseDocument(pDocument);
            return nullptr;
        }
    }

    // Only a frame made here, while there is no main window, becomes the main window.
    if (bFrameCreated && !AfxGetMainWnd())
        AfxSetMainWnd(pFrame);
    InitialUpdateFrame(pFrame, pDocument, bMakeVisible);
    return pDocument;
}

BOOL CDocTemplate::ReadDocumentFile(CDocument* pDocument, LPCWSTR lpszPathName)
{
    // A failed open has shown its message and left the document as it was.
    if (!pDocument->OnOpenDocument(lpszPathName))
        return FALSE;
    // The name, the title and the recent-file list follow the file.
    pDocument->SetPathName(lpszPathName);
    return TRUE;
}
