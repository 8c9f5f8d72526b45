// The drawing options (drawoptions.h) carried out by the program with its
// window toolkit: through the document and the view, as a start makes them,
// into any picture format.
#pragma once

#include "drawoptions.h"

#include <iosfwd>
#include <string>
#include <vector>

class CKorvalithDoc;
class CWnd;

// Whether another random insertion could still change the tree: FALSE once
// every key the command draws (0 to 999) is in it. Inserting more then only
// draws numbers, so the insertions stop there with the same result.
bool TreeCanStillChange(CKorvalithDoc* pDoc);

// Runs the insert commands on the document, up to the count or until the
// tree can no longer change.
void RunDrawInserts(CKorvalithDoc* pDoc, long long nInsert);

// The edits of the command line for a window's start (its main window
// shown): --insert as the menu command, --keys into the document, in their
// order. A --keys file that cannot be read is told in a message box, and
// the edits stop there.
void RunStartEdits(const CKorvalithCommandLineInfo& info, CWnd* pMainWnd, CKorvalithDoc* pDoc);

// "[251 411] [721 773 897]": one line per level from the root.
std::string DumpTree(CKorvalithDoc* pDoc);

// Builds the document and view as a start does, inserts, then dumps and
// renders as asked. Returns the exit status, or kDrawStartWindow when neither
// --render nor --dump was given. Messages go to err, the dump to out.
// --dump needs no toolkit at all; --render starts only the drawing one.
int RunDrawCommandLine(const CKorvalithCommandLineInfo& info, std::ostream& out, std::ostream& err);
// The same from the arguments: a fault of the command line is one line on
// err and kDrawBadArguments.
int RunDrawCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
