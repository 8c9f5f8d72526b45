// The drawing options carried out as the window program carries them
// (RunDrawCommandLine), with what they print and their exit status.
#pragma once

#include "drawcli.h"

#include <sstream>
#include <string>
#include <vector>

struct CliRun {
    int nExit;
    std::string out;
    std::string err;
};

inline CliRun RunCli(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    const int nExit = RunDrawCommandLine(args, out, err);
    return {nExit, out.str(), err.str()};
}
