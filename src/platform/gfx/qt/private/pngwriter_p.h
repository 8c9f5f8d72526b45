// PNG files of drawn images. A drawing has few colours (the pens, the text
// and its smoothing over white), so an image whose colours fit in 256 is
// written as an exact 8-bit palette image: the same pixels in a quarter of
// the bytes to compress. Otherwise it is written in full colour. Both are
// written row by row, compressed as they come (zlib at its strongest, in
// segments of a megabyte compressed side by side on the machine's cores and
// joined into one stream).
#pragma once

#include "geometry.h"

#include <QImage>

#include <functional>

class CDC;

class QIODevice;

// The image with the same pixels as an 8-bit palette image, the colours in
// the order they first occur; a null image when it has more than 256
// colours or is not a 32-bit image.
QImage AfxPaletteImage(const QImage& image);

// Writes image to pDevice as PNG, a palette image when its colours fit.
// False when the image could not be encoded or written.
bool AfxWritePng(const QImage& image, QIODevice* pDevice);

// Draws a picture of the given size (device units, nDpi dots per inch) on a
// white page and writes it to pDevice as PNG, band by band. The rows are
// compressed as each band is drawn and held until the colours, which come
// before them in the file, are known; a picture whose compressed rows
// outgrow 32 MB is drawn a second time for its rows, written as each band
// is drawn, so that the memory it takes is a band's and a few segments',
// however tall the picture (PNG allows 2^31 - 1 rows, as many as a drawing
// can have). An exact palette image when its colours fit, else full colour.
// False when memory ran out, the drawing could not be painted or the device
// refused.
bool AfxDrawPng(CSize size, int nDpi, const std::function<void(CDC&)>& draw, QIODevice* pDevice);
