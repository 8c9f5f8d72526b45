// PNG files of drawn images. A drawing has few colours (the pens, the text
// and its smoothing over white), so an image whose colours fit in 256 is
// written as an exact 8-bit palette image: the same pixels in a quarter of
// the bytes to compress. Otherwise it is written in full colour. Both are
// written row by row, compressed as they come (zlib at its strongest, in
// segments compressed side by side on the machine's cores and joined into
// one stream).
#pragma once

#include "geometry.h"

#include <QImage>

#include <cstddef>
#include <functional>
#include <string>

class CDC;

class QIODevice;

// The image with the same pixels as an 8-bit palette image, the colours in
// the order they first occur; a null image when it has more than 256
// colours or is not a 32-bit image.
QImage AfxPaletteImage(const QImage& image);

// Writes image to pDevice as PNG, a palette image when its colours fit.
// False when the image could not be encoded or written.
bool AfxWritePng(const QImage& image, QIODevice* pDevice);

// Opens the file the compressed rows of a tall picture go to while its
// colours are being found: a descriptor open for reading and writing, or -1
// with errno set.
using AfxPngSpillOpener = std::function<int()>;

// An unnamed temporary file in strFolder (O_TMPFILE, or a named one removed
// at once where the file system has none): gone when closed. -1 and errno
// when it cannot be made.
int AfxOpenUnnamedFile(const std::string& strFolder) noexcept;

// Draws a picture of the given size (device units, nDpi dots per inch) on a
// white page and writes it to pDevice as PNG, band by band, each band drawn
// once. The rows are compressed as each band is drawn and held until the
// colours, which come before them in the file, are known: in memory up to
// 32 MB, past that in an unnamed temporary file in strSpillFolder, so that
// the memory it takes is a band's and a few segments', however tall the
// picture (PNG allows 2^31 - 1 rows, as many as a drawing can have). An
// exact palette image when its colours fit, else full colour (drawn a
// second time for that). 0 when written; else ENOMEM when memory ran out or
// the drawing could not be painted, the errno of the temporary file when it
// could not be made, written or read back (ENOSPC for a full disk), EIO
// when the device refused.
int AfxDrawPng(CSize size, int nDpi, const std::function<void(CDC&)>& draw, QIODevice* pDevice,
               const std::string& strSpillFolder);

// AfxDrawPng with the bound of the rows held in memory and the temporary
// file's opener of the caller's.
int AfxDrawPngWith(CSize size, int nDpi, const std::function<void(CDC&)>& draw, QIODevice* pDevice,
                   std::size_t nHeldBytes, const AfxPngSpillOpener& openSpill);
