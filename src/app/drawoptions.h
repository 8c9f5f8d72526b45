// The program's own options of the command line, on top of the platform's:
//
//   --seed N       seed the document with N instead of the tick count
//   --insert N     run the random-insert command N times after start-up
//   --render FILE  draw the whole tree into FILE (.png, .svg or .pdf) and exit
//   --dump         print the tree, one line per level from the root, and exit
//
// "--x N" and "--x=N" are the same. --seed and --insert also apply when the
// program goes on to its window; --render and --dump draw in the terminal
// and take no file to open. No toolkit here: the program that loads none
// reads and carries them out with the same code as the window's.
#pragma once

#include "cmdline.h"
#include "geometry.h"
#include "korvalithtree.h"
#include "renderfile.h"
#include "wintypes.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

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
// What the drawing options print when memory runs out, as one line.
extern const char kDrawNoMemory[];

// The application's name, as the window program's resources give it: the
// command, which loads no resources, registers it while it draws (the file
// writer names its temporary files after it).
extern const char16_t kKorvalithAppName[];

// The options of args (without the program's name), read as the program reads them.
CKorvalithCommandLineInfo ParseKorvalithCommandLine(const std::vector<std::string>& args);

// What the drawing options grow and draw: the document and view of a
// window's start-up (drawcli.h), or the tree alone.
class CTreeDrawingSource {
public:
    virtual ~CTreeDrawingSource() = default;
    // Makes the tree as a start does, the generator seeded by the tick count.
    virtual void CreateTree() = 0;
    // The random-insert command.
    virtual void InsertRandom() = 0;
    virtual CKorvalithTree& GetTree() = 0;
    // A first pass without output: the size of the whole drawing.
    virtual CSize MeasureDrawing() = 0;
    virtual void Draw(CDC& dc) = 0;
};

// The tree alone, drawn as the view draws it.
class CTreeOnlyDrawing : public CTreeDrawingSource {
public:
    void CreateTree() override;
    void InsertRandom() override;
    CKorvalithTree& GetTree() override;
    CSize MeasureDrawing() override;
    void Draw(CDC& dc) override;

private:
    std::unique_ptr<CKorvalithTree> m_pTree;
};

// How a picture is written: AfxRenderPicture, or the same without the
// toolkit's formats (AfxRenderPictureWith without an encoder).
using AfxPictureRenderer = BOOL (*)(const CString& strPath, CSize size, const std::function<void(CDC&)>& draw,
                                    CString& strError);

// Makes the tree (seeded by --seed), inserts (--insert, until the tree can
// no longer change), then dumps and renders as asked. Returns the exit
// status, or kDrawStartWindow when neither --render nor --dump was given.
// Messages go to err, the dump to out.
int RunTreeDrawing(const CKorvalithCommandLineInfo& options, CTreeDrawingSource& source, AfxPictureRenderer render,
                   std::ostream& out, std::ostream& err);
