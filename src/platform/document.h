// CDocument: the data a program shows, with its views.
#pragma once

#include "cmdtarget.h"
#include "cstring.h"

#include <vector>

class CArchive;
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
