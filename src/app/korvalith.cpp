#include "korvalith.h"

#include "commctrl.h"
#include "dialog.h"
#include "drawcli.h"
#include "doctemplate.h"
#include "korvalithdoc.h"
#include "korvalithview.h"
#include "mainfrm.h"
#include "msgbox.h"
#include "oleinit.h"
#include "resource.h"
#include "stdstreams.h"
#include "win32.h"
#include "wnd.h"

#include <ostream>
#include <new>
#include <optional>

// The About box: dialog 100, with "확인" as its only button.
class CAboutDlg : public CDialog {
public:
    CAboutDlg();
    ~CAboutDlg() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    DECLARE_MESSAGE_MAP()
};

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
}

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CKorvalithApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, &CKorvalithApp::OnAppAbout)
    ON_COMMAND(ID_FILE_NEW, &CWinApp::OnFileNew)
    ON_COMMAND(ID_FILE_OPEN, &CWinApp::OnFileOpen)
    ON_COMMAND(ID_FILE_PRINT_SETUP, &CWinApp::OnFilePrintSetup)
END_MESSAGE_MAP()

// The name comes from the resources (string 57344).
CKorvalithApp::CKorvalithApp() : CWinApp(nullptr) {}

CKorvalithApp::~CKorvalithApp() = default;

CKorvalithApp theApp;

BOOL CKorvalithApp::InitInstance()
{
    INITCOMMONCONTROLSEX InitCtrls;
    InitCtrls.dwSize = sizeof(InitCtrls);
    InitCtrls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&InitCtrls);

    CWinApp::InitInstance();

    if (!AfxOleInit()) {
        AfxMessageBox(IDP_OLE_INIT_FAILED);
        return FALSE;
    }
    AfxEnableControlContainer();

    SetRegistryKey(AfxLoadText(IDS_REGISTRY_KEY));
    LoadStdProfileSettings(4);

    CSingleDocTemplate* pDocTemplate = new CSingleDocTemplate(
        IDR_MAINFRAME, RUNTIME_CLASS(CKorvalithDoc), RUNTIME_CLASS(CMainFrame), RUNTIME_CLASS(CKorvalithView));
    if (!pDocTemplate)
        return FALSE;
    AddDocTemplate(pDocTemplate);

    CKorvalithCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    // The document takes its seed from the tick count while it is made (the
    // terminal's drawing makes its own and holds the clock itself).
    std::optional<CSeedClock> seed;
    if (!cmdInfo.DrawsWithoutWindow())
        seed.emplace(cmdInfo);
    // --render and --dump draw in the terminal and end (the platform has
    // nothing to do for them; it answers --help, --version and faults first).
    if (!ProcessShellCommand(cmdInfo))
        return FALSE;
    if (cmdInfo.DrawsWithoutWindow()) {
        try {
            m_nExitCode = RunDrawCommandLine(cmdInfo, AfxStandardOutput(), AfxStandardError());
        } catch (const std::bad_alloc&) {
            // Whatever was being written went with its writer.
            TellDrawNoMemory(cmdInfo, AfxStandardError());
            m_nExitCode = kDrawBadArguments;
        }
        return FALSE;
    }

    // A command line that succeeds without making a window (nothing to
    // open, a print run) leaves nothing to show.
    if (m_pMainWnd) {
        m_pMainWnd->ShowWindow(SW_SHOW);
        m_pMainWnd->UpdateWindow();
    }
    // The clock was held at --seed while the document was made; the edits
    // of --insert and --keys then run as the menu command would.
    if (seed)
        seed->Release();
    auto* pDoc = m_pMainWnd ? dynamic_cast<CKorvalithDoc*>(static_cast<CFrameWnd*>(m_pMainWnd)->GetActiveDocument()) : nullptr;
    RunStartEdits(cmdInfo, m_pMainWnd, pDoc);
    return TRUE;
}

void CKorvalithApp::OnAppAbout()
{
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
}
