// Private to the platform: window icons from the bytes of an .ico file.
#pragma once

#include <QByteArray>
#include <QIcon>

// An icon of every image in the file, decoded only when an image is first
// asked for. A window's icon is often never drawn (offscreen, or a window
// manager that wants one size), and decoding all the images with their masks
// is a noticeable part of a window's start-up. Null when the bytes do not
// start as an icon file does.
QIcon AfxIconOfIcoData(const QByteArray& data);
