// The toolkit's own messages. A normal run keeps them off the user's terminal
// (Qt's warnings about the session, fonts or the runtime folder are no concern
// of the user); when the toolkit cannot start at all, the one message the user
// sees is ours, in Korean, and the process ends with status 1 instead of
// aborting.
//
// AFX_TOOLKIT_MESSAGES=1 in the environment lets the toolkit's messages
// through to stderr, for whoever debugs the platform.
#pragma once

#include "cstring.h"

// Installs the handler (once; later calls only change the name). strProgram
// begins the fatal message ("name: ...").
void AfxInstallToolkitMessageHandler(const CString& strProgram);

// The name given to AfxInstallToolkitMessageHandler, empty before.
CString AfxGetToolkitProgramName();

// Around the making of the toolkit's application: what it says meanwhile is
// kept for the fatal message (the platform it could not find, the display
// it could not reach), and what the libraries under it write to stderr
// goes nowhere. The start makes fontconfig's configuration first, one that
// writes no font cache (AfxPrepareFonts, fontmap.h), and ends the process
// with one message when it cannot.
void AfxBeginToolkitStart();
void AfxEndToolkitStart();

// A toolkit for drawing only (pictures, fonts), with no window system: a
// Qt Gui application on the offscreen platform, made once unless one exists.
// FALSE when none could be made.
BOOL AfxInitDrawingToolkit();

// Ends the drawing toolkit's application made by AfxInitDrawingToolkit,
// while everything that used it still exists (the main routine's end).
void AfxEndDrawingToolkit();
