// CDocTemplate: how a kind of document is made: its resource id (menu,
// keys, icon and the description string) and the run-time classes of its
// document, frame and view. CSingleDocTemplate keeps one document at most.
#pragma once

#include "cmdtarget.h"
#include "cstring.h"

class CDocument;
class CFrameWnd;

class CDocTemplate : public CCmdTarget {
    DECLARE_DYNAMIC(CDocTemplate)
public:
    ~CDocTemplate() override;

    // The fields of the description string (resource string nIDResource).
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
    virtual BOOL GetDocString(CString& rString, DocStringIndex index) const;

    UINT GetResourceID() const { return m_nIDResource; }

    virtual CDocument* CreateNewDocument();
    // Makes the frame for pDoc from the frame class, its window through
    // LoadFrame with a creation context naming the view class. Null on failure.
    virtual CFrameWnd* CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther);
    virtual void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);
    // A new (lpszPathName null) or opened document in a frame; null on failure.
    virtual CDocument* OpenDocumentFile(LPCWSTR lpszPathName, BOOL bMakeVisible = TRUE) = 0;
    virtual void SetDefaultTitle(CDocument* pDocument) = 0;

    virtual void AddDocument(CDocument* pDoc);
    virtual void RemoveDocument(CDocument* pDoc);
    virtual CDocument* GetOnlyDocument() const = 0;
    // Destroys every document's frames and then the documents.
    virtual void CloseAllDocuments(BOOL bEndSession) = 0;

    CRuntimeClass* m_pDocClass;
    CRuntimeClass* m_pFrameClass;
    CRuntimeClass* m_pViewClass;

protected:
    CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass);
    // Reads the file lpszPathName into pDocument for OpenDocumentFile;
    // FALSE when it cannot be opened.
    virtual BOOL ReadDocumentFile(CDocument* pDocument, LPCWSTR lpszPathName);
    // Closes one document: destroys the frames of its views, then deletes it.
    void CloseDocument(CDocument* pDoc);

    UINT m_nIDResource;
    CString m_strDocStrings;
};

class CSingleDocTemplate : public CDocTemplate {
    DECLARE_DYNAMIC(CSingleDocTemplate)
public:
    CSingleDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                       CRuntimeClass* pViewClass);
    ~CSingleDocTemplate() override;

    // The first time: document, frame (with its view), OnNewDocument, the
    // view's first update. Later New commands reuse the one document and
    // its frame: the document is renewed and the view updated again.
    CDocument* OpenDocumentFile(LPCWSTR lpszPathName, BOOL bMakeVisible = TRUE) override;
    void SetDefaultTitle(CDocument* pDocument) override;
    void AddDocument(CDocument* pDoc) override;
    void RemoveDocument(CDocument* pDoc) override;
    CDocument* GetOnlyDocument() const override { return m_pOnlyDoc; }
    void CloseAllDocuments(BOOL bEndSession) override;

protected:
    CDocument* m_pOnlyDoc = nullptr;
};

// The platform's own name for a document that has none yet.
CString AfxGetUntitledName();
