// Fuzz target for the command line. The input is an argument list, the
// arguments separated by NUL bytes (UTF-8, malformed sequences included). It
// goes through the program's parser and, made into one UTF-16
// command line as the program's main makes it, through the platform's
// ParseCommandLine. Nothing starts a window. Neither may crash; a refused
// list must come with a message; what is parsed must make sense.
#include "appmain.h"
#include "cmdline.h"
#include "cstring.h"
#include "drawcli.h"
#include "winapp.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& strWhat)
{
    std::fprintf(stderr, "%s\n", strWhat.c_str());
    std::abort();
}

void CheckDrawOptions(const std::vector<std::string>& args)
{
    const CKorvalithCommandLineInfo options = ParseKorvalithCommandLine(args);
    if (!options.m_strError.IsEmpty())
        return; // the message may quote the bad argument as it is, line breaks and all
    if (options.m_nInsert < 0)
        Fail("a negative insert count");
    if (options.m_bRender && options.m_strRenderPath.IsEmpty())
        Fail("--render taken without a file name");
    if (options.DrawsWithoutWindow() && options.m_nShellCommand != CCommandLineInfo::FileNothing)
        Fail("--render or --dump taken, yet a shell command");
}

void CheckPlatformCommandLine(const std::vector<std::string>& args)
{
    // The command line as the program's main builds it from its arguments.
    std::vector<const char*> argv{"korvalith"};
    std::vector<CString> wideArgs;
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
        // Arguments are bytes: whatever is no UTF-8 must come back exactly.
        wideArgs.push_back(CString::FromSystem(arg));
        if (wideArgs.back().ToSystem() != arg)
            Fail("the argument \"" + arg + "\" does not come back as the same bytes");
    }
    const LPCWSTR lpCmdLine = AfxBuildCommandLine(static_cast<int>(argv.size()), argv.data());
    if (AfxSplitCommandLine(lpCmdLine) != wideArgs)
        Fail("the command line does not split back into the arguments it was built from: " +
             CString(lpCmdLine).ToUtf8());

    static CWinApp s_app(u"Korvalith");
    s_app.m_lpCmdLine = lpCmdLine;
    CCommandLineInfo info;
    s_app.ParseCommandLine(info);
    // One argument that is no switch is a file to open, whatever its name.
    if (wideArgs.size() == 1 && !wideArgs[0].IsEmpty() && wideArgs[0][0] != u'-' &&
        (!info.m_strError.IsEmpty() || info.m_nShellCommand != CCommandLineInfo::FileOpen || info.m_strFileName != wideArgs[0]))
        Fail("the one argument \"" + args[0] + "\" is not opened as a file");
    // A refused command line ends start-up with its message; nothing else counts then.
    if (!info.m_strError.IsEmpty())
        return;
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileOpen:
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo:
        // The file named is one of the arguments, exactly as given, or the
        // value of a "-p=FILE".
        if (std::none_of(wideArgs.begin(), wideArgs.end(), [&](const CString& arg) {
                const std::u16string_view v = arg.View();
                const bool bPrintEquals = v.size() > 3 && v[0] == u'-' && (v[1] == u'p' || v[1] == u'P') && v[2] == u'=';
                return arg == info.m_strFileName || (bPrintEquals && v.substr(3) == info.m_strFileName.View());
            }))
            Fail("a file command for \"" + info.m_strFileName.ToDisplay().ToUtf8() + "\", which is no argument");
        break;
    case CCommandLineInfo::FileNew:
    case CCommandLineInfo::FileDDE:
    case CCommandLineInfo::AppRegister:
    case CCommandLineInfo::AppUnregister:
    case CCommandLineInfo::FileNothing:
        break;
    default:
        Fail("an unknown shell command " + std::to_string(info.m_nShellCommand));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    std::vector<std::string> args;
    if (nSize > 0) {
        args.emplace_back();
        for (std::size_t i = 0; i < nSize; ++i) {
            if (pData[i] == 0)
                args.emplace_back();
            else
                args.back() += static_cast<char>(pData[i]);
        }
    }
    CheckDrawOptions(args);
    CheckPlatformCommandLine(args);
    return 0;
}
