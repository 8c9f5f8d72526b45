/*
 * Turns the process's arguments into start-up settings. AfxParseCommandArgs hands them one at a
 * time to ParseParam, which carries its state from call to call in the CCommandLineInfo: the
 * option still waiting for a value, the command chosen so far and the first error.
 * AfxBuildCommandLine keeps both the joined line and the list it came from in globals, so that
 * AfxCommandLineArgs can return the list when it is given that line again. The remaining functions
 * separate the toolkit's options from the program's and make the version text and the command
 * name.
 */
#include "cmdline.h"

#include "appstate.h"
#include "filesys.h"
#include "resources.h"
#include "texts.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <array>
#include <cstring>
#include <cwctype>
#include <string_view>
#include <unistd.h>

namespace {

// The sizes are compared first, so std::equal cannot read past the end of b.
bool EqualsNoCase(const CString& a, std::u16string_view b)
{
    const std::u16string_view v = a.View();
    return v.size() == b.size() && std::equal(v.begin(), v.end(), b.begin(), [](char16_t x, char16_t y) {
               return std::towlower(static_cast<wint_t>(x)) == std::towlower(static_cast<wint_t>(y));
           });
}

CString g_strCommandName;
CString g_strCmdLine;
std::vector<CString> g_cmdArgs; // the arguments g_strCmdLine was built from

// The toolkit's own options (Qt's, with "-" or "--"), and whether each takes a value.
struct ToolkitOption {
    // Without dashes: AfxSplitToolkitArguments strips one or two before it compares, and the case
    // must match.
    std::string_view name;
    bool bValue;
};
constexpr ToolkitOption kToolkitOptions[] = {
    {"platform", true},      {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},      {"qwindowtitle", true},  {"session", true},
    {"style", true},         {"stylesheet", true},         {"display", true},       {"geometry", true},
    {"reverse", false},      {"widgetcount", false},       {"nograb", false},       {"dograb", false},
    {"sync", false},
};

} // namespace

void CCommandLineInfo::SetError(const CString& strError)
{
    if (m_strError.IsEmpty())
        m_strError = strError;
}

CCommandLineInfo::OptionKind CCommandLineInfo::FindOption(const CString& strName) const
{
    (void)strName;
    // With no options of its own, the class lets ParseParam go on to the built-in switches.
    return NoOption;
}

void CCommandLineInfo::OnOption(const CString& strOption, const CString& strValue)
{
    (void)strOption;
    (void)strValue;
}

