// The program's own options of the command line, on top of the platform's:
//
//   --seed N        seed the document with N instead of the tick count
//   --insert N      run the random-insert command N times after start-up
//   --keys LIST     insert chosen keys (treeedit.h's syntax, KEY=VALUE too;
//                   "@FILE" reads the list from a file, "-" from standard input)
//   --delete LIST   delete keys (the same syntax, without values)
//   --find K        search for K (--dump prints the path, --render draws it)
//   --steps         every insertion since start-up: --dump prints the tree
//                   after each, --render PATTERN writes one picture each
//   --order N       the tree's order, 3 to 16 (4 without it), for --dump and --render
//   --render FILE   draw the whole tree into FILE (.png, .svg or .pdf) and exit
//   --layout tree   draw pictures in the tree's shape (treeshape.h); "columns", the default, as the view
//   --dump          print the tree, one line per level from the root, and exit
//
// "--x N" and "--x=N" are the same. --insert, --keys, --delete and --find
// apply in the order given, after the first key. --seed, --insert, --keys
// and --delete also apply when the program goes on to its window; the others draw in the terminal
// and take no file to open. No toolkit here: the program that loads none
// reads and carries them out with the same code as the window's.
#pragma once

#include "cmdline.h"
#include "geometry.h"
#include "korvalithtree.h"
#include "renderfile.h"
#include "treeedit.h"
#include "wintypes.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CKorvalithCommandLineInfo : public CCommandLineInfo {
public:
    BOOL m_bSeed = FALSE;
    DWORD m_dwSeed = 0;
    BOOL m_bInsert = FALSE;
    long long m_nInsert = 0;  // of every --insert together
    BOOL m_bRender = FALSE;
    CString m_strRenderPath;
    BOOL m_bDump = FALSE;
    BOOL m_bSteps = FALSE;
    BOOL m_bOrder = FALSE;
    int m_nOrder = 4;
    BOOL m_bLayout = FALSE;
    BOOL m_bShapeLayout = FALSE;  // --layout tree: pictures in the tree's shape

    // The edits of the tree, in the order given.
    struct CTreeAction {
        enum Kind { Insert, Keys, Delete, Find };
        Kind nKind = Insert;
        long long nCount = 0;  // Insert: random inserts
        CString strKeys;       // Keys, Delete: the list as given, or "@FILE", or "-"
        int nKey = 0;          // Find
    };
    std::vector<CTreeAction> m_actions;

    // Whether the program ends after drawing in the terminal, without a window.
    BOOL DrawsWithoutWindow() const { return m_bRender || m_bDump; }

    OptionKind FindOption(const CString& strName) const override;
    void OnOption(const CString& strOption, const CString& strValue) override;
    // --render and --dump leave the platform nothing to do (FileNothing);
    // a file to open or print beside them is refused by name.
    void CheckComplete() override;
    CString GetOptionsUsage() const override;
    CString GetUsageNotes() const override;
};

// Exit status for bad arguments.
constexpr int kDrawBadArguments = 2;
// RunDrawCommandLine's result when the program is to go on to its window.
constexpr int kDrawStartWindow = -1;
// Tells that memory ran out during a drawing run, as one line: the picture
// asked for (--render) could not be written, for that reason; the reason
// alone without one. For memory running out anywhere in the run (while the
// tree is grown, placed or drawn), after its memory has gone.
void TellDrawNoMemory(const CKorvalithCommandLineInfo& info, std::ostream& err);

// The application's name, as the window program's resources give it: the
// command, which has no application object, registers it while it draws (the
// file writer names its temporary files after it).
extern const char16_t kKorvalithAppName[];

// The options of args (without the program's name), read as the program reads them.
CKorvalithCommandLineInfo ParseKorvalithCommandLine(const std::vector<std::string>& args);

// The clock held at --seed while the first tree is made (its generator is
// seeded from the tick count), for as long as this lives or until Release.
// Both the window's start-up and the terminal's drawing make it so.
class CSeedClock {
public:
    explicit CSeedClock(const CKorvalithCommandLineInfo& info);
    ~CSeedClock();
    CSeedClock(const CSeedClock&) = delete;
    CSeedClock& operator=(const CSeedClock&) = delete;
    void Release();

private:
    bool m_bHeld;
};

