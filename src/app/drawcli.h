// The drawing options of the command line:
//
//   --seed N       seed the document with N instead of the tick count
//   --insert N     run the random-insert command N times after start-up
//   --render FILE  draw the whole tree into FILE (.png, .svg or .pdf) and exit
//   --dump         print the tree, one line per level from the root, and exit
//
// --seed and --insert also apply when the program goes on to its window.
#pragma once

#include "wintypes.h"

#include <iosfwd>
#include <string>
#include <vector>

class CKorvalithDoc;

struct DrawOptions {
    bool bSeed = false;
    DWORD dwSeed = 0;
    long long nInsert = 0;
    bool bRender = false;
    std::string strRenderPath; // the bytes given
    bool bDump = false;
    std::vector<std::string> others; // arguments that are not drawing options (a file name)

    // Whether the program ends after the drawing options, without a window.
    bool ExitsWithoutWindow() const { return bRender || bDump; }
};

// Exit status for bad arguments.
constexpr int kDrawBadArguments = 2;
// RunDrawCommandLine's result when the program is to go on to its window.
constexpr int kDrawStartWindow = -1;

// Reads the drawing options from the arguments (without the program name).
// FALSE with a one-line message when an argument is bad. With
// bOthersMayBeSwitches, options it does not know are left in others for the
// platform's command line (-p, --help ...) instead of being refused.
bool ParseDrawOptions(const std::vector<std::string>& args, DrawOptions& options, std::string& strError,
                      bool bOthersMayBeSwitches = false);

// Makes the document (and its view) as the program starts, seeded as the
// options say, and runs the insert commands.
// Whether another random insertion could still change the tree: FALSE once
// every key the command draws (0 to 999) is in it. Inserting more then only
// draws numbers, so the insertions stop there with the same result.
bool TreeCanStillChange(CKorvalithDoc* pDoc);
void RunDrawInserts(CKorvalithDoc* pDoc, long long nInsert);

// "[251 411] [721 773 897]": one line per level from the root.
std::string DumpTree(CKorvalithDoc* pDoc);

// Parses, builds the document and view, inserts, then dumps and renders as
// asked. Returns the exit status, or kDrawStartWindow when neither --render
// nor --dump was given. Messages go to err, the dump to out. Rendering needs
// a Qt Gui application.
int RunDrawCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
