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
// a signal ends the program directly.
void AfxSetEndSignalLoopRunning(bool bRunning);
