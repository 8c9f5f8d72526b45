#include "korvalithdoc.h"

#include "archive.h"
#include "diag.h"

IMPLEMENT_DYNCREATE(CKorvalithDoc, CDocument)

BEGIN_MESSAGE_MAP(CKorvalithDoc, CDocument)
ON_COMMAND(ID_EDIT_INSERT_RANDOM, &CKorvalithDoc::OnInsertRandom)
END_MESSAGE_MAP()

CKorvalithDoc::CKorvalithDoc()
{
    // The tick count seeds the generator, so every run grows another tree;
    // the first key is the first value drawn.
    SeedRandomKeys();
    m_history.Insert(m_tree, DrawRandomKey(), g_FirstValue);
}

CKorvalithDoc::~CKorvalithDoc() = default;

BOOL CKorvalithDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    // The tree is kept: a new document shows the same tree.
    return TRUE;
}

void CKorvalithDoc::Serialize(CArchive& ar)
{
    // Nothing of the tree is stored or loaded, in either direction.
    if (ar.IsStoring()) {
    } else {
    }
}

void CKorvalithDoc::OnInsertRandom()
{
    const int nKey = DrawRandomKey();
    const int nValue = DrawRandomValueIndex();
    m_history.Insert(m_tree, nKey, g_SampleValues[nValue]);
    // Also when the key was present and nothing changed.
    UpdateAllViews(nullptr, 0, nullptr);
}

#ifdef _DEBUG
void CKorvalithDoc::AssertValid() const
{
    CDocument::AssertValid();
}

void CKorvalithDoc::Dump(CDumpContext& dc) const
{
    CDocument::Dump(dc);
}
#endif
