// The program's entry. The drawing options (drawcli.h) are read first:
// --render and --dump draw without a window and end; otherwise the program
// starts as a desktop program, with --seed choosing the first key and
// --insert growing the tree once the window is up.
#include "appmain.h"
#include "drawcli.h"
#include "frame.h"
#include "korvalith.h"
#include "korvalithdoc.h"
#include "resource.h"
#include "termsignals.h"
#include "win32.h"
#include "wnd.h"

#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <vector>

namespace {

bool AsksForPictureOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--render") == 0 || std::strcmp(argv[i], "--dump") == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    DrawOptions options;
    std::string strError;
    // Options the drawing does not know (the platform's switches, Qt's own
    // -platform, -style ...) are left for later; a drawing option with a bad
    // value is refused here, before anything starts.
    const bool bOptionsOk = ParseDrawOptions(args, options, strError, true);

    // Pictures need no display, and neither does a message about bad
    // arguments: draw offscreen when there is none.
    if ((!bOptionsOk || AsksForPictureOnly(argc, argv)) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!bOptionsOk) {
        std::cerr << "korvalith: " << strError << "\n";
        return kDrawBadArguments;
    }
    QApplication app(argc, argv); // takes Qt's own arguments out of argv
    args.clear();
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    ParseDrawOptions(args, options, strError, true);
    if (options.ExitsWithoutWindow()) {
        // A signal while a picture is written leaves no temporary file behind.
        AfxInstallTerminationSignals();
        try {
            return RunDrawCommandLine(args, std::cout, std::cerr);
        } catch (const std::bad_alloc&) {
            // Whatever was being written is gone with its writer.
            std::cerr << "korvalith: 메모리가 부족합니다.\n";
            return kDrawBadArguments;
        }
    }

    // The document takes its seed from the tick count while it is made;
    // the clock runs again once the message loop has started.
    if (options.bSeed)
        AfxFixTickCount(options.dwSeed);
    const long long nInsert = options.nInsert;
    QTimer::singleShot(0, &app, [nInsert] {
        AfxResetTickCount();
        CWnd* pMainWnd = AfxGetMainWnd();
        auto* pFrame = dynamic_cast<CFrameWnd*>(pMainWnd);
        auto* pDoc = pFrame ? dynamic_cast<CKorvalithDoc*>(pFrame->GetActiveDocument()) : nullptr;
        for (long long i = 0; pMainWnd && i < nInsert && (!pDoc || TreeCanStillChange(pDoc)); ++i)
            pMainWnd->SendMessage(WM_COMMAND, ID_EDIT_INSERT_RANDOM, 0);
    });

    // The application object lives in the program's library; naming it here
    // keeps the linker from leaving it out of the executable.
    if (AfxGetApp() != &theApp)
        return -1;

    // What is left (a file name, the platform's switches) is the command line.
    std::vector<char*> rest{argv[0]};
    for (std::string& arg : options.others)
        rest.push_back(arg.data());
    rest.push_back(nullptr);
    return AfxRunMain(static_cast<int>(rest.size()) - 1, rest.data());
}
