// Window messages and the message-map entries of windows.
#pragma once

#include "cmdtarget.h"
#include "geometry.h"

class CMenu;
class CWnd;

constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_USER = 0x0400;
// The frame's own messages: a status-bar text (wParam a string id, or
// lParam an LPCWSTR when wParam is 0) and the idle update of the bars.
constexpr UINT WM_SETMESSAGESTRING = 0x0362;
constexpr UINT WM_IDLEUPDATECMDUI = 0x0363;

// Frame styles (window styles are in stdids.h).
// The overlapped window with caption, system menu, sizing border and boxes.
constexpr DWORD AFX_WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr DWORD FWS_ADDTOTITLE = 0x00008000;

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

constexpr WORD LOWORD(UINT_PTR v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(UINT_PTR v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }

// Thunks for window-message entries.
template <class T, auto pmf>
BOOL AfxThunk_create(CCmdTarget* pTarget, const AFX_MSGMAP_ENTRY&, AFX_MSGCALL& call)
{
    call.lResult = (static_cast<T*>(pTarget)->*pmf)(reinterpret_cast<CREATESTRUCT*>(call.lParam));
    return TRUE;
}
template <class T, auto pmf>
BOOL AfxThunk_msg_vv(CCmdTarget* pTarget, const AFX_MSGMAP_ENTRY&, AFX_MSGCALL& call)
{
    (static_cast<T*>(pTarget)->*pmf)();
    call.lResult = 0;
    return TRUE;
}
template <class T, auto pmf>
BOOL AfxThunk_size(CCmdTarget* pTarget, const AFX_MSGMAP_ENTRY&, AFX_MSGCALL& call)
{
    (static_cast<T*>(pTarget)->*pmf)(static_cast<UINT>(call.wParam), LOWORD(static_cast<UINT_PTR>(call.lParam)),
                                     HIWORD(static_cast<UINT_PTR>(call.lParam)));
    call.lResult = 0;
    return TRUE;
}
template <class T, auto pmf>
BOOL AfxThunk_lwl(CCmdTarget* pTarget, const AFX_MSGMAP_ENTRY&, AFX_MSGCALL& call)
{
    call.lResult = (static_cast<T*>(pTarget)->*pmf)(call.wParam, call.lParam);
    return TRUE;
}

// WM_CONTEXTMENU: wParam the window clicked, lParam the screen point (x in
// the low word, y in the high one, signed); (-1, -1) when a key asked.
template <class T, auto pmf>
BOOL AfxThunk_contextmenu(CCmdTarget* pTarget, const AFX_MSGMAP_ENTRY&, AFX_MSGCALL& call)
{
    const auto lParam = static_cast<UINT_PTR>(call.lParam);
    (static_cast<T*>(pTarget)->*pmf)(reinterpret_cast<CWnd*>(call.wParam),
                                     CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))));
    call.lResult = 0;
    return TRUE;
}
// WM_INITMENUPOPUP: wParam the CMenu about to show, lParam its index in the
// low word and whether it is a system menu in the high one.
template <class T, auto pmf>
BOOL AfxThunk_initmenupopup(CCmdTarget* pTarget, const AFX_MSGMAP_ENTRY&, AFX_MSGCALL& call)
{
    const auto lParam = static_cast<UINT_PTR>(call.lParam);
    (static_cast<T*>(pTarget)->*pmf)(reinterpret_cast<CMenu*>(call.wParam), LOWORD(lParam), HIWORD(lParam));
    call.lResult = 0;
    return TRUE;
}
// WM_MENUSELECT: wParam the item's id (low word) and flags (high word; 0xFFFF
// with a null lParam when the menu closed), lParam the menu.
template <class T, auto pmf>
BOOL AfxThunk_menuselect(CCmdTarget* pTarget, const AFX_MSGMAP_ENTRY&, AFX_MSGCALL& call)
{
    const auto wParam = static_cast<UINT_PTR>(call.wParam);
    (static_cast<T*>(pTarget)->*pmf)(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(call.lParam));
    call.lResult = 0;
    return TRUE;
}
// WM_KEYDOWN: wParam the virtual key, lParam the repeat count (low word).
template <class T, auto pmf>
BOOL AfxThunk_keydown(CCmdTarget* pTarget, const AFX_MSGMAP_ENTRY&, AFX_MSGCALL& call)
{
    const auto lParam = static_cast<UINT_PTR>(call.lParam);
    (static_cast<T*>(pTarget)->*pmf)(static_cast<UINT>(call.wParam), LOWORD(lParam), HIWORD(lParam));
    call.lResult = 0;
    return TRUE;
}

enum AfxSigWnd : UINT {
    AfxSig_is = AfxSig_user, // int OnCreate(LPCREATESTRUCT)
    AfxSig_msg_vv,           // void OnX()
    AfxSig_vwii,             // void OnSize(UINT, int, int)
    AfxSig_lwl,              // LRESULT OnMessage(WPARAM, LPARAM)
    AfxSig_vWp,              // void OnContextMenu(CWnd*, CPoint)
    AfxSig_vMwb,             // void OnInitMenuPopup(CMenu*, UINT, BOOL)
    AfxSig_vwwh,             // void OnMenuSelect(UINT, UINT, HMENU)
    AfxSig_vwww,             // void OnKeyDown(UINT, UINT, UINT)
};

#define ON_WM_CREATE() {WM_CREATE, 0, 0, 0, AfxSig_is, &AfxThunk_create<ThisClass, &ThisClass::OnCreate>},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, AfxSig_msg_vv, &AfxThunk_msg_vv<ThisClass, &ThisClass::OnDestroy>},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, AfxSig_msg_vv, &AfxThunk_msg_vv<ThisClass, &ThisClass::OnClose>},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, AfxSig_msg_vv, &AfxThunk_msg_vv<ThisClass, &ThisClass::OnPaint>},
#define ON_WM_SIZE() {WM_SIZE, 0, 0, 0, AfxSig_vwii, &AfxThunk_size<ThisClass, &ThisClass::OnSize>},
#define ON_WM_CONTEXTMENU()                                                                                            \
    {WM_CONTEXTMENU, 0, 0, 0, AfxSig_vWp, &AfxThunk_contextmenu<ThisClass, &ThisClass::OnContextMenu>},
#define ON_WM_INITMENUPOPUP()                                                                                          \
    {WM_INITMENUPOPUP, 0, 0, 0, AfxSig_vMwb, &AfxThunk_initmenupopup<ThisClass, &ThisClass::OnInitMenuPopup>},
#define ON_WM_MENUSELECT()                                                                                             \
    {WM_MENUSELECT, 0, 0, 0, AfxSig_vwwh, &AfxThunk_menuselect<ThisClass, &ThisClass::OnMenuSelect>},
#define ON_WM_KEYDOWN() {WM_KEYDOWN, 0, 0, 0, AfxSig_vwww, &AfxThunk_keydown<ThisClass, &ThisClass::OnKeyDown>},
#define ON_MESSAGE(message, memberFxn) {message, 0, 0, 0, AfxSig_lwl, &AfxThunk_lwl<ThisClass, memberFxn>},
