// CWinApp: the application object. There is exactly one, a global of the
// program; the platform's main routine AfxWinMain runs its InitInstance,
// then the message loop.
#pragma once

#include "appstate.h"
#include "cmdline.h"
#include "cstring.h"
#include "resources.h"
#include "winthread.h"

#include <memory>
#include <vector>

class CCmdUI;
class CDocTemplate;
class CDocument;
class CMessageBoxesToStderr;
class CRecentFileList;

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    // lpszAppName null: the name is string AFX_IDS_APP_TITLE (57344).
    explicit CWinApp(LPCWSTR lpszAppName = nullptr);
    ~CWinApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // Templates: the application owns them from AddDocTemplate on.
    void AddDocTemplate(CDocTemplate* pTemplate);
    int GetDocTemplateCount() const { return static_cast<int>(m_templates.size()); }
    CDocTemplate* GetDocTemplate(int nIndex) const { return m_templates[static_cast<size_t>(nIndex)]; }
    // Closes every template's documents (and so their frames).
    void CloseAllDocuments(BOOL bEndSession);
    virtual CDocument* OpenDocumentFile(LPCWSTR lpszFileName);

    // Settings and the recent-file list (winappfile.cpp). The settings live
    // in the user's configuration folder under the registry key and the
    // application's name; the list is read here and written back by
    // ExitInstance.
    void SetRegistryKey(LPCWSTR lpszRegistryKey);
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    void SaveStdProfileSettings();
    CString GetProfileString(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPCWSTR lpszDefault = nullptr);
    BOOL WriteProfileString(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPCWSTR lpszValue);
    UINT GetProfileInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nValue);
    virtual void AddToRecentFileList(LPCWSTR lpszPathName);
    CRecentFileList* GetRecentFileList() const { return m_pRecentFileList.get(); }
    // Asks for a file name (open or save) with the template's filter.
    virtual BOOL DoPromptFileName(CString& fileName, BOOL bOpenFileDialog, CDocTemplate* pTemplate);
    // Every document may close (asks only about modified ones).
    virtual BOOL SaveAllModified();

    // The command line: split into arguments, each given to rCmdInfo.ParseParam.
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    // Carries out what the command line asked; FALSE ends the program.
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);

    // The standard command handlers (the program's map names them).
    afx_msg void OnFileNew();
    afx_msg void OnFileOpen();
    afx_msg void OnFilePrintSetup();
    afx_msg void OnAppExit();
    afx_msg void OnUpdateRecentFileMenu(CCmdUI* pCmdUI);
    afx_msg void OnOpenRecentFile(UINT nID);

    LPCWSTR m_pszAppName = nullptr;
    LPCWSTR m_pszRegistryKey = nullptr;
    LPCWSTR m_pszProfileName = nullptr;
    LPCWSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = 1;
    HINSTANCE m_hInstance = nullptr;
    UINT m_nMaxMRU = 0;
    // The command line being carried out (for the print commands), or null.
    CCommandLineInfo* m_pCmdInfo = nullptr;
    // What the process returns when InitInstance ends the program (a bad
    // command line, a file that could not be opened or printed).
    int m_nExitCode = 0;

protected:
    // Deletes the templates (and with them any document still open).
    void DeleteDocTemplates();
    std::vector<CDocTemplate*> m_templates;
    std::unique_ptr<CRecentFileList> m_pRecentFileList;

private:
    CString m_strAppName;
    CString m_strRegistryKey;
    CString m_strCmdLine;
    // While the command line prints (and until the program has ended), its
    // messages go to standard error: nobody is there to close a box.
    std::unique_ptr<CMessageBoxesToStderr> m_pUnattendedBoxes;
    friend BOOL AfxWinInit(HINSTANCE, HINSTANCE, LPWSTR, int);

    DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();

// Sets the application object up for a run: its instance, command line and
// show command, its name, and (when a toolkit's application already exists)
// the Korean user interface. AfxWinMain calls it; tests call it before
// running InitInstance themselves.
BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);

// Starts the toolkit of windows, unless it runs already: the toolkit's
// application with the toolkit's arguments of the command line, the
// application's name and the Korean user interface. Called before the first
// window; where no display can be reached the process ends with one Korean
// message and status 1. FALSE when another kind of toolkit application runs.
BOOL AfxInitToolkit();
// Whether the toolkit of windows runs, so that a message box can show.
BOOL AfxIsToolkitRunning();

// The platform's main routine: sets the application up, runs InitInstance
// and, when it returned TRUE, the message loop. The process exit code.
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow);
