// CKorvalithDoc: the program's one document. It owns the B+ tree that the
// view draws, seeds the random generator and puts the first key in when it
// is built, and answers the random-insert command.
#pragma once

#include "document.h"
#include "korvalithtree.h"
#include "resource.h"
#include "treeedit.h"

class CKorvalithDoc : public CDocument {
protected:
    // Made only by dynamic creation, through the document template.
    CKorvalithDoc();
    DECLARE_DYNCREATE(CKorvalithDoc)

public:
    CKorvalithTree m_tree;
    // Every insertion into m_tree since the document was made, the first
    // key's included. Whatever inserts into m_tree does it through
    // m_history.Insert (or a CKeyBatch with m_history).
    CTreeHistory m_history;

    BOOL OnNewDocument() override;
    void Serialize(CArchive& ar) override;

    ~CKorvalithDoc() override;
#ifdef _DEBUG
    void AssertValid() const override;
    void Dump(CDumpContext& dc) const override;
#endif

    // Inserts a random key from 0 to 999 with a random sample value, never
    // replacing a present key, and has every view redrawn.
    afx_msg void OnInsertRandom();

protected:
    DECLARE_MESSAGE_MAP()
};
