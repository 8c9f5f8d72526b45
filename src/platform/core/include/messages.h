// Window messages and the message-map entries of windows.
#pragma once

#include "cmdtarget.h"

constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_ERASEBKGND = 0x0014;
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

enum AfxSigWnd : UINT {
    AfxSig_is = AfxSig_user, // int OnCreate(LPCREATESTRUCT)
    AfxSig_msg_vv,           // void OnX()
    AfxSig_vwii,             // void OnSize(UINT, int, int)
    AfxSig_lwl,              // LRESULT OnMessage(WPARAM, LPARAM)
};

#define ON_WM_CREATE() {WM_CREATE, 0, 0, 0, AfxSig_is, &AfxThunk_create<ThisClass, &ThisClass::OnCreate>},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, AfxSig_msg_vv, &AfxThunk_msg_vv<ThisClass, &ThisClass::OnDestroy>},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, AfxSig_msg_vv, &AfxThunk_msg_vv<ThisClass, &ThisClass::OnClose>},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, AfxSig_msg_vv, &AfxThunk_msg_vv<ThisClass, &ThisClass::OnPaint>},
#define ON_WM_SIZE() {WM_SIZE, 0, 0, 0, AfxSig_vwii, &AfxThunk_size<ThisClass, &ThisClass::OnSize>},
#define ON_MESSAGE(message, memberFxn) {message, 0, 0, 0, AfxSig_lwl, &AfxThunk_lwl<ThisClass, memberFxn>},
