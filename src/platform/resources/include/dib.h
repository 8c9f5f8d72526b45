// Device-independent bitmaps as bitmap (.bmp) and icon (.ico) files hold
// them, decoded without the toolkit: the toolbar's strip and the program's
// icons. The toolkit's image readers would do it too, but before reading any
// format they load every image-format plugin installed and ask each one
// whether it reads it, which costs a window's start-up a few milliseconds.
//
// What is decoded here is the uncompressed kind that resource editors write:
// 1, 4 and 8 bits per pixel with a colour table, 24 and 32 bits of blue,
// green and red (BI_RGB), bottom-up or top-down rows. Anything else (RLE,
// bit fields, 16 bits, PNG inside) is refused with FALSE, for the caller to
// hand to a general reader. Nothing here throws: bad or short data, sizes
// that do not add up, a file whose pictures come to more than 16 M pixels
// (4096 x 4096) or with a side over 16384, and a failed allocation all give
// FALSE and an empty result.
#pragma once

#include "wintypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A decoded picture: rows from the top, each pixel 0xAARRGGBB with its alpha
// not premultiplied.
struct AFX_DIB_PICTURE {
    int nWidth = 0;
    int nHeight = 0;
    WORD wBitCount = 0; // bits per pixel as stored: 1, 4, 8, 24 or 32
    std::vector<std::uint32_t> pixels;
};

// A .bmp file: its file header, then the bitmap header, colours and bits.
// Every pixel is opaque (the fourth byte of 32-bit pixels is not alpha in a
// bitmap file).
BOOL AfxDecodeBitmapFile(const BYTE* pData, std::size_t nSize, AFX_DIB_PICTURE* pPicture);

// Every image of a .ico file, in the file's order. A pixel is transparent
// where the image's mask says so; 32-bit images carry their own alpha, and
// the mask decides only when all of it is zero. FALSE unless every image
// decodes.
BOOL AfxDecodeIconFile(const BYTE* pData, std::size_t nSize, std::vector<AFX_DIB_PICTURE>* pImages);
