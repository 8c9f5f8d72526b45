/*
 * Start-up only sets a flag that can be queried later, unless a second flag forces it to fail.
 */
#include "oleinit.h"

namespace {
bool g_bOleInitFails = false;
bool g_bOleInitialized = false;
} // namespace

BOOL AfxOleInit()
{
    // A forced failure leaves an earlier success recorded.
    if (g_bOleInitFails)
        return FALSE;
    g_bOleInitialized = true;
    return TRUE;
}

BOOL AfxOleIsInitialized()
{
    return g_bOleInitialized ? TRUE : FALSE;
}

void AfxEnableControlContainer(COccManager* pOccManager)
{
    (void)pOccManager;
}

bool AfxSetOleInitFailsForTesting(bool bFail)
{
    const bool bOld = g_bOleInitFails;
    g_bOleInitFails = bFail;
    // The old value lets the caller restore it.
    return bOld;
}
