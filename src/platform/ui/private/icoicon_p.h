// Private to the platform: icons from the bytes of an .ico file and from the
// icon resources, the one place where they become Qt images.
#pragma once

#include "wintypes.h"

#include <QByteArray>
#include <QIcon>
#include <QPixmap>

// An icon of every image in the file, decoded only when an image is first
// asked for. A window's icon is often never drawn (offscreen, or a window
// manager that wants one size), and decoding all the images with their masks
// is a noticeable part of a window's start-up. Null when the bytes do not
// start as an icon file does.
QIcon AfxIconOfIcoData(const QByteArray& data);

// The icon resource nID as such an icon; null when there is none.
QIcon AfxIconOfResource(UINT nID);

// The image of icon resource nID that best fits nSize x nSize (that size,
// the deepest colours), scaled to it when no image has it; null when there is
// no such resource.
QPixmap AfxIconPixmapOfResource(UINT nID, int nSize);
