// What the layers below the application need to know of the running
// application without knowing the application itself: its name, its
// instance and its main window (dialogs and message boxes), and what the
// framework's documents, views and frames ask of it (the main window set,
// the recent-file list, the file name prompt, the documents closed, the
// application as the last target of commands). The application object
// registers itself here while it lives. With no application registered
// every answer is null and every request does nothing.
#pragma once

#include "cstring.h"
#include "wintypes.h"

class CCmdTarget;
class CDocTemplate;
class CWnd;

struct AFX_APP_STATE {
    void* pApp = nullptr; // handed back to each query
    LPCWSTR (*pfnGetAppName)(void* pApp) = nullptr;
    HINSTANCE (*pfnGetInstanceHandle)(void* pApp) = nullptr;
    CWnd* (*pfnGetMainWnd)(void* pApp) = nullptr;
    void (*pfnSetMainWnd)(void* pApp, CWnd* pWnd) = nullptr;
    CCmdTarget* (*pfnGetCmdTarget)(void* pApp) = nullptr;
    void (*pfnAddToRecentFileList)(void* pApp, LPCWSTR lpszPathName) = nullptr;
    BOOL (*pfnDoPromptFileName)(void* pApp, CString& fileName, BOOL bOpenFileDialog, CDocTemplate* pTemplate) = nullptr;
    void (*pfnCloseAllDocuments)(void* pApp, BOOL bEndSession) = nullptr;
};

// Registers the running application's state; null when it goes away. The
// record must outlive its registration.
void AfxSetAppState(const AFX_APP_STATE* pState);

CWnd* AfxGetMainWnd();
// Makes pWnd the application's main window (null: none).
void AfxSetMainWnd(CWnd* pWnd);
// The application as a command target: the last a frame routes commands to.
CCmdTarget* AfxGetAppCmdTarget();
// Adds a file to the application's recent-file list.
void AfxAddToRecentFileList(LPCWSTR lpszPathName);
// The application asks for a file name with the template's filter (FALSE
// when the user cancelled, or without an application).
BOOL AfxDoPromptFileName(CString& fileName, BOOL bOpenFileDialog, CDocTemplate* pTemplate);
// Closes every document of the application (and so their frames).
void AfxCloseAllDocuments(BOOL bEndSession);
LPCWSTR AfxGetAppName();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
