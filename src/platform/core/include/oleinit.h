// OLE start-up and the control container. Linux has no OLE: initialising it
// always succeeds and hosting ActiveX controls needs nothing. Tests can make
// the initialisation fail, to exercise the program's way out of start-up.
#pragma once

#include "wintypes.h"

class COccManager;

// TRUE unless a test asked for a failure.
BOOL AfxOleInit();
// Whether AfxOleInit has succeeded in this process.
BOOL AfxOleIsInitialized();
// Enables hosting of controls in windows and dialogs; a null manager means
// the default one. Nothing to do here.
void AfxEnableControlContainer(COccManager* pOccManager = nullptr);

// Test hook: while set, AfxOleInit fails. Returns the previous setting.
bool AfxSetOleInitFailsForTesting(bool bFail);
