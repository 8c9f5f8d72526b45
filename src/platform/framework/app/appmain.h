// The entry of a program: main turns its arguments into a UTF-16 command
// line and calls the wide-character wWinMain, which calls AfxWinMain.
#pragma once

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

// The name the program was started by (the last part of argv[0]); before
// AfxRunMain, the application's name in small letters. Messages in the
// terminal begin with it.
CString AfxGetCommandName();

// The command line of UTF-8 arguments: each quoted when it holds white
// space or quotes, joined with spaces.
LPCWSTR AfxBuildCommandLine(int argc, const char* const* argv);
