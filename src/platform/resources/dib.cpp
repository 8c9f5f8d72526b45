#include "dib.h"

#include <new>

namespace {

// Larger bitmaps, and icon files whose images come to more pixels, are
// refused before anything is allocated for them.
constexpr std::uint32_t kMaxSide = 16384;
constexpr std::uint64_t kMaxPixels = std::uint64_t(1) << 24; // 4096 x 4096

constexpr std::uint32_t kCoreHeaderSize = 12;   // BITMAPCOREHEADER
constexpr std::uint32_t kInfoHeaderSize = 40;   // BITMAPINFOHEADER (and the longer ones after it)
constexpr std::uint32_t kFileHeaderSize = 14;   // BITMAPFILEHEADER
constexpr std::uint32_t kIconDirSize = 6;       // ICONDIR
constexpr std::uint32_t kIconDirEntrySize = 16; // ICONDIRENTRY
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kMaxTableColours = 256;
constexpr std::uint32_t kOpaque = 0xFF000000u;

// Little-endian reads within [p, p + n); callers check the range with Has.
struct Bytes {
    const BYTE* p = nullptr;
    std::size_t n = 0;

    bool Has(std::size_t at, std::size_t len) const { return at <= n && len <= n - at; }
    std::uint32_t U16(std::size_t at) const { return p[at] | (std::uint32_t(p[at + 1]) << 8); }
    std::uint32_t U32(std::size_t at) const
    {
        return p[at] | (std::uint32_t(p[at + 1]) << 8) | (std::uint32_t(p[at + 2]) << 16) |
               (std::uint32_t(p[at + 3]) << 24);
    }
    Bytes Slice(std::size_t at, std::size_t len) const { return Bytes{p + at, len}; }
};

// What a bitmap header says about the colour table and bits that follow it.
struct DibLayout {
    std::uint32_t nWidth = 0;
    std::uint32_t nHeight = 0; // of the stored rows: twice the image's in an icon
    bool bTopDown = false;
    WORD wBitCount = 0;
    std::size_t nColours = 0;    // entries of the colour table
    std::size_t nColourSize = 4; // bytes an entry: 3 after the old core header
    std::size_t nColoursAt = 0;
    std::size_t nBitsAt = 0; // just after the table
};

bool ReadDibHeader(const Bytes& b, std::size_t at, DibLayout* pLayout)
{
    if (!b.Has(at, 4))
        return false;
    const std::uint32_t nHeaderSize = b.U32(at);
    DibLayout d;
    std::int64_t nHeight = 0;
    std::uint32_t nUsed = 0;
    if (nHeaderSize == kCoreHeaderSize) {
        if (!b.Has(at, kCoreHeaderSize) || b.U16(at + 8) != 1)
            return false;
        d.nWidth = b.U16(at + 4);
        nHeight = b.U16(at + 6);
        d.wBitCount = static_cast<WORD>(b.U16(at + 10));
        d.nColourSize = 3;
    } else if (nHeaderSize >= kInfoHeaderSize) {
        if (!b.Has(at, nHeaderSize) || b.U16(at + 12) != 1 || b.U32(at + 16) != kBiRgb)
            return false;
        const auto nWidth = static_cast<std::int32_t>(b.U32(at + 4));
        if (nWidth <= 0)
            return false;
        d.nWidth = static_cast<std::uint32_t>(nWidth);
        nHeight = static_cast<std::int32_t>(b.U32(at + 8));
        d.wBitCount = static_cast<WORD>(b.U16(at + 14));
        nUsed = b.U32(at + 32);
    } else {
        return false;
    }
    if (d.wBitCount != 1 && d.wBitCount != 4 && d.wBitCount != 8 && d.wBitCount != 24 && d.wBitCount != 32)
        return false;
    if (d.wBitCount <= 8) {
        const std::uint32_t nMax = 1u << d.wBitCount;
        if (nUsed > nMax)
            return false;
        d.nColours = nUsed ? nUsed : nMax;
    } else {
        // A table before true-colour bits only suggests a palette; it is skipped.
        if (nUsed > kMaxTableColours)
            return false;
        d.nColours = nUsed;
    }
    if (nHeight < 0) {
        d.bTopDown = true;
        nHeight = -nHeight;
    }
    if (d.nWidth == 0 || nHeight == 0 || d.nWidth > kMaxSide || nHeight > 2 * std::int64_t(kMaxSide))
        return false;
    d.nHeight = static_cast<std::uint32_t>(nHeight);
    d.nColoursAt = at + nHeaderSize;
    if (!b.Has(d.nColoursAt, d.nColours * d.nColourSize))
        return false;
    d.nBitsAt = d.nColoursAt + d.nColours * d.nColourSize;
    *pLayout = d;
    return true;
}

std::size_t RowBytes(std::uint32_t nWidth, WORD wBitCount)
{
    return (std::size_t(nWidth) * wBitCount + 31) / 32 * 4;
}

// nRows rows of colour bits at nBitsAt, as opaque pixels (the fourth byte of
// a 32-bit pixel goes to *pAlpha when asked for, not into the picture). The
// pixels are taken from *pBudget, which all the images of one file share: a
// file's images may all point at the same bits.
bool ReadColourBits(const Bytes& b, const DibLayout& d, std::size_t nBitsAt, std::uint32_t nRows,
                    std::uint64_t* pBudget, AFX_DIB_PICTURE* pPicture, std::vector<BYTE>* pAlpha)
{
    const std::size_t nStride = RowBytes(d.nWidth, d.wBitCount);
    const std::uint64_t nPixels = std::uint64_t(d.nWidth) * nRows;
    if (nPixels > *pBudget || !b.Has(nBitsAt, nStride * nRows))
        return false;
    *pBudget -= nPixels;
    std::vector<std::uint32_t> colours(d.nColours);
    for (std::size_t i = 0; i < d.nColours; ++i) {
        const BYTE* c = b.p + d.nColoursAt + i * d.nColourSize;
        colours[i] = kOpaque | (std::uint32_t(c[2]) << 16) | (std::uint32_t(c[1]) << 8) | c[0];
    }
    const std::size_t nWidth = d.nWidth;
    std::vector<std::uint32_t> pixels(nWidth * nRows);
    if (pAlpha)
        pAlpha->assign(nWidth * nRows, 0);
    for (std::uint32_t nRow = 0; nRow < nRows; ++nRow) {
        const BYTE* pBits = b.p + nBitsAt + nStride * nRow;
        const std::size_t y = d.bTopDown ? nRow : nRows - 1 - nRow;
        std::uint32_t* pOut = pixels.data() + y * nWidth;
        if (d.wBitCount <= 8) {
            const unsigned nPerByte = 8 / d.wBitCount;
            const unsigned nMask = (1u << d.wBitCount) - 1;
            for (std::size_t x = 0; x < nWidth; ++x) {
                const unsigned nShift = 8 - d.wBitCount * (1 + unsigned(x % nPerByte));
                const unsigned nIndex = (pBits[x / nPerByte] >> nShift) & nMask;
                // An index past the table is black, as the system draws it.
                pOut[x] = nIndex < colours.size() ? colours[nIndex] : kOpaque;
            }
        } else {
            const std::size_t nStep = d.wBitCount / 8;
            for (std::size_t x = 0; x < nWidth; ++x) {
                const BYTE* c = pBits + x * nStep;
                pOut[x] = kOpaque | (std::uint32_t(c[2]) << 16) | (std::uint32_t(c[1]) << 8) | c[0];
                if (pAlpha && nStep == 4)
                    (*pAlpha)[y * nWidth + x] = c[3];
            }
        }
    }
    pPicture->nWidth = static_cast<int>(d.nWidth);
    pPicture->nHeight = static_cast<int>(nRows);
    pPicture->wBitCount = d.wBitCount;
    pPicture->pixels = std::move(pixels);
    return true;
}

// One image of an icon file: the colour bits, then the 1-bit mask (1 where
// the image is transparent), rows bottom-up, the header's height counting both.
bool DecodeIconImage(const Bytes& b, std::uint64_t* pBudget, AFX_DIB_PICTURE* pPicture)
{
    DibLayout d;
    if (!ReadDibHeader(b, 0, &d) || d.bTopDown || d.nHeight < 2)
        return false;
    const std::uint32_t nRows = d.nHeight / 2;
    std::vector<BYTE> alpha;
    AFX_DIB_PICTURE picture;
    if (!ReadColourBits(b, d, d.nBitsAt, nRows, pBudget, &picture, d.wBitCount == 32 ? &alpha : nullptr))
        return false;
    const std::size_t nWidth = d.nWidth;
    bool bOwnAlpha = false;
    for (const BYTE a : alpha)
        bOwnAlpha = bOwnAlpha || a != 0;
    if (bOwnAlpha) {
        for (std::size_t i = 0; i < picture.pixels.size(); ++i)
            picture.pixels[i] = (picture.pixels[i] & 0x00FFFFFFu) | (std::uint32_t(alpha[i]) << 24);
    } else {
        const std::size_t nMaskAt = d.nBitsAt + RowBytes(d.nWidth, d.wBitCount) * nRows;
        const std::size_t nMaskStride = RowBytes(d.nWidth, 1);
        if (!b.Has(nMaskAt, nMaskStride * nRows))
            return false;
        for (std::uint32_t nRow = 0; nRow < nRows; ++nRow) {
            const BYTE* pMask = b.p + nMaskAt + nMaskStride * nRow;
            std::uint32_t* pOut = picture.pixels.data() + (nRows - 1 - nRow) * nWidth;
            for (std::size_t x = 0; x < nWidth; ++x)
                if ((pMask[x / 8] >> (7 - x % 8)) & 1)
                    pOut[x] = 0;
        }
    }
    *pPicture = std::move(picture);
    return true;
}

} // namespace

