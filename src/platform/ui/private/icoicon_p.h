// Private to the platform: icons from the bytes of an .ico file and from the
// icon resources, and the pictures of .bmp files: the one place where they
// become Qt images. The platform's own decoder (dib.h) reads them; only what
// it does not read goes to Qt's image readers, which load every image-format
// plugin before they read anything.
#pragma once

#include "wintypes.h"

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <cstddef>
#include <functional>
#include <vector>

// The picture of a .bmp file; null when it is not one.
QImage AfxImageOfBitmapFile(const BYTE* pData, std::size_t nSize);

// One image of an icon file, with the bits per pixel it was stored with.
struct AfxIconFileImage {
    QImage image;
    int nBitCount = 0;
};
// The images of an .ico file in the file's order; none when it is not one.
std::vector<AfxIconFileImage> AfxImagesOfIconFile(const QByteArray& data);

// An icon that make() makes on the first request to it (or to a copy), not
// before: for icons that are seldom drawn.
QIcon AfxDeferredIcon(std::function<QIcon()> make);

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
