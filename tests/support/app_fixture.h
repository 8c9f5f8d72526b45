// Helpers of the program's tests: a document and its view made as the
// program makes them, with a chosen first key.
#pragma once

#include "korvalith.h"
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

// Starts the program as its entry point does, with the command line
// strCmdLine (which the application keeps pointing at: it must outlive the
// run) and the tick count that seeds the first random key fixed while the
// program starts.
inline BOOL StartProgram(const CString& strCmdLine, DWORD dwTicks)
{
    AfxWinInit(nullptr, nullptr, const_cast<LPWSTR>(strCmdLine.GetString()), SW_SHOWNORMAL);
    AfxFixTickCount(dwTicks);
    const BOOL bStarted = theApp.InitInstance();
    AfxResetTickCount();
    return bStarted;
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