BOOL AfxDecodeBitmapFile(const BYTE* pData, std::size_t nSize, AFX_DIB_PICTURE* pPicture)
{
    if (!pPicture)
        return FALSE;
    *pPicture = AFX_DIB_PICTURE();
    const Bytes b{pData, pData ? nSize : 0};
    if (!b.Has(0, kFileHeaderSize) || b.p[0] != 'B' || b.p[1] != 'M')
        return FALSE;
    try {
        DibLayout d;
        if (!ReadDibHeader(b, kFileHeaderSize, &d))
            return FALSE;
        // The file header says where the bits begin; they may not overlap the table.
        const std::size_t nBitsAt = b.U32(10);
        if (nBitsAt < d.nBitsAt)
            return FALSE;
        std::uint64_t nBudget = kMaxPixels;
        return ReadColourBits(b, d, nBitsAt, d.nHeight, &nBudget, pPicture, nullptr) ? TRUE : FALSE;
    } catch (const std::bad_alloc&) {
        *pPicture = AFX_DIB_PICTURE();
        return FALSE;
    }
}

BOOL AfxDecodeIconFile(const BYTE* pData, std::size_t nSize, std::vector<AFX_DIB_PICTURE>* pImages)
{
    if (!pImages)
        return FALSE;
    pImages->clear();
    const Bytes b{pData, pData ? nSize : 0};
    if (!b.Has(0, kIconDirSize) || b.U16(0) != 0 || b.U16(2) != 1)
        return FALSE;
    const std::uint32_t nCount = b.U16(4);
    if (nCount == 0 || !b.Has(kIconDirSize, std::size_t(nCount) * kIconDirEntrySize))
        return FALSE;
    try {
        std::vector<AFX_DIB_PICTURE> images(nCount);
        std::uint64_t nBudget = kMaxPixels;
        for (std::uint32_t i = 0; i < nCount; ++i) {
            const std::size_t nEntry = kIconDirSize + std::size_t(i) * kIconDirEntrySize;
            const std::size_t nBytes = b.U32(nEntry + 8);
            const std::size_t nAt = b.U32(nEntry + 12);
            if (!b.Has(nAt, nBytes) || !DecodeIconImage(b.Slice(nAt, nBytes), &nBudget, &images[i]))
                return FALSE;
        }
        *pImages = std::move(images);
        return TRUE;
    } catch (const std::bad_alloc&) {
        pImages->clear();
        return FALSE;
    }
}