void CCommandLineInfo::ParseParam(LPCWSTR pszParam, BOOL bFlag, BOOL bLast)
{
    const CString strParam(pszParam ? pszParam : u"");
    // A waiting option takes the next argument whatever it looks like, so this test comes before
    // the one for switches.
    if (!m_strPendingOption.IsEmpty()) {
        // A value may itself begin with '-' (a negative number, which the
        // option then refuses by name).
        const CString strOption = m_strPendingOption;
        m_strPendingOption.Empty();
        // AfxParseCommandArgs has cut the leading '-', so it is put back: for "--seed -5" the
        // argument arrives as the flag "5" and the value becomes "-5".
        OnOption(strOption, bFlag ? CString(u"-") + strParam : strParam);
    } else if (bFlag) {
        const std::u16string_view v = strParam.View();
        const size_t nEquals = v.find(u'=');
        // Without '=' nEquals is npos and the whole switch is the name.
        const CString strName(v.substr(0, nEquals));
        // The program's options are asked for first, so a derived class that knows a built-in name
        // takes it over.
        const OptionKind kind = FindOption(strName);
        if (kind != NoOption) {
            const CString strOption = CString(u"-") + strName;
            if (kind == OptionWithValue) {
                // "--seed=" hands over an empty value at once; "--seed" alone waits for the next
                // argument.
                if (nEquals != std::u16string_view::npos)
                    OnOption(strOption, CString(v.substr(nEquals + 1)));
                else
                    m_strPendingOption = strOption;
            } else if (nEquals != std::u16string_view::npos) {
                // A flag refuses any "=value", even an empty one.
                SetError(AfxFormatFileMessage(AfxFileMessage::BadValue, strOption, CString(v.substr(nEquals + 1))));
            } else {
                OnOption(strOption, CString());
            }
        } else if (nEquals != std::u16string_view::npos && (EqualsNoCase(strName, u"p") || EqualsNoCase(strName, u"pt"))) {
            // "-p=FILE" as "-p FILE", "-pt=PRINTER FILE" as "-pt PRINTER FILE".
            ParseParam(strName, TRUE, FALSE);
            // Both inner calls pass FALSE for bLast, so the end checks run once, at the bottom of
            // the outer call. With "-pt=Laser" the first sets FilePrintTo and the second then
            // stores "Laser" as the printer.
            ParseParam(CString(v.substr(nEquals + 1)), FALSE, FALSE);
        } else if (strParam == u"-help") {
            m_bShowHelp = TRUE;
        } else if (strParam == u"-version") {
            m_bShowVersion = TRUE;
        } else if (EqualsNoCase(strParam, u"p")) {
            m_nShellCommand = FilePrint;
        } else if (EqualsNoCase(strParam, u"pt")) {
            m_nShellCommand = FilePrintTo;
        } else if (EqualsNoCase(strParam, u"dde")) {
            m_nShellCommand = FileDDE;
        } else if (EqualsNoCase(strParam, u"nologo")) {
            m_bShowSplash = FALSE;
        } else if (EqualsNoCase(strParam, u"embedding")) {
            m_bRunEmbedded = TRUE;
            m_bShowSplash = FALSE;
        } else if (EqualsNoCase(strParam, u"automation")) {
            m_bRunAutomated = TRUE;
            m_bShowSplash = FALSE;
        } else if (EqualsNoCase(strParam, u"register") || EqualsNoCase(strParam, u"regserver")) {
            m_nShellCommand = AppRegister;
        } else if (EqualsNoCase(strParam, u"unregister") || EqualsNoCase(strParam, u"unregserver")) {
            m_nShellCommand = AppUnregister;
        } else {
            SetError(AfxFormatFileMessage(AfxFileMessage::UnknownOption, CString(u"-") + strParam));
        }
    } else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty()) {
        m_strPrinterName = strParam;
    } else if (m_strFileName.IsEmpty()) {
        m_strFileName = strParam;
        // Only the default command changes to FileOpen, so "-p a.txt" still prints. In "a.txt -p"
        // the later switch replaces FileOpen.
        if (m_nShellCommand == FileNew)
            m_nShellCommand = FileOpen;
    } else if (m_nShellCommand == FilePrintTo && m_strDriverName.IsEmpty()) {
        m_strDriverName = strParam;
    } else if (m_nShellCommand == FilePrintTo && m_strPortName.IsEmpty()) {
        m_strPortName = strParam;
    } else {
        SetError(AfxFormatFileMessage(AfxFileMessage::TooManyFiles, strParam));
    }

    if (bLast)
        CheckComplete();
}

void CCommandLineInfo::EndOptions()
{
    if (!m_strPendingOption.IsEmpty()) {
        SetError(AfxFormatFileMessage(AfxFileMessage::MissingValue, m_strPendingOption));
        // Emptied so that the argument after "--" is not taken as this option's value.
        m_strPendingOption.Empty();
    }
}

void CCommandLineInfo::CheckComplete()
{
    {
        if (!m_strPendingOption.IsEmpty()) {
            SetError(AfxFormatFileMessage(AfxFileMessage::MissingValue, m_strPendingOption));
            m_strPendingOption.Empty();
        }
        // These checks come after the one for a waiting option, so its message wins when both
        // apply. In "-pt Laser" the only parameter went to the printer, leaving the file empty,
        // and -pt is reported.
        if (m_nShellCommand == FilePrint && m_strFileName.IsEmpty())
            SetError(AfxFormatFileMessage(AfxFileMessage::MissingValue, CString(u"-p")));
        if (m_nShellCommand == FilePrintTo && m_strFileName.IsEmpty())
            SetError(AfxFormatFileMessage(AfxFileMessage::MissingValue, CString(u"-pt")));
    }
}

