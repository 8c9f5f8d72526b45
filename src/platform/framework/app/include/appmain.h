// The entry of a program: main turns its arguments into a UTF-16 command
// line and calls the wide-character wWinMain, which calls AfxWinMain.
#pragma once

#include "cmdline.h"
#include "cstring.h"
#include "wintypes.h"

int wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nShowCmd);

// What a program's main calls: keeps the toolkit's arguments (-platform,
// -style ...) for the toolkit, builds the command line of the others
// (arguments after the program's name, quoted where needed) and returns
// wWinMain's result.
int AfxRunMain(int argc, char** argv);

// The toolkit's arguments, the program's name first; 0 and null before AfxRunMain.
int AfxGetArgc();
char** AfxGetArgv();
