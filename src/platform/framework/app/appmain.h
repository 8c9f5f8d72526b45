// The entry of a program: main turns its arguments into a UTF-16 command
// line and calls the wide-character wWinMain, which calls AfxWinMain.
#pragma once

#include "wintypes.h"

int wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nShowCmd);

// What a program's main calls: keeps argc and argv for the toolkit, builds
// the command line (arguments after the program's name, quoted where needed)
// and returns wWinMain's result.
int AfxRunMain(int argc, char** argv);

// The arguments main was given (for the toolkit); 0 and null before AfxRunMain.
int AfxGetArgc();
char** AfxGetArgv();

// The command line of UTF-8 arguments: each quoted when it holds white
// space or quotes, joined with spaces.
LPCWSTR AfxBuildCommandLine(int argc, const char* const* argv);
