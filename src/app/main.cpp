// The window program's entry: the platform's main routine does the rest.
// The command (korvalith) becomes this program for everything but the
// terminal drawing; run directly, it does all of it.
#include "appmain.h"
#include "desktopcategories.h"
#include "desktopentry.h"
#include "korvalith.h"
#include "programpaths.h"

int main(int argc, char** argv)
{
    // Naming the application object keeps the linker from leaving it out of
    // the executable (it lives in the program's library).
    if (AfxGetApp() != &theApp)
        return -1;
    // The desktop entry starts the command, which is in the PATH.
    AfxSetDesktopEntryCommand(CString::FromSystem(FindCommandProgram()));
    // Listed in the same menus as the package's entry (res/korvalith.desktop).
    AfxSetDesktopEntryCategories(CString::FromUtf8(KORVALITH_DESKTOP_CATEGORIES));
    return AfxRunMain(argc, argv);
}
