// CWinApp's file side: the settings store, the recent-file list and its
// menu, File > Open and Print Setup, and carrying out the command line.
#include "winapp.h"

#include "appmain.h"
#include "desktopentry.h"
#include "diag.h"
#include "doctemplate.h"
#include "endsignals.h"
#include "document.h"
#include "filedialog.h"
#include "texts.h"
#include "frame.h"
#include "msgbox.h"
#include "print.h"
#include "printdlg.h"
#include "recentfilelist.h"
#include "resources.h"
#include "settings.h"
#include "stdids.h"
#include "termsignals.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <sys/stat.h>

namespace {

const char16_t kRecentSection[] = u"Recent File List";
const char16_t kRecentEntry[] = u"File%d";
const char16_t* const kRecentPlaceholder = AfxGetText(AfxText::RecentPlaceholder);

CSettingsStore StoreOf(const CWinApp& app)
{
    return CSettingsStore(app.m_pszRegistryKey ? app.m_pszRegistryKey : u"",
                          app.m_pszProfileName ? app.m_pszProfileName : app.m_pszAppName ? app.m_pszAppName : u"");
}

// Writes the text whole: 0, or the errno of why it did not reach the stream's file.
int Print(std::FILE* pStream, const CString& strText)
{
    const std::string utf8 = strText.ToUtf8();
    errno = 0;
    const bool bWritten = std::fwrite(utf8.data(), 1, utf8.size(), pStream) == utf8.size();
    if (std::fflush(pStream) == 0 && bWritten)
        return 0;
    const int nErrno = errno ? errno : EIO;
    std::clearerr(pStream);
    return nErrno;
}

// What --help and --version print: status 0, or 2 with one line on stderr
// when standard output does not take it (a full disk, a closed descriptor).
int PrintAnswer(const CString& strText)
{
    const int nErrno = Print(stdout, strText);
    if (nErrno == 0)
        return 0;
    Print(stderr, AfxGetCommandName() + u": " + AfxFormatFileMessage(AfxFileMessage::OutputFailed, AfxErrnoText(nErrno)) +
                      u"\n");
    return 2;
}

} // namespace

void CWinApp::SetRegistryKey(LPCWSTR lpszRegistryKey)
{
    m_strRegistryKey = lpszRegistryKey ? lpszRegistryKey : u"";
    m_pszRegistryKey = m_strRegistryKey;
    m_pszProfileName = m_pszAppName;
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU)
{
    m_nMaxMRU = nMaxMRU;
    m_pRecentFileList.reset();
    if (nMaxMRU == 0)
        return;
    m_pRecentFileList = std::make_unique<CRecentFileList>(ID_FILE_MRU_FILE1, kRecentSection, kRecentEntry,
                                                          static_cast<int>(nMaxMRU));
    m_pRecentFileList->m_strOriginal = kRecentPlaceholder;
    // A missing or damaged settings file gives an empty list.
    m_pRecentFileList->ReadList(StoreOf(*this));
}

void CWinApp::SaveStdProfileSettings()
{
    if (!m_pRecentFileList)
        return;
    CString strFile;
    int nErrno = 0;
    try {
        CSettingsStore store = StoreOf(*this);
        strFile = store.GetFilePath();
        BOOL bWritten = FALSE;
        {
            // Written whole: a signal that arrives meanwhile (as the program
            // ends, when no event loop takes it) ends the program after it.
            const CEndSignalsHeld held;
            bWritten = m_pRecentFileList->WriteList(store);
        }
        if (bWritten)
            return;
        nErrno = store.GetWriteError();
    } catch (const std::bad_alloc&) {
        nErrno = ENOMEM;
    }
    // Without a home folder there is no settings file: nothing failed.
    if (nErrno == 0)
        return;
    // The program ends without its list: the user is told once, and the
    // run does not end as a success.
    if (m_nExitCode == 0)
        m_nExitCode = 1;
    try {
        const CString strText = AfxFormatFileMessage(AfxFileMessage::RecentNotSaved,
                                                     strFile.IsEmpty() ? CString(u"?") : strFile, AfxErrnoText(nErrno));
        // A window's program tells in a message box, as it ends. Not when a
        // signal ended it: that comes from the session going away, a
        // terminal's Ctrl+C or a service manager, with nobody at the screen
        // perhaps, and a box would hold the end until the sender gave up and
        // killed the program. Then, as without windows, the terminal (or the
        // session's log) is told.
        if (AfxIsToolkitRunning() && AfxEndingSignal() == 0)
            AfxMessageBox(strText.GetString(), MB_OK | MB_ICONEXCLAMATION);
        else
            Print(stderr, AfxGetCommandName() + u": " + strText + u"\n");
    } catch (const std::bad_alloc&) {
        const char* pszNoMemory = AfxNoMemoryTextUtf8(AfxNoMemoryMessage::RecentNotSaved);
        (void)!std::fwrite(pszNoMemory, 1, std::strlen(pszNoMemory), stderr);
        (void)!std::fwrite("\n", 1, 1, stderr);
    }
}

CString CWinApp::GetProfileString(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPCWSTR lpszDefault)
{
    return StoreOf(*this).GetString(lpszSection, lpszEntry, lpszDefault);
}

BOOL CWinApp::WriteProfileString(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPCWSTR lpszValue)
{
    CSettingsStore store = StoreOf(*this);
    return store.WriteString(lpszSection, lpszEntry, lpszValue);
}

UINT CWinApp::GetProfileInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nDefault)
{
    return StoreOf(*this).GetInt(lpszSection, lpszEntry, nDefault);
}

BOOL CWinApp::WriteProfileInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nValue)
{
    CSettingsStore store = StoreOf(*this);
    return store.WriteInt(lpszSection, lpszEntry, nValue);
}

