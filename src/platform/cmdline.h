// CCommandLineInfo: what the command line asks the program to do at
// start-up, filled by CWinApp::ParseCommandLine and carried out by
// CWinApp::ProcessShellCommand.
#pragma once

#include "cstring.h"

#include <vector>

class CCommandLineInfo {
public:
    CCommandLineInfo() = default;
    virtual ~CCommandLineInfo() = default;

    // One argument: a switch (without its leading '-' or '/') or a parameter.
    // bLast is set on the final argument. The base takes the first
    // parameter as the file to open and ignores what it does not know.
    virtual void ParseParam(LPCWSTR pszParam, BOOL bFlag, BOOL bLast);

    enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing = -1 };
    int m_nShellCommand = FileNew;
    CString m_strFileName;
    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
};

// The arguments of a UTF-16 command line, split as the shell quotes them:
// white space separates, double quotes group, a backslash before a quote escapes it.
std::vector<CString> AfxSplitCommandLine(LPCWSTR lpCmdLine);
