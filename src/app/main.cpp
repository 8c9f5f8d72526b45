// The program's entry. The drawing options run without a window; the
// window start-up joins here.
#include "drawcli.h"

#include <QGuiApplication>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // Pictures need no display: draw offscreen when there is none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // takes Qt's own arguments out of argv

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    const int nExit = RunDrawCommandLine(args, std::cout, std::cerr);
    if (nExit != kDrawStartWindow)
        return nExit;
    std::cerr << "korvalith: give --render FILE or --dump\n";
    return kDrawBadArguments;
}
