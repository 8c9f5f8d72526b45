// CDocument: the data a program shows, with its views.
#pragma once

#include "cmdtarget.h"
#include "cstring.h"

#include <vector>

class CArchive;
class CDocTemplate;
class CFileException;
class CView;

// A position in a document's list of views (GetFirstViewPosition / GetNextView).
using POSITION = struct POSITION__*;

class CDocument : public CCmdTarget {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument() = default;
    ~CDocument() override;

    // Views: a view attaches itself here and learns its document.
    void AddView(CView* pView);
    void RemoveView(CView* pView);
    POSITION GetFirstViewPosition() const;
    CView* GetNextView(POSITION& rPosition) const;
    int GetViewCount() const { return static_cast<int>(m_viewList.size()); }

    // Tells every view except pSender that the document changed.
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);

    // A new document: the contents are reset through DeleteContents, the
    // modified flag is cleared and the path emptied.
    virtual BOOL OnNewDocument();
    // Reset callback run before a new or opened document; the base does nothing.
    virtual void DeleteContents();
    virtual void Serialize(CArchive& ar);

    // Files. Opening reads lpszPathName through Serialize with a loading
    // archive; saving writes it through Serialize with a storing archive into
    // a temporary file that then replaces the target. A failure is shown once,
    // in Korean, with the file and the reason, and returns FALSE; the
    // document, its contents and its title stay as they were.
    virtual BOOL OnOpenDocument(LPCWSTR lpszPathName);
    virtual BOOL OnSaveDocument(LPCWSTR lpszPathName);
    // Saves under lpszPathName, or asks for a name first when it is null;
    // with bReplace the document takes the new name (title, recent files).
    virtual BOOL DoSave(LPCWSTR lpszPathName, BOOL bReplace = TRUE);
    // Save: under the document's name, or Save As when it has none.
    virtual BOOL DoFileSave();
    // Asks whether to save a modified document; TRUE when it may close.
    virtual BOOL SaveModified();
    // Shows the one message of a failed open or save.
    virtual void ReportSaveLoadException(LPCWSTR lpszPathName, const CFileException* pError, BOOL bSaving);

    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    CDocTemplate* m_pDocTemplate = nullptr;

    afx_msg void OnFileSave();
    afx_msg void OnFileSaveAs();

    virtual BOOL IsModified() { return m_bModified; }
    virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified ? TRUE : FALSE; }

    const CString& GetPathName() const { return m_strPathName; }
    virtual void SetPathName(LPCWSTR lpszPathName, BOOL bAddToMRU = TRUE);
    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCWSTR lpszTitle);

    void AssertValid() const override;
    void Dump(CDumpContext& dc) const override;

protected:
    CString m_strTitle;
    CString m_strPathName;
    BOOL m_bModified = FALSE;
    std::vector<CView*> m_viewList;

    DECLARE_MESSAGE_MAP()
};
