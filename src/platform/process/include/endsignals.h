// The signals that ask a program to end (SIGTERM, SIGINT, SIGHUP), before
// any toolkit: the handlers only write the signal to a pipe while an event
// loop reads it (termsignals.h); otherwise a signal removes the temporary
// files of the writes in progress and ends the program as it would. A crash
// (SIGABRT, SIGSEGV, SIGBUS) removes them too before it ends the program.
#pragma once

// Installs the handlers, the first time only. A signal the program was
// started to ignore (nohup) stays ignored.
void AfxInstallEndSignalHandlers();

// The pipe's reading end, -1 when there is none.
int AfxGetEndSignalPipe();

// Whether an event loop reads the pipe: until it does, and after it ends,
// a signal ends the program directly, unless the loop has taken one
// already: the program is then ending the way that one asked, and later
// ones are let pass.
void AfxSetEndSignalLoopRunning(bool bRunning);

// While one lives, a signal that would end the program directly waits: the
// last one ends the program when the scope closes (a write that must not be
// cut in the middle, the settings at the end).
class CEndSignalsHeld {
public:
    CEndSignalsHeld() noexcept;
    ~CEndSignalsHeld();
    CEndSignalsHeld(const CEndSignalsHeld&) = delete;
    CEndSignalsHeld& operator=(const CEndSignalsHeld&) = delete;
};
