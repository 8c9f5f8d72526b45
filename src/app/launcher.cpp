// korvalith, the program's command. The drawing options that end in the
// terminal (--dump, --render into an SVG file) are carried out here, by the
// same parser and the same tree code as the window program's, in a process
// that never loads the window toolkit. Everything else is the window
// program's: this process becomes it (the same process, arguments and name),
// and it answers --help, --version and a bad argument as it always has.
#include "appstate.h"
#include "drawoptions.h"
#include "endsignals.h"
#include "programpaths.h"
#include "stdstreams.h"
#include "texts.h"

#include <cerrno>
#include <cstring>
#include <ostream>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The cheap test first: without a drawing option no argument is parsed here.
bool MayDrawHere(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--dump", 6) == 0 || std::strncmp(argv[i], "--render", 8) == 0)
            return true;
    return false;
}

LPCWSTR AppName(void*)
{
    return kKorvalithAppName;
}

BOOL RenderWithoutToolkit(const CString& strPath, CSize size, const std::function<void(CDC&)>& draw, CString& strError)
{
    return AfxRenderPictureWith(strPath, size, draw, nullptr, strError);
}

// Whether the line is one this process carries out: drawing options and
// nothing else, a picture written without the toolkit (SVG), none of the
// toolkit's arguments, nothing the
// platform answers first.
bool DrawsHere(const CKorvalithCommandLineInfo& info, bool bToolkitArguments)
{
    return !bToolkitArguments && !info.m_bShowHelp && !info.m_bShowVersion && info.m_strError.IsEmpty() &&
           info.DrawsWithoutWindow() && info.m_nShellCommand == CCommandLineInfo::FileNothing &&
           (!info.m_bRender || !AfxPictureNeedsToolkit(AfxPictureFormatFromPath(info.m_strRenderPath)));
}

[[noreturn]] void BecomeWindowProgram(char** argv)
{
    int nErrno = 0;
    const std::string path = FindWindowProgram(nErrno);
    if (!path.empty()) {
        ::execv(path.c_str(), argv);
        nErrno = errno;
    }
    AfxStandardError() << AfxGetCommandName().ToUtf8() << ": "
              << AfxFormatFileMessage(AfxFileMessage::StartFailed, CString::FromSystem(path).ToDisplay(),
                                      AfxErrnoText(nErrno))
                     .ToUtf8()
              << std::endl;
    std::_Exit(kDrawBadArguments);
}

} // namespace

int main(int argc, char** argv)
{
    AfxOpenStandardDescriptors();
    if (argc < 1 || !argv[0])
        BecomeWindowProgram(argv);
    AfxSetCommandName(argv[0]);
    if (!MayDrawHere(argc, argv))
        BecomeWindowProgram(argv);

    // Read as the window program reads it (CWinApp::ParseCommandLine).
    std::vector<std::string> toolkitArgs;
    std::vector<char*> rest = AfxSplitToolkitArguments(argc, argv, toolkitArgs);
    CKorvalithCommandLineInfo info;
    AfxParseCommandArgs(AfxCommandArgs(static_cast<int>(rest.size()), rest.data()), info);
    if (!DrawsHere(info, toolkitArgs.size() > 1))
        BecomeWindowProgram(argv);

    // The application as the window program has it, with its resources (the
    // texts) and without its window.
    static const AFX_APP_STATE s_state{nullptr, AppName, nullptr, nullptr};
    AfxSetAppState(&s_state);
    // A signal that ends the program leaves no half-written picture behind.
    AfxInstallEndSignalHandlers();
    int nExit = 0;
    try {
        CTreeOnlyDrawing drawing;
        nExit = RunTreeDrawing(info, drawing, RenderWithoutToolkit, AfxStandardOutput(), AfxStandardError());
    } catch (const std::bad_alloc&) {
        TellDrawNoMemory(info, AfxStandardError());
        nExit = kDrawBadArguments;
    }
    return nExit;
}
