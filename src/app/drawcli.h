// The program's own options of the command line, on top of the platform's:
//
//   --seed N       seed the document with N instead of the tick count
//   --insert N     run the random-insert command N times after start-up
//   --render FILE  draw the whole tree into FILE (.png, .svg or .pdf) and exit
//   --dump         print the tree, one line per level from the root, and exit
//
// "--x N" and "--x=N" are the same. --seed and --insert also apply when the
// program goes on to its window; --render and --dump draw in the terminal
// and take no file to open.
#pragma once

#include "cmdline.h"
#include "wintypes.h"

#include <iosfwd>
#include <string>
#include <vector>

class CKorvalithDoc;

class CKorvalithCommandLineInfo : public CCommandLineInfo {
public:
    BOOL m_bSeed = FALSE;
    DWORD m_dwSeed = 0;
    BOOL m_bInsert = FALSE;
    long long m_nInsert = 0;
    BOOL m_bRender = FALSE;
    CString m_strRenderPath;
    BOOL m_bDump = FALSE;

    // Whether the program ends after drawing in the terminal, without a window.
    BOOL DrawsWithoutWindow() const { return m_bRender || m_bDump; }

    OptionKind FindOption(const CString& strName) const override;
    void OnOption(const CString& strOption, const CString& strValue) override;
    // --render and --dump leave the platform nothing to do (FileNothing);
    // a file to open or print beside them is refused by name.
    void CheckComplete() override;
    CString GetOptionsUsage() const override;
};

// Exit status for bad arguments.
constexpr int kDrawBadArguments = 2;
// RunDrawCommandLine's result when the program is to go on to its window.
constexpr int kDrawStartWindow = -1;

// The options of args (without the program's name), read as the program reads them.
CKorvalithCommandLineInfo ParseKorvalithCommandLine(const std::vector<std::string>& args);

// Whether another random insertion could still change the tree: FALSE once
// every key the command draws (0 to 999) is in it. Inserting more then only
// draws numbers, so the insertions stop there with the same result.
bool TreeCanStillChange(CKorvalithDoc* pDoc);

// Runs the insert commands on the document, up to the count or until the
// tree can no longer change.
void RunDrawInserts(CKorvalithDoc* pDoc, long long nInsert);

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
