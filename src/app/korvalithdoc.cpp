#include "korvalithdoc.h"

#include "archive.h"
#include "diag.h"
#include "win32.h"

#include <cstdlib>

const CString g_SampleValues[12] = {
    CString(u"Hyundai"),    CString(u"GM Daewoo"), CString(u"Renault Samsung"), CString(u"Ssangyong"),
    CString(u"Lamborgini"), CString(u"Ford"),      CString(u"Peugeot"),         CString(u"Ferrari"),
    CString(u"Porsche"),    CString(u"Volvo"),     CString(u"BMW"),             CString(u"Audi"),
};

IMPLEMENT_DYNCREATE(CKorvalithDoc, CDocument)

BEGIN_MESSAGE_MAP(CKorvalithDoc, CDocument)
ON_COMMAND(ID_EDIT_INSERT_RANDOM, &CKorvalithDoc::OnInsertRandom)
END_MESSAGE_MAP()

CKorvalithDoc::CKorvalithDoc()
{
    // The tick count seeds the generator, so every run grows another tree;
    // the first key is the first value drawn.
    std::srand(GetTickCount());
    const CString strFirst(u"Mercedez-Benz");
    const int nKey = std::rand() % 1000;
    m_tree.Insert(nKey, strFirst, false);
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
    const int nKey = std::rand() % 1000;
    const int nIndex = std::rand() % 12;
    m_tree.Insert(nKey, g_SampleValues[nIndex], false);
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