// A null line gives an empty list, and a quote left open runs to the end of the line.
std::vector<CString> AfxSplitCommandLine(LPCWSTR lpCmdLine)
{
    std::vector<CString> args;
    if (!lpCmdLine)
        return args;
    // Each argument is gathered in a buffer that grows by doubling and made a
    // string once: a string appended to a character at a time is copied whole
    // each time, which made a long argument cost the square of its length.
    std::u16string arg;
    const WCHAR* p = lpCmdLine;
    for (;;) {
        while (*p == u' ' || *p == u'\t')
            ++p;
        if (!*p)
            break;
        arg.clear();
        bool bQuoted = false;
        // Quotes may open and close within an argument: a"b c"d is the single argument ab cd.
        for (; *p && (bQuoted || (*p != u' ' && *p != u'\t')); ++p) {
            // A backslash is special only right before a quote, so C:\dir keeps its own. Of two
            // backslashes before a quote, the first stays and the second escapes the quote.
            if (*p == u'\\' && p[1] == u'"') {
                arg += u'"';
                ++p;
            } else if (*p == u'"') {
                bQuoted = !bQuoted;
            } else {
                arg += *p;
            }
        }
        // Added even when empty: a pair of quotes with nothing between them is an empty argument.
        args.emplace_back(std::u16string_view(arg));
    }
    return args;
}

void AfxParseCommandArgs(const std::vector<CString>& args, CCommandLineInfo& rCmdInfo)
{
    bool bSwitches = true;
    // ParseParam is not called for an empty list, so its end checks are run from here.
    if (args.empty())
        rCmdInfo.CheckComplete();
    for (size_t i = 0; i < args.size(); ++i) {
        const CString& arg = args[i];
        const BOOL bLast = i + 1 == args.size();
        // Only the first "--" is dropped; a later one is passed on as a parameter.
        if (bSwitches && arg == u"--") {
            bSwitches = false;
            rCmdInfo.EndOptions();
            // "--" itself does not reach ParseParam, so when it is last nothing else would run the
            // end checks.
            if (bLast)
                rCmdInfo.CheckComplete();
            continue;
        }
        if (bSwitches && arg.GetLength() > 1 && arg[0] == u'-')
            rCmdInfo.ParseParam(arg.GetString() + 1, TRUE, bLast);
        else
            rCmdInfo.ParseParam(arg, FALSE, bLast);
    }
}

CString AfxGetVersionText()
{
    AFX_VERSION_STRING_TABLE table;
    // Without a version block the text is just the application's name, or an empty line when that
    // is null.
    if (!AfxLoadVersionStrings(&table))
        return CString(AfxGetAppName() ? AfxGetAppName() : u"") + u"\n";
    // A missing string reads as empty, which lets the code below leave out its part of the text.
    auto value = [&](const char16_t* pszName) {
        const std::u16string* p = table.Find(pszName);
        return p ? CString(*p) : CString();
    };
    CString strName = value(u"ProductName");
    CString strVersion = value(u"ProductVersion");
    if (strVersion.IsEmpty())
        strVersion = value(u"FileVersion");
    CString strText = strName;
    if (!strVersion.IsEmpty())
        strText += CString(u" ") + strVersion;
    strText += u"\n";
    for (const char16_t* pszName : {u"FileDescription", u"LegalCopyright"}) {
        const CString strLine = value(pszName);
        if (!strLine.IsEmpty())
            strText += strLine + u"\n";
    }
    return strText;
}

CString AfxGetCommandName()
{
    if (!g_strCommandName.IsEmpty())
        return g_strCommandName;
    CString strName;
    // Built anew on each call and not stored, so a later AfxSetCommandName still takes effect.
    for (const char16_t* p = AfxGetAppName(); p && *p; ++p)
        strName += AfxAsciiLower(*p);
    return strName;
}

void AfxSetCommandName(const char* pszArgv0)
{
    // "/usr/bin/app" gives "app", and a name without a slash is kept whole. pszArgv0 must not be
    // null.
    const char* pszSlash = std::strrchr(pszArgv0, '/');
    g_strCommandName = CString::FromUtf8(pszSlash ? pszSlash + 1 : pszArgv0);
}