// The tokens of a --keys value: the list itself, or read from the file
// after "@" or from standard input ("-"), whitespace or commas between
// tokens. False with one line in strError (naming the token or the file)
// when a token is at fault or the file cannot be read; a file is read only
// while it is text in UTF-8 (its first other byte is named), its tokens no
// longer than 1 MB, and its keys fit in memory (CheckBatchFits).
// --delete's (bDelete) take no KEY=VALUE.
bool ReadKeysOption(const CString& strKeys, std::vector<CKeyToken>& tokens, CString& strError, bool bDelete = false);
// What a message about a --keys (--delete) value begins with: the option,
// and the file or standard input it was read from ("--keys: \"a.txt\": ").
CString KeysOptionPrefix(const CString& strKeys, bool bDelete);

// What the drawing options grow and draw: the document and view of a
// window's start-up (drawcli.h), or the tree alone, at one order.
template <int Order>
class CTreeDrawingSourceT {
public:
    using Tree = CBPTree<int, CString, Order>;
    virtual ~CTreeDrawingSourceT() = default;
    // Makes the tree as a start does, the generator seeded by the tick count
    // and the first key recorded as the history's first step.
    virtual void CreateTree() = 0;
    // The random-insert command.
    virtual void InsertRandom() = 0;
    virtual Tree& GetTree() = 0;
    virtual CTreeHistoryT<Order>& GetHistory() = 0;
    // Before a picture: the size of the whole drawing of tree (GetTree() or
    // a step's), with a highlight or none. Its nodes are placed here, once
    // for all the bands or pages Draw then draws, until the next measure.
    virtual CSize MeasureDrawing(Tree& tree, const CTreeHighlight* pHighlight);
    // The part of the drawing in the context's clip box.
    virtual void Draw(CDC& dc, Tree& tree, const CTreeHighlight* pHighlight);

private:
    std::optional<CTreePlacementsT<Order>> m_placements;
    const Tree* m_pPlacedTree = nullptr;
};
using CTreeDrawingSource = CTreeDrawingSourceT<4>;

// The tree alone, drawn as the view draws it.
template <int Order>
class CTreeOnlyDrawingT : public CTreeDrawingSourceT<Order> {
public:
    using Tree = CBPTree<int, CString, Order>;
    void CreateTree() override;
    void InsertRandom() override;
    Tree& GetTree() override { return *m_pTree; }
    CTreeHistoryT<Order>& GetHistory() override { return m_history; }

private:
    CTreeHistoryT<Order> m_history;  // destroyed after the tree (its step tree is its own)
    std::unique_ptr<Tree> m_pTree;
};
using CTreeOnlyDrawing = CTreeOnlyDrawingT<4>;

// How a picture is written: AfxRenderPicture, or the same without the
// toolkit's formats (AfxRenderPictureWith without an encoder).
using AfxPictureRenderer = BOOL (*)(const CString& strPath, CSize size, const std::function<void(CDC&)>& draw,
                                    CString& strError);

// Whether a --render pattern of --steps holds one printf-style %d or %0Nd
// (and "%%" for a percent sign otherwise), and the file name of step n.
bool IsStepPattern(const CString& strPattern);
CString StepFileName(const CString& strPattern, long long nStep);

// Makes the tree (seeded by --seed), carries out the edits in their order
// (--insert until the tree can no longer change, --keys, --find), then dumps
// and renders as asked, each step with --steps. Every --keys list is read
// before anything else is done, so a fault there writes nothing. At an
// --order other than 4 the tree is made alone (CTreeOnlyDrawingT), whatever
// source was given. Returns the exit status, or kDrawStartWindow when
// neither --render nor --dump was given. Messages go to err, the dump to out.
int RunTreeDrawing(const CKorvalithCommandLineInfo& options, CTreeDrawingSource& source, AfxPictureRenderer render,
                   std::ostream& out, std::ostream& err);