void CWinApp::AddToRecentFileList(LPCWSTR lpszPathName)
{
    if (m_pRecentFileList)
        m_pRecentFileList->Add(lpszPathName);
}

BOOL CWinApp::DoPromptFileName(CString& fileName, BOOL bOpenFileDialog, CDocTemplate* pTemplate)
{
    CString strFilterName;
    CString strFilterExt;
    if (pTemplate) {
        pTemplate->GetDocString(strFilterName, CDocTemplate::filterName);
        pTemplate->GetDocString(strFilterExt, CDocTemplate::filterExt);
    }
    return AfxPromptFileName(fileName, bOpenFileDialog, strFilterName, strFilterExt, m_pMainWnd);
}

BOOL CWinApp::SaveAllModified()
{
    for (CDocTemplate* pTemplate : m_templates) {
        if (CDocument* pDoc = pTemplate->GetOnlyDocument(); pDoc && !pDoc->SaveModified())
            return FALSE;
    }
    return TRUE;
}

void CWinApp::OnFileOpen()
{
    CString strFileName;
    if (!DoPromptFileName(strFileName, TRUE, m_templates.empty() ? nullptr : m_templates.front()))
        return; // cancelled
    OpenDocumentFile(strFileName);
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI)
{
    if (m_pRecentFileList)
        m_pRecentFileList->UpdateMenu(pCmdUI);
    else
        pCmdUI->Enable(FALSE);
}

void CWinApp::OnOpenRecentFile(UINT nID)
{
    if (!m_pRecentFileList)
        return;
    const int nIndex = static_cast<int>(nID - ID_FILE_MRU_FILE1);
    if (nIndex < 0 || nIndex >= m_pRecentFileList->GetCount())
        return;
    const CString strPath = (*m_pRecentFileList)[nIndex];
    // The open shows why it failed; an entry that cannot be opened leaves the list.
    if (!OpenDocumentFile(strPath))
        m_pRecentFileList->Remove(nIndex);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    AfxParseCommandArgs(AfxCommandLineArgs(m_lpCmdLine), rCmdInfo);
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo)
{
    // FALSE ends the program with m_nExitCode as the process's status.
    // --help and --version win over anything else on the line, a fault too.
    const CString strCommand = AfxGetCommandName();
    if (rCmdInfo.m_bShowHelp) {
        m_nExitCode = PrintAnswer(AfxCommandLineUsage(strCommand, CString(AfxGetVersionString(u"FileDescription")),
                                                          rCmdInfo.GetOptionsUsage(), rCmdInfo.GetUsageNotes()));
        return FALSE;
    }
    if (rCmdInfo.m_bShowVersion) {
        m_nExitCode = PrintAnswer(AfxGetVersionText());
        return FALSE;
    }
    if (!rCmdInfo.m_strError.IsEmpty()) {
        Print(stderr, strCommand + u": " + rCmdInfo.m_strError + u"\n" +
                          AfxSubstitutePlaceholders(AfxGetText(AfxText::SeeHelp), strCommand) + u"\n");
        m_nExitCode = 2;
        return FALSE;
    }
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::AppRegister:
    case CCommandLineInfo::AppUnregister: {
        // The current user's desktop entry and icons; the program then ends.
        CString strError;
        const BOOL bDone = rCmdInfo.m_nShellCommand == CCommandLineInfo::AppRegister ? AfxRegisterDesktopEntry(strError)
                                                                                      : AfxUnregisterDesktopEntry(strError);
        if (!bDone)
            Print(stderr, strCommand + u": " + strError + u"\n");
        m_nExitCode = bDone ? 0 : 1;
        return FALSE;
    }
    case CCommandLineInfo::FileNothing:
        // Nothing of the platform's to do: the program goes on by itself.
        return TRUE;
    default:
        // Everything else opens windows.
        AfxInitToolkit();
        break;
    }

    BOOL bResult = TRUE;
    m_pCmdInfo = &rCmdInfo;
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        // Through the command map, so that a program's own New handler runs.
        if (!OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr, nullptr))
            OnFileNew();
        if (!m_pMainWnd)
            bResult = FALSE;
        break;
    case CCommandLineInfo::FileOpen:
        // A file that cannot be opened has had its message: the program ends.
        if (!OpenDocumentFile(rCmdInfo.m_strFileName))
            bResult = FALSE;
        break;
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo: {
        bResult = FALSE; // the program ends after printing
        // Whatever fails is told on standard error, and the status says so.
        m_pUnattendedBoxes = std::make_unique<CMessageBoxesToStderr>(strCommand);
        if (!OpenDocumentFile(rCmdInfo.m_strFileName))
            break;
        auto* pFrame = dynamic_cast<CFrameWnd*>(m_pMainWnd);
        CView* pView = pFrame ? pFrame->GetActiveView() : nullptr;
        if (!pView) {
            AfxMessageBox(AfxFormatFileMessage(AfxFileMessage::PrintUnavailable), MB_OK | MB_ICONEXCLAMATION);
            break;
        }
        const BOOL bPrinted = AfxPrintViewDirect(pView, rCmdInfo.m_nShellCommand == CCommandLineInfo::FilePrintTo
                                                            ? rCmdInfo.m_strPrinterName.GetString()
                                                            : nullptr);
        m_nExitCode = bPrinted ? 0 : 1;
        m_pCmdInfo = nullptr;
        return FALSE;
    }
    default:
        break;
    }
    m_pCmdInfo = nullptr;
    if (!bResult)
        m_nExitCode = 1;
    return bResult;
}

void CWinApp::OnFilePrintSetup()
{
    // The choice made here is kept for the later prints of this run.
    CPrintDialog dlg(TRUE);
    dlg.DoModal();
}
