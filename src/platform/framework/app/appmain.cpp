#include "appmain.h"

#include "cstring.h"
#include "firstpaint_p.h"
#include "stdstreams.h"
#include "toolkitlog.h"
#include "winapp.h"

#include <string>
#include <vector>

namespace {
int g_argc = 0;
char** g_argv = nullptr;
// The toolkit's arguments (the program's name first), kept for it: the
// toolkit starts only when a window is wanted.
std::vector<std::string> g_toolkitArgs;
std::vector<char*> g_toolkitArgv;

} // namespace

int AfxGetArgc() { return g_argc; }
char** AfxGetArgv() { return g_argv; }

int wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nShowCmd)
{
    return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nShowCmd);
}

int AfxRunMain(int argc, char** argv)
{
    AfxOpenStandardDescriptors();
    if (argc > 0 && argv[0])
        AfxSetCommandName(argv[0]);
    AfxInstallToolkitMessageHandler(AfxGetCommandName());
    std::vector<char*> rest = AfxSplitToolkitArguments(argc, argv, g_toolkitArgs);
    g_toolkitArgv.clear();
    for (std::string& arg : g_toolkitArgs)
        g_toolkitArgv.push_back(arg.data());
    g_toolkitArgv.push_back(nullptr);
    g_argc = static_cast<int>(g_toolkitArgs.size());
    g_argv = g_toolkitArgv.data();
    // The command line stays alive for the whole run.
    auto* lpCmdLine = const_cast<LPWSTR>(AfxBuildCommandLine(static_cast<int>(rest.size()), rest.data()));
    static char s_module;
    AfxWatchFirstPaintIfAsked(); // for start-up timing only
    return wWinMain(reinterpret_cast<HINSTANCE>(&s_module), nullptr, lpCmdLine, SW_SHOWNORMAL);
}
