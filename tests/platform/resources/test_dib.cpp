// Bitmaps and icons decoded without the toolkit: the same pixels as Qt's own
// readers give for every kind of bitmap the decoder reads (Qt is the
// reference here, as it read these files before), the masks of icons
// applied, and bad, short or huge data refused without reading past it.
#include "dib.h"

#include "alloc_counter.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

void Put16(std::vector<BYTE>& out, std::uint32_t v)
{
    out.push_back(BYTE(v));
    out.push_back(BYTE(v >> 8));
}
void Put32(std::vector<BYTE>& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

std::size_t RowBytes(int nWidth, int nBitCount) { return (std::size_t(nWidth) * nBitCount + 31) / 32 * 4; }

struct DibKind {
    int nWidth;
    int nHeight;       // negative: rows from the top
    int nBitCount;
    int nUsed = 0;     // colours in the table; 0: all of them
    bool bCore = false; // the old 12-byte header, 3-byte colours
};

// A bitmap header, colour table and bits of random content (a fixed seed);
// with nStoredHeight, an icon image's header (its height doubled).
std::vector<BYTE> MakeDib(const DibKind& kind, std::mt19937& random, int nStoredHeight = 0)
{
    std::vector<BYTE> dib;
    const int nRows = nStoredHeight ? nStoredHeight : kind.nHeight;
    if (kind.bCore) {
        Put32(dib, 12);
        Put16(dib, std::uint32_t(kind.nWidth));
        Put16(dib, std::uint32_t(nRows));
        Put16(dib, 1);
        Put16(dib, std::uint32_t(kind.nBitCount));
    } else {
        Put32(dib, 40);
        Put32(dib, std::uint32_t(kind.nWidth));
        Put32(dib, std::uint32_t(nRows));
        Put16(dib, 1);
        Put16(dib, std::uint32_t(kind.nBitCount));
        Put32(dib, 0); // BI_RGB
        Put32(dib, 0);
        Put32(dib, 2835);
        Put32(dib, 2835);
        Put32(dib, std::uint32_t(kind.nUsed));
        Put32(dib, 0);
    }
    if (kind.nBitCount <= 8) {
        const int nColours = kind.nUsed ? kind.nUsed : 1 << kind.nBitCount;
        for (int i = 0; i < nColours; ++i)
            for (int c = 0; c < (kind.bCore ? 3 : 4); ++c)
                dib.push_back(c == 3 ? 0 : BYTE(random()));
    }
    // An icon's header counts the mask's rows too; only the colour rows are made here.
    const int nColourRows = nStoredHeight ? nStoredHeight / 2 : std::abs(kind.nHeight);
    const std::size_t nBits = RowBytes(kind.nWidth, kind.nBitCount) * std::size_t(nColourRows);
    const std::size_t nMax = kind.nBitCount <= 8 && kind.nUsed ? std::size_t(kind.nUsed) : 256;
    for (std::size_t i = 0; i < nBits; ++i) {
        // Indexes stay inside a short table, as an editor writes them.
        BYTE b = BYTE(random());
        if (kind.nBitCount == 8)
            b = BYTE(b % nMax);
        else if (kind.nBitCount == 4 && nMax < 16)
            b = BYTE(((b >> 4) % nMax) << 4 | ((b & 15) % nMax));
        else if (kind.nBitCount == 1 && nMax < 2)
            b = 0;
        dib.push_back(b);
    }
    return dib;
}

std::vector<BYTE> MakeBitmapFile(const std::vector<BYTE>& dib, std::size_t nTableBytes)
{
    std::vector<BYTE> file{'B', 'M'};
    Put32(file, std::uint32_t(14 + dib.size()));
    Put32(file, 0);
    const std::uint32_t nHeader = dib[0] | (std::uint32_t(dib[1]) << 8);
    Put32(file, std::uint32_t(14 + nHeader + nTableBytes));
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}

std::size_t TableBytes(const DibKind& kind)
{
    if (kind.nBitCount > 8)
        return 0;
    return std::size_t(kind.nUsed ? kind.nUsed : 1 << kind.nBitCount) * (kind.bCore ? 3 : 4);
}

QImage ImageOf(const AFX_DIB_PICTURE& picture)
{
    QImage image(picture.nWidth, picture.nHeight, QImage::Format_ARGB32);
    for (int y = 0; y < picture.nHeight; ++y)
        for (int x = 0; x < picture.nWidth; ++x)
            image.setPixel(x, y, picture.pixels[std::size_t(y) * std::size_t(picture.nWidth) + std::size_t(x)]);
    return image;
}

// The pixels as drawn: premultiplied, so that a transparent pixel is one
// whatever colour it keeps.
std::vector<QRgb> Drawn(const QImage& image)
{
    const QImage p = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    std::vector<QRgb> out;
    for (int y = 0; y < p.height(); ++y) {
        const auto* pLine = reinterpret_cast<const QRgb*>(p.constScanLine(y));
        out.insert(out.end(), pLine, pLine + p.width());
    }
    return out;
}

std::vector<BYTE> ReadFile(const char* pszPath)
{
    QFile file(QString::fromUtf8(pszPath));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::vector<BYTE>(bytes.begin(), bytes.end());
}

std::vector<QImage> QtIconImages(const std::vector<BYTE>& file)
{
    QByteArray bytes(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    std::vector<QImage> images;
    do {
        images.push_back(reader.read());
    } while (reader.jumpToNextImage());
    return images;
}

// An icon file of the given images (each a DIB with its height doubled,
// colour bits and mask).
std::vector<BYTE> MakeIconFile(const std::vector<std::vector<BYTE>>& images, const std::vector<int>& sides)
{
    std::vector<BYTE> file;
    Put16(file, 0);
    Put16(file, 1);
    Put16(file, std::uint32_t(images.size()));
    std::uint32_t nAt = 6 + 16 * std::uint32_t(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        file.push_back(BYTE(sides[i]));
        file.push_back(BYTE(sides[i]));
        file.push_back(0);
        file.push_back(0);
        Put16(file, 1);
        Put16(file, 0);
        Put32(file, std::uint32_t(images[i].size()));
        Put32(file, nAt);
        nAt += std::uint32_t(images[i].size());
    }
    for (const auto& image : images)
        file.insert(file.end(), image.begin(), image.end());
    return file;
}

} // namespace

TEST(Dib, BitmapFilesDecodeAsQtReadsThem)
{
    std::mt19937 random(7);
    const DibKind kinds[] = {
        {1, 1, 1},      {7, 5, 1},      {33, 9, 1},   {7, -5, 1},   {8, 3, 1, 0, true},
        {1, 1, 4},      {7, 5, 4},      {33, 9, 4},   {9, -4, 4},   {5, 5, 4, 6},        {7, 3, 4, 0, true},
        {1, 1, 8},      {7, 5, 8},      {33, 9, 8},   {9, -4, 8},   {6, 6, 8, 17},       {7, 3, 8, 0, true},
        {1, 1, 24},     {7, 5, 24},     {33, 9, 24},  {9, -4, 24},  {5, 3, 24, 0, true},
        {1, 1, 32},     {7, 5, 32},     {33, 9, 32},  {9, -4, 32},
    };
    for (const DibKind& kind : kinds) {
        const std::string strCase = std::to_string(kind.nWidth) + "x" + std::to_string(kind.nHeight) + " " +
                                    std::to_string(kind.nBitCount) + " bits, " + std::to_string(kind.nUsed) +
                                    " colours" + (kind.bCore ? ", core header" : "");
        SCOPED_TRACE(strCase);
        const std::vector<BYTE> file = MakeBitmapFile(MakeDib(kind, random), TableBytes(kind));
        QImage qt;
        ASSERT_TRUE(qt.loadFromData(file.data(), int(file.size()), "BMP"));
        AFX_DIB_PICTURE picture;
        ASSERT_TRUE(AfxDecodeBitmapFile(file.data(), file.size(), &picture));
        EXPECT_EQ(picture.wBitCount, kind.nBitCount);
        ASSERT_EQ(picture.nWidth, qt.width());
        ASSERT_EQ(picture.nHeight, qt.height());
        EXPECT_EQ(Drawn(ImageOf(picture)), Drawn(qt.convertToFormat(QImage::Format_ARGB32)));
    }
}

TEST(Dib, TheProgramsToolbarStripDecodesAsQtReadsIt)
{
    const std::vector<BYTE> file = ReadFile(KORVALITH_SOURCE_DIR "/src/app/res/toolbar.bmp");
    ASSERT_FALSE(file.empty());
    QImage qt;
    ASSERT_TRUE(qt.loadFromData(file.data(), int(file.size()), "BMP"));
    AFX_DIB_PICTURE picture;
    ASSERT_TRUE(AfxDecodeBitmapFile(file.data(), file.size(), &picture));
    EXPECT_EQ(Drawn(ImageOf(picture)), Drawn(qt.convertToFormat(QImage::Format_ARGB32)));
}

// Every image of the program's icons: as Qt reads it, except that Qt leaves
// out the mask of 24-bit images (they come out opaque, black around the
// picture); the system, and now the program, draw them through it.
TEST(Dib, TheProgramsIconsDecodeWithTheirMasks)
{
    for (const char* pszIcon : {"/src/app/res/korvalith.ico", "/src/app/res/doctype.ico"}) {
        SCOPED_TRACE(pszIcon);
        const std::vector<BYTE> file = ReadFile((std::string(KORVALITH_SOURCE_DIR) + pszIcon).c_str());
        ASSERT_FALSE(file.empty());
        const std::vector<QImage> qt = QtIconImages(file);
        std::vector<AFX_DIB_PICTURE> images;
        ASSERT_TRUE(AfxDecodeIconFile(file.data(), file.size(), &images));
        ASSERT_EQ(images.size(), qt.size());
        for (std::size_t i = 0; i < images.size(); ++i) {
            SCOPED_TRACE(i);
            const std::vector<QRgb> ours = Drawn(ImageOf(images[i]));
            const std::vector<QRgb> theirs = Drawn(qt[i]);
            ASSERT_EQ(ours.size(), theirs.size());
            if (images[i].wBitCount != 24) {
                EXPECT_EQ(ours, theirs);
                continue;
            }
            // Where the mask keeps the picture the pixels are Qt's; around it, none.
            int nMasked = 0;
            for (std::size_t p = 0; p < ours.size(); ++p) {
                if (ours[p] == 0)
                    ++nMasked;
                else
                    EXPECT_EQ(ours[p], theirs[p]) << p;
            }
            EXPECT_GT(nMasked, 0);
            // The same picture as the 4-bit image of that size shows, where both are opaque.
            for (std::size_t j = 0; j < images.size(); ++j)
                if (images[j].wBitCount == 4 && images[j].nWidth == images[i].nWidth) {
                    const std::vector<QRgb> four = Drawn(ImageOf(images[j]));
                    for (std::size_t p = 0; p < ours.size(); ++p)
                        EXPECT_EQ(ours[p] == 0, four[p] == 0) << p;
                }
        }
    }
}

// 32-bit images carry alpha of their own; with all of it zero, the mask decides.
TEST(Dib, ThirtyTwoBitIconsUseTheirAlphaOrTheirMask)
{
    std::mt19937 random(11);
    const int nSide = 9;
    std::vector<BYTE> withAlpha = MakeDib({nSide, nSide, 32}, random, 2 * nSide);
    std::vector<BYTE> withoutAlpha = MakeDib({nSide, nSide, 32}, random, 2 * nSide);
    for (std::size_t i = 40 + 3; i < withoutAlpha.size(); i += 4)
        withoutAlpha[i] = 0;
    const std::size_t nMask = RowBytes(nSide, 1) * nSide;
    for (std::size_t i = 0; i < nMask; ++i) {
        withAlpha.push_back(0xFF); // a mask that would hide everything: alpha decides
        withoutAlpha.push_back(BYTE(0xA5 ^ i));
    }
    const std::vector<BYTE> file = MakeIconFile({withAlpha, withoutAlpha}, {nSide, nSide});
    std::vector<AFX_DIB_PICTURE> images;
    ASSERT_TRUE(AfxDecodeIconFile(file.data(), file.size(), &images));
    ASSERT_EQ(images.size(), 2u);

    const std::vector<QImage> qt = QtIconImages(file);
    ASSERT_EQ(qt.size(), 2u);
    EXPECT_EQ(Drawn(ImageOf(images[0])), Drawn(qt[0]));
    // Row y of the picture is stored as row nSide - 1 - y, mask bits from the top bit.
    for (int y = 0; y < nSide; ++y)
        for (int x = 0; x < nSide; ++x) {
            const std::size_t nRow = std::size_t(nSide - 1 - y);
            const bool bHidden = (BYTE(0xA5 ^ (nRow * RowBytes(nSide, 1) + std::size_t(x) / 8)) >> (7 - x % 8)) & 1;
            const std::uint32_t pixel = images[1].pixels[std::size_t(y * nSide + x)];
            EXPECT_EQ(pixel == 0, bHidden) << x << "," << y;
            if (!bHidden) {
                EXPECT_EQ(pixel >> 24, 0xFFu) << x << "," << y;
            }
        }
}

TEST(Dib, BadShortOrHugeDataIsRefused)
{
    std::mt19937 random(3);
    const DibKind kind{5, 4, 8, 7};
    const std::vector<BYTE> dib = MakeDib(kind, random);
    const std::vector<BYTE> bmp = MakeBitmapFile(dib, TableBytes(kind));
    std::vector<BYTE> iconDib = MakeDib({6, 6, 4}, random, 12);
    iconDib.resize(iconDib.size() + RowBytes(6, 1) * 6, 0x0F);
    const std::vector<BYTE> ico = MakeIconFile({iconDib}, {6});
    AFX_DIB_PICTURE picture;
    std::vector<AFX_DIB_PICTURE> images;
    ASSERT_TRUE(AfxDecodeBitmapFile(bmp.data(), bmp.size(), &picture));
    ASSERT_TRUE(AfxDecodeIconFile(ico.data(), ico.size(), &images));

    // Every file cut short (the sanitizers see any read past the end).
    for (std::size_t n = 0; n < bmp.size(); ++n) {
        std::vector<BYTE> cut(bmp.begin(), bmp.begin() + std::ptrdiff_t(n));
        EXPECT_FALSE(AfxDecodeBitmapFile(cut.data(), cut.size(), &picture)) << n;
        EXPECT_TRUE(picture.pixels.empty());
    }
    for (std::size_t n = 0; n < ico.size(); ++n) {
        std::vector<BYTE> cut(ico.begin(), ico.begin() + std::ptrdiff_t(n));
        EXPECT_FALSE(AfxDecodeIconFile(cut.data(), cut.size(), &images)) << n;
        EXPECT_TRUE(images.empty());
    }

    // Fields that do not add up, at their offsets in the file.
    struct Change {
        const char* pszWhat;
        std::size_t nAt;
        std::uint32_t nValue;
        int nBytes;
    };
    const Change changes[] = {
        {"not BM", 0, 'X', 1},
        {"bits before the table ends", 10, 14 + 40, 4},
        {"bits past the end", 10, 0xFFFFFFF0u, 4},
        {"header size 20", 14, 20, 4},
        {"header longer than the file", 14, 0x7FFFFFFF, 4},
        {"width 0", 18, 0, 4},
        {"width negative", 18, 0xFFFFFFFBu, 4},
        {"width huge", 18, 1u << 20, 4},
        {"height 0", 22, 0, 4},
        {"height huge", 22, 1u << 20, 4},
        {"height the most negative", 22, 0x80000000u, 4},
        {"two planes", 26, 2, 2},
        {"16 bits", 28, 16, 2},
        {"3 bits", 28, 3, 2},
        {"RLE8", 30, 1, 4},
        {"bit fields", 30, 3, 4},
        {"more colours than 8 bits have", 46, 257, 4},
        {"a table past the end", 46, 256, 4},
    };
    for (const Change& change : changes) {
        std::vector<BYTE> bad = bmp;
        for (int i = 0; i < change.nBytes; ++i)
            bad[change.nAt + std::size_t(i)] = BYTE(change.nValue >> (8 * i));
        EXPECT_FALSE(AfxDecodeBitmapFile(bad.data(), bad.size(), &picture)) << change.pszWhat;
        EXPECT_TRUE(picture.pixels.empty()) << change.pszWhat;
    }

    const Change iconChanges[] = {
        {"a cursor file", 2, 2, 2},
        {"no images", 4, 0, 2},
        {"more images than entries", 4, 2, 2},
        {"an image past the end", 6 + 12, 0xFFFFFF00u, 4},
        {"an image longer than the file", 6 + 8, 0x7FFFFFFF, 4},
        {"rows from the top", 22 + 8, 0xFFFFFFF4u, 4},
        {"height 1", 22 + 8, 1, 4},
        {"a PNG inside", 22, 0x474E5089u, 4},
    };
    for (const Change& change : iconChanges) {
        std::vector<BYTE> bad = ico;
        for (int i = 0; i < change.nBytes; ++i)
            bad[change.nAt + std::size_t(i)] = BYTE(change.nValue >> (8 * i));
        EXPECT_FALSE(AfxDecodeIconFile(bad.data(), bad.size(), &images)) << change.pszWhat;
        EXPECT_TRUE(images.empty()) << change.pszWhat;
    }
    // Entries naming the same bits may not make a file's pictures add up
    // past what one picture may have (16 M pixels).
    {
        std::vector<BYTE> big = MakeDib({2048, 2048, 1}, random, 4096);
        big.resize(big.size() + RowBytes(2048, 1) * 2048, 0);
        std::vector<BYTE> many;
        Put16(many, 0);
        Put16(many, 1);
        Put16(many, 5);
        const std::uint32_t nAt = 6 + 16 * 5;
        for (int i = 0; i < 5; ++i) {
            for (int k = 0; k < 4; ++k)
                many.push_back(0);
            Put16(many, 1);
            Put16(many, 0);
            Put32(many, std::uint32_t(big.size()));
            Put32(many, nAt);
        }
        many.insert(many.end(), big.begin(), big.end());
        EXPECT_FALSE(AfxDecodeIconFile(many.data(), many.size(), &images)) << "five images of 4 M pixels";
        EXPECT_TRUE(images.empty());
        many[4] = 2; // the first two entries, which fit
        EXPECT_TRUE(AfxDecodeIconFile(many.data(), many.size(), &images)) << "two of them";
        EXPECT_EQ(images.size(), 2u);
    }
    EXPECT_FALSE(AfxDecodeBitmapFile(nullptr, 100, &picture));
    EXPECT_FALSE(AfxDecodeIconFile(nullptr, 100, &images));
}

// Memory running out at any allocation of a decode gives FALSE and nothing
// half-made, and leaks nothing (the leak checker of the sanitizer build).
TEST(Dib, OutOfMemoryAtAnyAllocationIsRefusedWhole)
{
    const std::vector<BYTE> ico = ReadFile(KORVALITH_SOURCE_DIR "/src/app/res/korvalith.ico");
    const std::vector<BYTE> bmp = ReadFile(KORVALITH_SOURCE_DIR "/src/app/res/toolbar.bmp");
    ASSERT_FALSE(ico.empty());
    ASSERT_FALSE(bmp.empty());
    // Fails each of decode's allocations in turn until one run needs no more;
    // returns how many failed. decode says whether it decoded, empty whether
    // its result is empty.
    const auto failEachAllocation = [](const std::function<BOOL()>& decode, const std::function<bool()>& empty) {
        int nFailures = 0;
        for (std::size_t n = 1;; ++n) {
            alloc_counter::FailOwnAt(n);
            const BOOL bDecoded = decode();
            const bool bHit = !alloc_counter::FailPending();
            alloc_counter::FailAt(0);
            if (!bHit) {
                EXPECT_TRUE(bDecoded);
                return nFailures;
            }
            ++nFailures;
            EXPECT_FALSE(bDecoded) << n;
            EXPECT_TRUE(empty()) << n;
        }
    };
    std::vector<AFX_DIB_PICTURE> images;
    EXPECT_GT(failEachAllocation([&] { return AfxDecodeIconFile(ico.data(), ico.size(), &images); },
                                 [&] { return images.empty(); }),
              9);
    EXPECT_EQ(images.size(), 9u);
    AFX_DIB_PICTURE picture;
    EXPECT_GT(failEachAllocation([&] { return AfxDecodeBitmapFile(bmp.data(), bmp.size(), &picture); },
                                 [&] { return picture.pixels.empty(); }),
              0);
}
