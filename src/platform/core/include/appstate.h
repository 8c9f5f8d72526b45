// What the layers below the framework need to know of the running
// application (its name, its instance, its main window) without knowing the
// application itself: the application object registers itself here while it
// lives, and dialogs and message boxes ask here. With no application
// registered every answer is null.
#pragma once

#include "wintypes.h"

class CWnd;

struct AFX_APP_STATE {
    void* pApp = nullptr; // handed back to each query
    LPCWSTR (*pfnGetAppName)(void* pApp) = nullptr;
    HINSTANCE (*pfnGetInstanceHandle)(void* pApp) = nullptr;
    CWnd* (*pfnGetMainWnd)(void* pApp) = nullptr;
};

// Registers the running application's state; null when it goes away. The
// record must outlive its registration.
void AfxSetAppState(const AFX_APP_STATE* pState);

CWnd* AfxGetMainWnd();
LPCWSTR AfxGetAppName();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
