// Helpers of the reliability tests: the program's resident memory and the
// program started as the platform starts it. Heap allocations are counted
// (and made to fail) by alloc_counter.h.
#pragma once

#include "alloc_counter.h"
#include "frame.h"
#include "korvalith.h"
#include "korvalithdoc.h"

#include <cstddef>

class QAction;

namespace reliability {

// Resident set size of this process in KiB, from /proc.
long ResidentKiB();

using Tree = CBPTree<int, CString, 4>;

// The program started with a chosen first key, without the message loop;
// ended again at the end of the test.
class CStartedProgram {
public:
    explicit CStartedProgram(int nFirstKey);
    ~CStartedProgram();
    CStartedProgram(const CStartedProgram&) = delete;
    CStartedProgram& operator=(const CStartedProgram&) = delete;

    bool Started() const { return m_bStarted; }
    // Ends the program as its message loop's end does (ExitInstance, once):
    // the process's status.
    int Exit();
    CFrameWnd* Frame() const;
    CKorvalithDoc* Doc() const;
    Tree& TheTree() const { return Doc()->m_tree; }
    // The frame's action for Ctrl+I, as the accelerator table made it.
    QAction* InsertRandomKey() const;

private:
    bool m_bStarted = false;
    bool m_bEnded = false;
};

// Number of entries along the leaf chain.
int CountEntries(const Tree& tree);

// The share of the view's pixels on screen (scrolled to the top left) that
// differ from the same tree drawn into a picture file of the view's size:
// 0 when the window shows exactly what the drawing draws. Negative when the
// picture could not be made.
double ScreenDiffersFromDrawing(const CStartedProgram& program, const char* pszPictureName);

}  // namespace reliability
