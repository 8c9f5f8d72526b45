#include "winapp.h"
#include "texts.h"
#include "qtstring_p.h"

#include "appmain.h"
#include "appstyle_p.h"
#include "diag.h"
#include "doctemplate.h"
#include "firstpaint_p.h"
#include "msgbox.h"
#include "recentfilelist.h"
#include "resources.h"
#include "stdids.h"
#include "termsignals.h"
#include "toolkitlog.h"
#include "translations.h"
#include "wnd.h"

#include <QApplication>
#include <cstdio>

namespace {
CWinApp* g_pApp = nullptr;

// What windows, dialogs and message boxes, and the framework's documents,
// views and frames, may ask of the application.
const AFX_APP_STATE g_appState{
    nullptr,
    [](void*) -> LPCWSTR { return g_pApp ? g_pApp->m_pszAppName : nullptr; },
    [](void*) -> HINSTANCE { return g_pApp ? g_pApp->m_hInstance : nullptr; },
    [](void*) -> CWnd* { return g_pApp ? g_pApp->GetMainWnd() : nullptr; },
    [](void*, CWnd* pWnd) {
        if (g_pApp)
            g_pApp->m_pMainWnd = pWnd;
    },
    [](void*) -> CCmdTarget* { return g_pApp; },
    [](void*, LPCWSTR lpszPathName) {
        if (g_pApp)
            g_pApp->AddToRecentFileList(lpszPathName);
    },
    [](void*, CString& fileName, BOOL bOpenFileDialog, CDocTemplate* pTemplate) -> BOOL {
        return g_pApp ? g_pApp->DoPromptFileName(fileName, bOpenFileDialog, pTemplate) : FALSE;
    },
    [](void*, BOOL bEndSession) {
        if (g_pApp)
            g_pApp->CloseAllDocuments(bEndSession);
    },
};
} // namespace

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
    ON_COMMAND(ID_APP_EXIT, &CWinApp::OnAppExit)
    ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, &CWinApp::OnUpdateRecentFileMenu)
    ON_COMMAND_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, &CWinApp::OnOpenRecentFile)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCWSTR lpszAppName)
{
    if (lpszAppName) {
        m_strAppName = lpszAppName;
        m_pszAppName = m_strAppName;
    }
    ASSERT(!g_pApp);
    g_pApp = this;
    AfxSetAppState(&g_appState);
}

CWinApp::~CWinApp()
{
    DeleteDocTemplates();
    if (g_pApp == this) {
        g_pApp = nullptr;
        AfxSetAppState(nullptr);
    }
}

CWinApp* AfxGetApp() { return g_pApp; }

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance()
{
    // The recent-file list goes back to the settings on every way out.
    SaveStdProfileSettings();
    // Closing what is still open: the documents, their frames and views;
    // then the templates, so that nothing of this run is left behind.
    CloseAllDocuments(TRUE);
    m_pMainWnd = nullptr;
    DeleteDocTemplates();
    m_pUnattendedBoxes.reset();
    return m_nExitCode;
}

void CWinApp::DeleteDocTemplates()
{
    const std::vector<CDocTemplate*> templates = std::move(m_templates);
    m_templates.clear();
    for (CDocTemplate* pTemplate : templates)
        delete pTemplate;
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate)
{
    if (pTemplate)
        m_templates.push_back(pTemplate);
}

void CWinApp::CloseAllDocuments(BOOL bEndSession)
{
    for (CDocTemplate* pTemplate : m_templates)
        pTemplate->CloseAllDocuments(bEndSession);
}

CDocument* CWinApp::OpenDocumentFile(LPCWSTR lpszFileName)
{
    if (m_templates.empty())
        return nullptr;
    return m_templates.front()->OpenDocumentFile(lpszFileName);
}

void CWinApp::OnFileNew()
{
    if (!m_templates.empty())
        m_templates.front()->OpenDocumentFile(nullptr);
}

void CWinApp::OnAppExit()
{
    // Posted, not sent: the command usually comes from the File menu, whose
    // widgets the closing window takes with it, and they must first finish
    // handling the key or click that chose it.
    if (m_pMainWnd)
        m_pMainWnd->PostMessage(WM_CLOSE);
}

