/*
 * Routes commands through chained message maps, from a class's own map up to its bases. OnCmdMsg
 * either runs the entry it finds or, when given an info structure, only reports it.
 * HasCommandHandler and CCmdUI::DoUpdate use the reporting form to learn whether a command has a
 * handler without running it.
 */
#include "cmdtarget.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
    // The null base function ends the walk in FindMessageEntry.
    static const AFX_MSGMAP messageMap = {nullptr, &_messageEntries[0]};
    return &messageMap;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(const AFX_MSGMAP* pMap, UINT nMessage, UINT nCode, UINT nID)
{
    // Derived maps are searched first, so their entries hide matching ones in a base; within a map
    // the first match wins.
    for (; pMap; pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* p = pMap->lpEntries; p->nSig != AfxSig_end; ++p) {
            // The ID range is inclusive: for 100 to 109, ID 109 matches and 110 does not.
            if (p->nMessage == nMessage && p->nCode == nCode && nID >= p->nID && nID <= p->nLastID)
                return p;
        }
    }
    return nullptr;
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const
{
    return FindMessageEntry(GetMessageMap(), nMessage, nCode, nID);
}

namespace {
UINT g_nCurrentCommandId = 0;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    const AFX_MSGMAP_ENTRY* pEntry = FindMessageEntry(WM_COMMAND, static_cast<UINT>(nCode), nID);
    if (!pEntry)
        return FALSE;
    if (pHandlerInfo) {
        pHandlerInfo->pTarget = this;
        pHandlerInfo->pEntry = pEntry;
        return TRUE;
    }
    AFX_MSGCALL call;
    call.nID = nID;
    call.nCode = nCode;
    call.pExtra = pExtra;
    if (nCode != CN_COMMAND)
        return DispatchEntry(*pEntry, call);
    // A handler may dispatch another command: if 5 runs 7, the current ID must read 5 again once 7
    // returns.
    const UINT nOuter = g_nCurrentCommandId;
    g_nCurrentCommandId = nID;
    const BOOL bHandled = DispatchEntry(*pEntry, call);
    g_nCurrentCommandId = nOuter;
    return bHandled;
}

UINT AfxGetCurrentCommandId()
{
    return g_nCurrentCommandId;
}

BOOL CCmdTarget::HasCommandHandler(UINT nID)
{
    AFX_CMDHANDLERINFO info;
    return OnCmdMsg(nID, CN_COMMAND, nullptr, &info);
}

void CCmdUI::Enable(BOOL bOn)
{
    m_bEnabled = bOn ? TRUE : FALSE;
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck)
{
    m_nCheck = nCheck;
}

void CCmdUI::SetRadio(BOOL bOn)
{
    SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(LPCWSTR lpszText)
{
    // Marks the text as set even when it is null. Only the pointer is stored, so the string must
    // stay alive until it is read.
    m_bTextSet = true;
    m_pszText = lpszText;
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    // Cleared on each pass to show whether this update handler called Enable; if it did, its
    // choice stands over the check below.
    m_bEnableChanged = FALSE;
    const BOOL bHandled = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    if (bDisableIfNoHndler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info;
        // Passing info keeps the command from running. The item is enabled if a handler exists,
        // while the return value still speaks of the update handler alone.
        Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return bHandled;
}
