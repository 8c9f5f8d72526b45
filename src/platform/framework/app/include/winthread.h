// CWinThread: the user-interface thread: its main window, its start-up and
// clean-up callbacks, its message loop and idle processing.
#pragma once

#include "cmdtarget.h"

class CWnd;

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread() = default;
    ~CWinThread() override = default;

    // Start-up; FALSE ends the program without a message loop.
    virtual BOOL InitInstance();
    // Clean-up after the loop; its result is the exit code.
    virtual int ExitInstance();
    // Runs the message loop until the main window is gone, then ExitInstance.
    virtual int Run();
    // Called when the loop is idle (lCount counts the calls since the last
    // message); the base updates the main window's bars. TRUE asks for more.
    virtual BOOL OnIdle(LONG lCount);

    virtual CWnd* GetMainWnd() { return m_pMainWnd; }

    CWnd* m_pMainWnd = nullptr;
};