namespace {
// The toolkit's application, when the platform made it; it lives for the run
// and ends at the end of AfxWinMain. A process that ends by exit() in the
// middle of the run (the toolkit's own, when its display goes away) leaves
// it, as a program with its application in main leaves that one: its
// destructor among the exit handlers, after the toolkit's own globals, would
// crash.
QApplication* g_pQtApp = nullptr;

// The application's name and the Korean user interface, once there is a
// toolkit's application of widgets.
void SetUpToolkit(const CWinApp& app)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QApplication::setApplicationName(AfxToQString(app.m_pszAppName ? app.m_pszAppName : u""));
    QApplication::setQuitOnLastWindowClosed(false);
    AfxInstallApplicationStyle();
    AfxInstallKoreanUi();
    // From now on the event loop ends the program on SIGTERM, SIGINT, SIGHUP.
    AfxInstallTerminationSignals();
}
} // namespace

BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow)
{
    (void)hPrevInstance;
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return FALSE;
    pApp->m_hInstance = hInstance;
    pApp->m_strCmdLine = lpCmdLine ? lpCmdLine : u"";
    pApp->m_lpCmdLine = pApp->m_strCmdLine;
    pApp->m_nCmdShow = nCmdShow;
    if (!pApp->m_pszAppName) {
        if (!AfxLoadString(pApp->m_strAppName, AFX_IDS_APP_TITLE))
            pApp->m_strAppName = u"";
        pApp->m_pszAppName = pApp->m_strAppName;
    }
    // SIGTERM, SIGINT and SIGHUP end the program as File > Exit does; until
    // there is an event loop they remove what is being written and end it.
    AfxInstallTerminationSignals();
    // The toolkit keeps the name for what it makes (a PDF's creator ...),
    // with or without its application.
    QCoreApplication::setApplicationName(AfxToQString(pApp->m_pszAppName));
    // The toolkit starts when the first window is wanted (AfxInitToolkit):
    // what ends in the terminal needs no display. A program (or a test) that
    // made its own application keeps it.
    SetUpToolkit(*pApp);
    return TRUE;
}

BOOL AfxInitToolkit()
{
    CWinApp* pApp = AfxGetApp();
    if (!QCoreApplication::instance()) {
        // The toolkit's own arguments (-platform, -style ...) go to it; a
        // toolkit that cannot start ends the process with one message
        // (toolkitlog.h).
        static char s_name[] = "program";
        static char* s_argv[] = {s_name, nullptr};
        static int s_argc = 1;
        static int s_realArgc = 0;
        s_realArgc = AfxGetArgc();
        AfxBeginToolkitStart();
        if (s_realArgc > 0)
            g_pQtApp = new QApplication(s_realArgc, AfxGetArgv());
        else
            g_pQtApp = new QApplication(s_argc, s_argv);
        AfxEndToolkitStart();
        AfxWatchFirstPaintIfAsked(); // for start-up timing only; the toolkit starts only now
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return FALSE;
    if (pApp)
        SetUpToolkit(*pApp);
    return TRUE;
}

BOOL AfxIsToolkitRunning()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr ? TRUE : FALSE;
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow)
{
    CWinApp* pApp = AfxGetApp();
    if (!pApp || !AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow))
        return -1;

    int nReturnCode;
    if (!pApp->InitInstance()) {
        if (CWnd* pMainWnd = pApp->m_pMainWnd; pMainWnd && pMainWnd->GetSafeHwnd())
            pMainWnd->DestroyWindow();
        nReturnCode = pApp->ExitInstance();
    } else if (!AfxInitToolkit()) {
        nReturnCode = pApp->ExitInstance();
    } else {
        nReturnCode = pApp->Run();
    }
    // The toolkit's application ends here, while all that it made still
    // exists; at the process's exit, after the toolkit's own globals, its
    // destructor would crash.
    delete g_pQtApp;
    g_pQtApp = nullptr;
    AfxEndDrawingToolkit();
    return nReturnCode;
}
