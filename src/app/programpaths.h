// Where the program's two executables find each other: the command
// (korvalith, in the PATH) and the window program it becomes for everything
// but the terminal drawing (outside the PATH). Both go by this executable's
// own path (/proc/self/exe): side by side in the build tree, installed as
// the package lays them out (the relative paths come from the build).
#pragma once

#include <string>

// The window program, for the command to start. Empty, with the reason in
// nErrno, when this executable's own path cannot be read.
std::string FindWindowProgram(int& nErrno);

// The command, for the desktop entry the window program writes; empty when
// there is none beside it or where it is installed.
std::string FindCommandProgram();
