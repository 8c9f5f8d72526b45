/*
 * Splits a UTF-16 command line into arguments, and takes parameters one at a time to find the file
 * to open at start-up.
 */
#include "cmdline.h"

void CCommandLineInfo::ParseParam(LPCWSTR pszParam, BOOL bFlag, BOOL bLast)
{
    (void)bLast;
    if (bFlag)
        return;
    if (m_strFileName.IsEmpty()) {
        m_strFileName = pszParam;
        // Only the default gives way: a command set earlier, such as FilePrint, stays and just
        // gains the file name.
        if (m_nShellCommand == FileNew)
            m_nShellCommand = FileOpen;
    }
}

std::vector<CString> AfxSplitCommandLine(LPCWSTR lpCmdLine)
{
    std::vector<CString> args;
    if (!lpCmdLine)
        return args;
    const WCHAR* p = lpCmdLine;
    for (;;) {
        while (*p == u' ' || *p == u'\t')
            ++p;
        if (!*p)
            break;
        CString arg;
        bool bQuoted = false;
        // Quotes toggle grouping without ending the argument: "a b"c d gives a bc and d. A lone ""
        // gives an empty argument, and an unclosed quote runs to the end.
        for (; *p && (bQuoted || (*p != u' ' && *p != u'\t')); ++p) {
            if (*p == u'\\' && p[1] == u'"') {
                arg += u'"';
                ++p;
            } else if (*p == u'"') {
                bQuoted = !bQuoted;
            } else {
                arg += *p;
            }
        }
        args.push_back(arg);
    }
    return args;
}
