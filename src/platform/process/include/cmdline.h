// CCommandLineInfo: what the command line asks the program to do at
// start-up, filled by CWinApp::ParseCommandLine and carried out by
// CWinApp::ProcessShellCommand.
//
// The forms: no argument runs New; a file name opens it; "-p FILE" prints
// the file to the default printer and "-pt PRINTER FILE" to the named one,
// and the program then ends. Only a leading "-" makes a switch, since paths
// begin with "/"; after "--" every argument is a file name. "--help" and
// "--version" print and end, whatever else the line holds.
//
// A program adds its own options by deriving from this class: FindOption
// says which names it knows and whether each takes a value, OnOption gets
// each as it comes. "--name value" and "--name=value" are the same.
#pragma once

#include "cstring.h"

#include <string>
#include <vector>

class CCommandLineInfo {
public:
    CCommandLineInfo() = default;
    virtual ~CCommandLineInfo() = default;

    // One argument: a switch (without its leading '-') or a parameter.
    // bLast is set on the final argument. Arguments the program does not
    // know leave a message in m_strError (the first one only).
    virtual void ParseParam(LPCWSTR pszParam, BOOL bFlag, BOOL bLast);
    // The checks of the end of the arguments (a switch still missing its
    // value); ParseParam runs them on the last argument, AfxParseCommandArgs
    // on an empty or "--"-ended line. A program adds its own checks of the
    // whole line here.
    virtual void CheckComplete();
    // "--" ends the options: one still waiting for its value misses it.
    void EndOptions();

    enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing = -1 };
    int m_nShellCommand = FileNew;
    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;
    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;

    BOOL m_bShowHelp = FALSE;
    BOOL m_bShowVersion = FALSE;
    // Why the command line cannot be carried out (Korean), empty when it can.
    // The first fault only, naming the argument at fault.
    CString m_strError;

    // What a program's options add to --help's list ("  --x N    ...\n" lines).
    virtual CString GetOptionsUsage() const { return CString(); }
    // What a program says of its options as a whole, after the list (lines
    // ending in "\n"), such as the order they apply in and an example.
    virtual CString GetUsageNotes() const { return CString(); }

    // Whether a program's own option: strName is the switch as ParseParam
    // gets it, without its first '-' and any "=value" ("-seed" for --seed).
    enum OptionKind { NoOption, OptionFlag, OptionWithValue };
    virtual OptionKind FindOption(const CString& strName) const;
    // One of the program's options: strOption as the user wrote its name
    // ("--seed"), strValue its value (empty for a flag).
    virtual void OnOption(const CString& strOption, const CString& strValue);

protected:
    // Keeps the first message only.
    void SetError(const CString& strError);

private:
    CString m_strPendingOption; // a program option still waiting for its value
};

// The arguments of a UTF-16 command line, split as the shell quotes them:
// white space separates, double quotes group, a backslash before a quote escapes it.
std::vector<CString> AfxSplitCommandLine(LPCWSTR lpCmdLine);

// Gives each argument to rCmdInfo.ParseParam: "-x" as the switch "x", "--"
// ends the switches (an option still waiting for its value then misses it),
// anything else (a lone "-" too) as a parameter.
void AfxParseCommandArgs(const std::vector<CString>& args, CCommandLineInfo& rCmdInfo);

// What --version prints: the product name and version, the description and
// the copyright from the program's version block.
CString AfxGetVersionText();

// The name the program was started by (the last part of argv[0], set by
// AfxSetCommandName); before that, the application's name in small letters.
// Messages in the terminal begin with it.
CString AfxGetCommandName();
void AfxSetCommandName(const char* pszArgv0);

// The toolkit's own arguments (Qt's -platform, -style ..., with "-" or "--";
// "-x=v" as "-x v") taken out of argv into toolkitArgs, the program's name
// first; the rest, in order and with the program's name first, is returned
// for the command line. "--" ends the options: what follows is the program's.
std::vector<char*> AfxSplitToolkitArguments(int argc, char** argv, std::vector<std::string>& toolkitArgs);

// The arguments after the program's name as strings (bytes that are not
// UTF-8 kept, as file names need them).
std::vector<CString> AfxCommandArgs(int argc, const char* const* argv);

// The command line of UTF-8 arguments after the program's name: each quoted
// when it holds white space or quotes, joined with spaces. The result stays
// valid until the next call.
LPCWSTR AfxBuildCommandLine(int argc, const char* const* argv);

// The arguments of lpCmdLine: those it was built from when it is the line
// AfxBuildCommandLine last built (a process's own line is not split again),
// else AfxSplitCommandLine's.
std::vector<CString> AfxCommandLineArgs(LPCWSTR lpCmdLine);
