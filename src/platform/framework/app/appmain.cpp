#include "appmain.h"

#include "cstring.h"
#include "firstpaint_p.h"
#include "winapp.h"

namespace {
int g_argc = 0;
char** g_argv = nullptr;
CString g_strCmdLine;
} // namespace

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
    g_argc = argc;
    g_argv = argv;
    AfxBuildCommandLine(argc, argv);
    // The command line stays alive in g_strCmdLine for the whole run.
    auto* lpCmdLine = const_cast<LPWSTR>(g_strCmdLine.GetString());
    static char s_module;
    AfxWatchFirstPaintIfAsked(); // for start-up timing only
    return wWinMain(reinterpret_cast<HINSTANCE>(&s_module), nullptr, lpCmdLine, SW_SHOWNORMAL);
}
