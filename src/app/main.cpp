// The program's entry: the platform's main routine does the rest.
#include "appmain.h"
#include "korvalith.h"

int main(int argc, char** argv)
{
    // Naming the application object keeps the linker from leaving it out of
    // the executable (it lives in the program's library).
    if (AfxGetApp() != &theApp)
        return -1;
    return AfxRunMain(argc, argv);
}
