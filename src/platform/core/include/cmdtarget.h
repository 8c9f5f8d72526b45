// CCmdTarget: objects that receive commands through static command maps.
//
// A class's map is a static table of AFX_MSGMAP_ENTRY records built by
// BEGIN_MESSAGE_MAP ... END_MESSAGE_MAP and chained to its base class's
// map. An entry names a message (WM_COMMAND for commands), a notification
// code, a range of ids, a signature kind and a thunk: a plain function,
// instantiated per handler from a template, that calls the member function
// with the right arguments. Other layers add entry kinds (window messages,
// for instance) by writing their own entry macros and thunks; nothing here
// needs to change for that.
#pragma once

#include "object.h"

class CCmdTarget;
class CCmdUI;
struct AFX_MSGMAP_ENTRY;

#define afx_msg

constexpr UINT WM_COMMAND = 0x0111;

// Notification codes handled by OnCmdMsg.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;

// Signature kinds of entries. Values from AfxSig_user on are free for other layers.
enum AfxSig : UINT {
    AfxSig_end = 0,
    AfxSig_vv,      // void Handler()                  ON_COMMAND
    AfxSig_vw,      // void Handler(UINT nID)          ON_COMMAND_RANGE
    AfxSig_cmdui,   // void Handler(CCmdUI*)           ON_UPDATE_COMMAND_UI
    AfxSig_cmduiw,  // void Handler(CCmdUI*, UINT nID) (not used yet)
    AfxSig_bw,      // BOOL Handler(UINT nID)          ON_COMMAND_EX
    AfxSig_user = 0x100,
};

// What a thunk is called with. Window-message thunks use wParam and lParam
// and leave their result in lResult.
struct AFX_MSGCALL {
    UINT nID = 0;
    int nCode = 0;
    void* pExtra = nullptr;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT lResult = 0;
};

// Calls the entry's handler on pTarget; returns TRUE when it was handled.
using AFX_PMSGTHUNK = BOOL (*)(CCmdTarget* pTarget, const AFX_MSGMAP_ENTRY& entry, AFX_MSGCALL& call);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // WM_COMMAND, or a window message; 0 ends the table
    UINT nCode;     // notification code (as unsigned: CN_UPDATE_COMMAND_UI is ~0u)
    UINT nID;       // first command id
    UINT nLastID;   // last command id (the same for a single id)
    UINT nSig;      // signature kind (AfxSig)
    AFX_PMSGTHUNK pfnThunk;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)(); // null for the root of the chain
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Filled by OnCmdMsg instead of calling the handler: who would handle the command.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget = nullptr;
    const AFX_MSGMAP_ENTRY* pEntry = nullptr;
};

// Thunks for the command entries; the class is the map's own class.
template <class T, auto pmf>
BOOL AfxThunk_vv(CCmdTarget* pTarget, const AFX_MSGMAP_ENTRY&, AFX_MSGCALL&)
{
    (static_cast<T*>(pTarget)->*pmf)();
    return TRUE;
}
template <class T, auto pmf>
BOOL AfxThunk_vw(CCmdTarget* pTarget, const AFX_MSGMAP_ENTRY&, AFX_MSGCALL& call)
{
    (static_cast<T*>(pTarget)->*pmf)(call.nID);
    return TRUE;
}
template <class T, auto pmf>
BOOL AfxThunk_bw(CCmdTarget* pTarget, const AFX_MSGMAP_ENTRY&, AFX_MSGCALL& call)
{
    return (static_cast<T*>(pTarget)->*pmf)(call.nID) ? TRUE : FALSE;
}
template <class T, auto pmf>
BOOL AfxThunk_cmdui(CCmdTarget* pTarget, const AFX_MSGMAP_ENTRY&, AFX_MSGCALL& call)
{
    (static_cast<T*>(pTarget)->*pmf)(static_cast<CCmdUI*>(call.pExtra));
    return TRUE;
}

#define DECLARE_MESSAGE_MAP()                                                                                          \
protected:                                                                                                             \
    static const AFX_MSGMAP* GetThisMessageMap();                                                                      \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                         \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }                                  \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                                    \
    {                                                                                                                  \
        using ThisClass [[maybe_unused]] = theClass;                                                                   \
        using TheBaseClass = baseClass;                                                                                \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                                              \
    {0, 0, 0, 0, AfxSig_end, nullptr}                                                                                  \
    }                                                                                                                  \
    ;                                                                                                                  \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]};                      \
    return &messageMap;                                                                                                \
    }

// Handlers are named as member pointers: ON_COMMAND(ID_X, &CMyDoc::OnX).
#define ON_COMMAND(id, memberFxn)                                                                                      \
    {WM_COMMAND, static_cast<UINT>(CN_COMMAND), static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_vv,              \
     &AfxThunk_vv<ThisClass, memberFxn>},
#define ON_COMMAND_EX(id, memberFxn)                                                                                   \
    {WM_COMMAND, static_cast<UINT>(CN_COMMAND), static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_bw,              \
     &AfxThunk_bw<ThisClass, memberFxn>},
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                                        \
    {WM_COMMAND, static_cast<UINT>(CN_COMMAND), static_cast<UINT>(id), static_cast<UINT>(idLast), AfxSig_vw,          \
     &AfxThunk_vw<ThisClass, memberFxn>},
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                                            \
    {WM_COMMAND, static_cast<UINT>(CN_UPDATE_COMMAND_UI), static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_cmdui, \
     &AfxThunk_cmdui<ThisClass, memberFxn>},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                                              \
    {WM_COMMAND, static_cast<UINT>(CN_UPDATE_COMMAND_UI), static_cast<UINT>(id), static_cast<UINT>(idLast),           \
     AfxSig_cmdui, &AfxThunk_cmdui<ThisClass, memberFxn>},

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    ~CCmdTarget() override = default;

    // Routes a command (CN_COMMAND) or a command-state update
    // (CN_UPDATE_COMMAND_UI, pExtra the CCmdUI) through this object's map
    // chain. With pHandlerInfo, only says whether a handler exists and
    // fills pHandlerInfo, calling nothing. Returns TRUE if handled.
    // Windows override it to route on to other targets.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    // Whether a command handler for nID exists along the routing.
    BOOL HasCommandHandler(UINT nID);

    // The first entry for the message, code and id along the map chain, or null.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const;
    static const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP* pMap, UINT nMessage, UINT nCode, UINT nID);

    // Runs one entry's thunk on this object.
    BOOL DispatchEntry(const AFX_MSGMAP_ENTRY& entry, AFX_MSGCALL& call) { return entry.pfnThunk(this, entry, call); }

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

// The id of the command whose handler is running (0 outside one), for
// handlers that serve several ids.
UINT AfxGetCurrentCommandId();

// The state of one user-interface item (menu item, toolbar button) that
// update handlers set. The window layer derives from it to apply the state
// to its widgets; this base only records it.
class CCmdUI {
public:
    CCmdUI() = default;
    explicit CCmdUI(UINT nID) : m_nID(nID) {}
    virtual ~CCmdUI() = default;

    UINT m_nID = 0;
    UINT m_nIndex = 0;

    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1); // 0 off, 1 on, 2 indeterminate
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCWSTR lpszText);

    // Asks pTarget's routing for an update handler. Without one, and when
    // bDisableIfNoHndler is set, enables the item exactly when some
    // command handler exists. Returns whether an update handler ran.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

    BOOL m_bEnableChanged = FALSE;
    BOOL m_bEnabled = TRUE;
    int m_nCheck = 0;
    bool m_bTextSet = false;
    const WCHAR* m_pszText = nullptr; // valid only during the update call
};
