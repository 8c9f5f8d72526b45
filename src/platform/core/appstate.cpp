#include "appstate.h"

namespace {
const AFX_APP_STATE* g_pAppState = nullptr;
} // namespace

void AfxSetAppState(const AFX_APP_STATE* pState)
{
    g_pAppState = pState;
}

CWnd* AfxGetMainWnd()
{
    return g_pAppState && g_pAppState->pfnGetMainWnd ? g_pAppState->pfnGetMainWnd(g_pAppState->pApp) : nullptr;
}

LPCWSTR AfxGetAppName()
{
    return g_pAppState && g_pAppState->pfnGetAppName ? g_pAppState->pfnGetAppName(g_pAppState->pApp) : nullptr;
}

HINSTANCE AfxGetInstanceHandle()
{
    return g_pAppState && g_pAppState->pfnGetInstanceHandle ? g_pAppState->pfnGetInstanceHandle(g_pAppState->pApp)
                                                            : nullptr;
}

HINSTANCE AfxGetResourceHandle()
{
    return AfxGetInstanceHandle();
}
