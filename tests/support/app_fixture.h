// Helpers of the program's tests: a document and its view made as the
// program makes them, with a chosen first key.
#pragma once

#include "korvalithdoc.h"
#include "korvalithview.h"
#include "win32.h"

#include <cstdlib>
#include <memory>

// A tick count whose first draw after seeding is the given key.
inline DWORD SeedForFirstKey(int nKey)
{
    for (DWORD s = 0;; ++s) {
        std::srand(s);
        if (std::rand() % 1000 == nKey)
            return s;
    }
}

struct DocAndView {
    std::unique_ptr<CObject> pDocObject;
    std::unique_ptr<CObject> pViewObject;
    CKorvalithDoc* pDoc = nullptr;
    CKorvalithView* pView = nullptr;

    explicit DocAndView(DWORD dwTicks)
    {
        AfxFixTickCount(dwTicks);
        pDocObject.reset(RUNTIME_CLASS(CKorvalithDoc)->CreateObject());
        AfxResetTickCount();
        pViewObject.reset(RUNTIME_CLASS(CKorvalithView)->CreateObject());
        pDoc = static_cast<CKorvalithDoc*>(pDocObject.get());
        pView = static_cast<CKorvalithView*>(pViewObject.get());
        pDoc->AddView(pView);
        pDoc->OnNewDocument();
        pView->OnInitialUpdate();
    }
    ~DocAndView()
    {
        pViewObject.reset();
        pDocObject.reset();
    }
};
