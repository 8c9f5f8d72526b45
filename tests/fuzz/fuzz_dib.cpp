// Fuzz target for the bitmap and icon decoder. The input is read as a .bmp
// file and as a .ico file. Nothing may read outside it (the sanitizers
// watch), and whatever decodes must be whole: as many pixels as its sides
// say, sides within the decoder's limits, the bits per pixel it reads.
#include "dib.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool bHolds, const char* pszWhat)
{
    if (!bHolds) {
        std::fprintf(stderr, "fuzz_dib: %s\n", pszWhat);
        std::abort();
    }
}

void CheckPicture(const AFX_DIB_PICTURE& picture)
{
    Check(picture.nWidth > 0 && picture.nHeight > 0 && picture.nWidth <= 16384 && picture.nHeight <= 16384,
          "sides out of range");
    Check(picture.pixels.size() == std::size_t(picture.nWidth) * std::size_t(picture.nHeight),
          "pixels do not fill the picture");
    const WORD w = picture.wBitCount;
    Check(w == 1 || w == 4 || w == 8 || w == 24 || w == 32, "bits per pixel it does not read");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    AFX_DIB_PICTURE picture;
    if (AfxDecodeBitmapFile(pData, nSize, &picture)) {
        CheckPicture(picture);
        for (const std::uint32_t pixel : picture.pixels)
            Check(pixel >> 24 == 0xFF, "a bitmap file's pixel is not opaque");
    } else {
        Check(picture.pixels.empty() && picture.nWidth == 0, "a refused bitmap left a picture");
    }
    std::vector<AFX_DIB_PICTURE> images;
    if (AfxDecodeIconFile(pData, nSize, &images)) {
        Check(!images.empty(), "an icon file of no image");
        for (const AFX_DIB_PICTURE& image : images)
            CheckPicture(image);
    } else {
        Check(images.empty(), "a refused icon file left images");
    }
    return 0;
}
