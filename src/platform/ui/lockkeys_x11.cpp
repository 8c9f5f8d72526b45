// Xlib defines Bool, Status, KeyPress and more as macros, so it is included
// here only, after every Qt header, and nowhere else.
#include "lockkeys_p.h"

#include <QGuiApplication>

#ifdef KORVALITH_HAVE_X11
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#endif

bool AfxIsLockKeyOn(AfxLockKey key)
{
#ifdef KORVALITH_HAVE_X11
    auto* pApp = qGuiApp;
    if (!pApp)
        return false;
    auto* pX11 = pApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!pX11 || !pX11->display())
        return false;
    Display* pDisplay = pX11->display();
    const char* pszName = key == AfxLockKey::Caps ? "Caps Lock" : key == AfxLockKey::Num ? "Num Lock" : "Scroll Lock";
    const Atom atom = XInternAtom(pDisplay, pszName, True);
    if (atom == None)
        return false;
    int nState = 0;
    if (!XkbGetNamedIndicator(pDisplay, atom, nullptr, &nState, nullptr, nullptr))
        return false;
    return nState != 0;
#else
    (void)key;
    return false;
#endif
}