std::vector<char*> AfxSplitToolkitArguments(int argc, char** argv, std::vector<std::string>& toolkitArgs)
{
    // These are the pointers from argv, not copies, so they are valid only as long as argv's
    // strings are; toolkitArgs holds its own copies.
    std::vector<char*> rest;
    toolkitArgs.assign(1, argc > 0 && argv[0] ? argv[0] : "");
    if (argc > 0)
        rest.push_back(argv[0]);
    bool bOptions = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        // "--" goes into rest as well, so that AfxParseCommandArgs also stops looking for switches
        // there.
        if (arg == "--")
            bOptions = false;
        std::string_view name = arg;
        if (bOptions && name.size() > 1 && name[0] == '-') {
            // "-style" and "--style" both become "style".
            name.remove_prefix(name.size() > 2 && name[1] == '-' ? 2 : 1);
            const size_t nEquals = name.find('=');
            const std::string_view bare = name.substr(0, nEquals);
            const ToolkitOption* pOption = nullptr;
            for (const ToolkitOption& option : kToolkitOptions)
                if (option.name == bare)
                    pOption = &option;
            // A flag given a value, such as "-sync=1", is not taken and stays with the program's
            // arguments.
            if (pOption && (pOption->bValue || nEquals == std::string_view::npos)) {
                toolkitArgs.push_back(std::string("-").append(bare));
                // "-style=x" and "-style x" both come out as "-style", "x". The second form uses
                // up the next argument, even one that begins with '-'; at the end of argv the name
                // goes in alone.
                if (pOption->bValue && nEquals != std::string_view::npos)
                    toolkitArgs.emplace_back(name.substr(nEquals + 1));
                else if (pOption->bValue && i + 1 < argc)
                    toolkitArgs.emplace_back(argv[++i]);
                continue;
            }
        }
        rest.push_back(argv[i]);
    }
    return rest;
}

std::vector<CString> AfxCommandArgs(int argc, const char* const* argv)
{
    std::vector<CString> args;
    // With argc 0 the subtraction would give -1, a huge size once converted, hence the test.
    args.reserve(argc > 1 ? static_cast<size_t>(argc - 1) : 0);
    for (int i = 1; i < argc; ++i)
        args.push_back(CString::FromSystem(argv[i])); // a file name keeps its bytes
    return args;
}

LPCWSTR AfxBuildCommandLine(int argc, const char* const* argv)
{
    // Replaced together with g_strCmdLine, since AfxCommandLineArgs relies on the two matching.
    g_cmdArgs = AfxCommandArgs(argc, argv);
    std::u16string line;
    for (size_t i = 0; i < g_cmdArgs.size(); ++i) {
        const std::u16string_view arg = g_cmdArgs[i].View();
        // An empty argument needs quotes too, or it would vanish when the line is split.
        const bool bQuote = arg.empty() || arg.find_first_of(u" \t\"") != std::u16string_view::npos;
        // Backslashes that end a quoted argument go after its closing quote:
        // before it they would escape it.
        size_t nEnd = arg.size();
        while (bQuote && nEnd > 0 && arg[nEnd - 1] == u'\\')
            --nEnd;
        if (i > 0)
            line += u' ';
        if (bQuote)
            line += u'"';
        for (size_t j = 0; j < nEnd; ++j) {
            // say "hi" is written as "say \"hi\"".
            if (arg[j] == u'"')
                line += u'\\';
            line += arg[j];
        }
        if (bQuote)
            line += u'"';
        line.append(arg.substr(nEnd));
    }
    g_strCmdLine = CString(std::u16string_view(line));
    // The pointer is into g_strCmdLine, which the next call replaces.
    return g_strCmdLine;
}

std::vector<CString> AfxCommandLineArgs(LPCWSTR lpCmdLine)
{
    // The line this process built from its own arguments is not split again.
    if (lpCmdLine && !g_strCmdLine.IsEmpty() && g_strCmdLine.View() == std::u16string_view(lpCmdLine))
        return g_cmdArgs;
    return AfxSplitCommandLine(lpCmdLine);
}
