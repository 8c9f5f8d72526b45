// The signals that ask a program to end (SIGTERM, SIGINT, SIGHUP) end it as
// File > Exit does: the handler only writes to a pipe, and the event loop
// then closes an open modal dialog and sends ID_APP_EXIT to the main window,
// so that the recent-file list is written and no temporary file is left.
// Before the event loop runs (or in a program without one), a signal
// removes the temporary files of the writes in progress and ends the
// program as the signal would. A crash (SIGSEGV, SIGBUS, SIGABRT) removes
// them too before it ends the program.
#pragma once

// Installs the handlers (the first time) and, once a QApplication exists,
// the event loop's side; called again when the toolkit starts. FALSE while
// there is no event loop's side (no application yet, or no pipe): a signal
// then removes the temporary files and ends the program as it would.
bool AfxInstallTerminationSignals();

// The signal that asked the running program to end through its event loop,
// 0 when none did.
int AfxEndingSignal();
