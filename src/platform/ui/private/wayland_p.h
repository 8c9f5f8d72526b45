// What differs when the program is a Wayland client. Private to the
// platform: the bars ask it.
#pragma once

#include <QGuiApplication>
#include <QString>

// Whether Qt runs on a Wayland platform plugin ("wayland", "wayland-egl" ...).
// There the compositor places every window: a program can neither move a
// top-level window of its own nor learn where it is, so a bar floated off the
// frame can be neither dropped where the pointer is nor dragged back. And the
// keyboard's lock state is read from an X server only.
inline bool AfxIsWaylandClient()
{
    return QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}
