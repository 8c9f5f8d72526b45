#include "appmain.h"

#include "cstring.h"
#include "firstpaint_p.h"
#include "toolkitlog.h"
#include "winapp.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {
int g_argc = 0;
char** g_argv = nullptr;
CString g_strCmdLine;
// The toolkit's arguments (the program's name first), kept for it: the
// toolkit starts only when a window is wanted.
std::vector<std::string> g_toolkitArgs;
std::vector<char*> g_toolkitArgv;
CString g_strCommandName;

// The toolkit's own options (Qt's, with "-" or "--"), and whether each takes a value.
struct ToolkitOption {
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

// Takes the toolkit's arguments out of argv into g_toolkitArgs ("-x=v" as
// "-x v"); the rest, in order, stays for the command line. "--" ends the
// options: what follows is the program's.
std::vector<char*> SplitToolkitArguments(int argc, char** argv)
{
    std::vector<char*> rest;
    g_toolkitArgs.assign(1, argc > 0 && argv[0] ? argv[0] : "");
    if (argc > 0)
        rest.push_back(argv[0]);
    bool bOptions = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--")
            bOptions = false;
        std::string_view name = arg;
        if (bOptions && name.size() > 1 && name[0] == '-') {
            name.remove_prefix(name.size() > 2 && name[1] == '-' ? 2 : 1);
            const size_t nEquals = name.find('=');
            const std::string_view bare = name.substr(0, nEquals);
            const ToolkitOption* pOption = nullptr;
            for (const ToolkitOption& option : kToolkitOptions)
                if (option.name == bare)
                    pOption = &option;
            if (pOption && (pOption->bValue || nEquals == std::string_view::npos)) {
                g_toolkitArgs.push_back("-" + std::string(bare));
                if (pOption->bValue && nEquals != std::string_view::npos)
                    g_toolkitArgs.emplace_back(name.substr(nEquals + 1));
                else if (pOption->bValue && i + 1 < argc)
                    g_toolkitArgs.emplace_back(argv[++i]);
                continue;
            }
        }
        rest.push_back(argv[i]);
    }
    g_toolkitArgv.clear();
    for (std::string& arg : g_toolkitArgs)
        g_toolkitArgv.push_back(arg.data());
    g_toolkitArgv.push_back(nullptr);
    return rest;
}

} // namespace

CString AfxGetCommandName()
{
    if (!g_strCommandName.IsEmpty())
        return g_strCommandName;
    CString strName;
    for (const char16_t* p = AfxGetAppName(); p && *p; ++p)
        strName += *p >= u'A' && *p <= u'Z' ? static_cast<char16_t>(*p - u'A' + u'a') : *p;
    return strName;
}

int AfxGetArgc() { return g_argc; }
char** AfxGetArgv() { return g_argv; }

LPCWSTR AfxBuildCommandLine(int argc, const char* const* argv)
{
    CString line;
    for (int i = 1; i < argc; ++i) {
        const CString arg = CString::FromSystem(argv[i]); // a file name keeps its bytes
        bool bQuote = arg.IsEmpty();
        for (int j = 0; j < arg.GetLength(); ++j)
            if (arg[j] == u' ' || arg[j] == u'\t' || arg[j] == u'"')
                bQuote = true;
        // Backslashes that end a quoted argument go after its closing quote:
        // before it they would escape it.
        int nEnd = arg.GetLength();
        while (bQuote && nEnd > 0 && arg[nEnd - 1] == u'\\')
            --nEnd;
        if (i > 1)
            line += u' ';
        if (bQuote)
            line += u'"';
        for (int j = 0; j < nEnd; ++j) {
            if (arg[j] == u'"')
                line += u'\\';
            line += arg[j];
        }
        if (bQuote)
            line += u'"';
        for (int j = nEnd; j < arg.GetLength(); ++j)
            line += arg[j];
    }
    g_strCmdLine = line;
    return g_strCmdLine;
}

int wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nShowCmd)
{
    return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nShowCmd);
}

int AfxRunMain(int argc, char** argv)
{
    if (argc > 0 && argv[0]) {
        const char* pszSlash = std::strrchr(argv[0], '/');
        g_strCommandName = CString::FromUtf8(pszSlash ? pszSlash + 1 : argv[0]);
    }
    AfxInstallToolkitMessageHandler(AfxGetCommandName());
    std::vector<char*> rest = SplitToolkitArguments(argc, argv);
    g_argc = static_cast<int>(g_toolkitArgs.size());
    g_argv = g_toolkitArgv.data();
    AfxBuildCommandLine(static_cast<int>(rest.size()), rest.data());
    // The command line stays alive in g_strCmdLine for the whole run.
    auto* lpCmdLine = const_cast<LPWSTR>(g_strCmdLine.GetString());
    static char s_module;
    AfxWatchFirstPaintIfAsked(); // for start-up timing only
    return wWinMain(reinterpret_cast<HINSTANCE>(&s_module), nullptr, lpCmdLine, SW_SHOWNORMAL);
}
