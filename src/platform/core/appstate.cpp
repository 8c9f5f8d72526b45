/*
 * Forwards global application calls through one registered table of function pointers, handing
 * each callback the table's pApp. AfxSetAppState has to come first: until then, or where an entry
 * is null, the getters return null, the file prompt returns FALSE and the other calls do nothing.
 */
#include "appstate.h"

namespace {
const AFX_APP_STATE* g_pAppState = nullptr;
} // namespace

void AfxSetAppState(const AFX_APP_STATE* pState)
{
    // Only the pointer is kept, so the table must outlive its registration. Null unregisters it.
    g_pAppState = pState;
}

CWnd* AfxGetMainWnd()
{
    return g_pAppState && g_pAppState->pfnGetMainWnd ? g_pAppState->pfnGetMainWnd(g_pAppState->pApp) : nullptr;
}

void AfxSetMainWnd(CWnd* pWnd)
{
    if (g_pAppState && g_pAppState->pfnSetMainWnd)
        g_pAppState->pfnSetMainWnd(g_pAppState->pApp, pWnd);
}

CCmdTarget* AfxGetAppCmdTarget()
{
    return g_pAppState && g_pAppState->pfnGetCmdTarget ? g_pAppState->pfnGetCmdTarget(g_pAppState->pApp) : nullptr;
}

void AfxAddToRecentFileList(LPCWSTR lpszPathName)
{
    if (g_pAppState && g_pAppState->pfnAddToRecentFileList)
        g_pAppState->pfnAddToRecentFileList(g_pAppState->pApp, lpszPathName);
}

BOOL AfxDoPromptFileName(CString& fileName, BOOL bOpenFileDialog, CDocTemplate* pTemplate)
{
    // FALSE also covers a missing callback, in which case fileName is left untouched.
    return g_pAppState && g_pAppState->pfnDoPromptFileName
               ? g_pAppState->pfnDoPromptFileName(g_pAppState->pApp, fileName, bOpenFileDialog, pTemplate)
               : FALSE;
}

void AfxCloseAllDocuments(BOOL bEndSession)
{
    if (g_pAppState && g_pAppState->pfnCloseAllDocuments)
        g_pAppState->pfnCloseAllDocuments(g_pAppState->pApp, bEndSession);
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
    // The same handle as the instance: no separate resource module is consulted.
    return AfxGetInstanceHandle();
}
