#include "pngwriter_p.h"

#include <QIODevice>
#include <QImageWriter>
#include <QVector>

#include <libdeflate.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Colours of a palette image being built: an open-addressed table with room
// for twice the most colours, so that a look-up ends at the first free slot.
class CPalette {
public:
    static constexpr int kMaxColors = 256;

    // The colour's index, added when new; -1 once there would be too many.
    int IndexOf(QRgb rgb)
    {
        std::uint32_t slot = Hash(rgb);
        for (;; slot = (slot + 1) & (kSlots - 1)) {
            if (m_index[slot] == 0)
                break;
            if (m_key[slot] == rgb)
                return m_index[slot] - 1;
        }
        if (m_colors.size() == kMaxColors)
            return -1;
        m_colors.push_back(rgb);
        m_key[slot] = rgb;
        m_index[slot] = static_cast<std::uint16_t>(m_colors.size());
        return static_cast<int>(m_colors.size()) - 1;
    }

    const QVector<QRgb>& Colors() const { return m_colors; }

private:
    static constexpr int kSlots = 2 * kMaxColors;
    static std::uint32_t Hash(QRgb rgb) { return (rgb * 2654435761u) >> (32 - 9); }
    static_assert(kSlots == 1 << 9);

    QRgb m_key[kSlots] = {};
    std::uint16_t m_index[kSlots] = {}; // index + 1; 0 for a free slot
    QVector<QRgb> m_colors;
};

} // namespace

QImage AfxPaletteImage(const QImage& image)
{
    const QImage::Format format = image.format();
    if (image.isNull() || (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32))
        return QImage();
    QImage indexed(image.size(), QImage::Format_Indexed8);
    if (indexed.isNull())
        return QImage(); // no memory for it
    CPalette palette;
    const int cx = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* pSrc = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* pDst = indexed.scanLine(y);
        // Runs of one colour (the white page) cost one comparison a pixel.
        QRgb last = pSrc[0];
        int nLast = palette.IndexOf(last);
        if (nLast < 0)
            return QImage();
        for (int x = 0; x < cx; ++x) {
            const QRgb rgb = pSrc[x];
            if (rgb != last) {
                nLast = palette.IndexOf(rgb);
                if (nLast < 0)
                    return QImage();
                last = rgb;
            }
            pDst[x] = static_cast<uchar>(nLast);
        }
    }
    indexed.setColorTable(palette.Colors());
    indexed.setDotsPerMeterX(image.dotsPerMeterX());
    indexed.setDotsPerMeterY(image.dotsPerMeterY());
    return indexed;
}

namespace {

// Compression level of the palette image's pixels (libdeflate 1 .. 12): the
// fastest levels cost about a third of zlib's default and write a file a
// tenth larger than the slowest; beyond 3 the time grows faster than the
// file shrinks.
constexpr int kDeflateLevel = 3;
// Quality of the full-colour image for Qt's writer: 0 .. 100 maps onto
// zlib's levels 9 .. 0, so 70 is level 2.
constexpr int kFullColourQuality = 70;

void PutBigEndian(std::vector<uchar>& out, std::uint32_t n)
{
    out.push_back(static_cast<uchar>(n >> 24));
    out.push_back(static_cast<uchar>(n >> 16));
    out.push_back(static_cast<uchar>(n >> 8));
    out.push_back(static_cast<uchar>(n));
}

// One chunk: its length, type, data and the CRC of type and data.
void PutChunk(std::vector<uchar>& out, const char* pszType, const uchar* pData, std::size_t nSize)
{
    PutBigEndian(out, static_cast<std::uint32_t>(nSize));
    const std::size_t nTypeAt = out.size();
    out.insert(out.end(), pszType, pszType + 4);
    out.insert(out.end(), pData, pData + nSize);
    PutBigEndian(out, libdeflate_crc32(0, out.data() + nTypeAt, 4 + nSize));
}

// The PNG file of a palette image: 8 bits a pixel, every row unfiltered,
// its resolution when it has one. Empty when memory ran out.
std::vector<uchar> EncodePalettePng(const QImage& indexed)
{
    const int cx = indexed.width();
    const int cy = indexed.height();
    const std::size_t nRow = static_cast<std::size_t>(cx) + 1; // filter byte, then the indices
    std::vector<uchar> file;
    try {
        std::vector<uchar> raw(nRow * static_cast<std::size_t>(cy));
        for (int y = 0; y < cy; ++y) {
            uchar* pRow = raw.data() + nRow * static_cast<std::size_t>(y);
            pRow[0] = 0; // no filter
            std::memcpy(pRow + 1, indexed.constScanLine(y), static_cast<std::size_t>(cx));
        }
        libdeflate_compressor* pCompressor = libdeflate_alloc_compressor(kDeflateLevel);
        if (pCompressor == nullptr)
            return {};
        std::vector<uchar> packed;
        try {
            packed.resize(libdeflate_zlib_compress_bound(pCompressor, raw.size()));
        } catch (...) {
            libdeflate_free_compressor(pCompressor);
            throw;
        }
        const std::size_t nPacked =
            libdeflate_zlib_compress(pCompressor, raw.data(), raw.size(), packed.data(), packed.size());
        libdeflate_free_compressor(pCompressor);
        if (nPacked == 0)
            return {};

        static const uchar kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        file.reserve(nPacked + 1024);
        file.insert(file.end(), kSignature, kSignature + 8);
        std::vector<uchar> header;
        PutBigEndian(header, static_cast<std::uint32_t>(cx));
        PutBigEndian(header, static_cast<std::uint32_t>(cy));
        header.insert(header.end(), {8, 3, 0, 0, 0}); // 8 bits, palette, deflate, no filter choice, no interlace
        PutChunk(file, "IHDR", header.data(), header.size());
        std::vector<uchar> palette;
        for (const QRgb rgb : indexed.colorTable())
            palette.insert(palette.end(), {static_cast<uchar>(qRed(rgb)), static_cast<uchar>(qGreen(rgb)),
                                           static_cast<uchar>(qBlue(rgb))});
        PutChunk(file, "PLTE", palette.data(), palette.size());
        if (indexed.dotsPerMeterX() > 0 && indexed.dotsPerMeterY() > 0) {
            std::vector<uchar> physical;
            PutBigEndian(physical, static_cast<std::uint32_t>(indexed.dotsPerMeterX()));
            PutBigEndian(physical, static_cast<std::uint32_t>(indexed.dotsPerMeterY()));
            physical.push_back(1); // dots per metre
            PutChunk(file, "pHYs", physical.data(), physical.size());
        }
        PutChunk(file, "IDAT", packed.data(), nPacked);
        PutChunk(file, "IEND", nullptr, 0);
    } catch (const std::bad_alloc&) {
        return {};
    }
    return file;
}

} // namespace

bool AfxWritePng(const QImage& image, QIODevice* pDevice)
{
    const QImage indexed = AfxPaletteImage(image);
    // Opaque colours only: a palette of transparent ones would need its own chunk.
    bool bOpaque = !indexed.isNull();
    for (int i = 0; bOpaque && i < indexed.colorCount(); ++i)
        bOpaque = qAlpha(indexed.color(i)) == 255;
    if (bOpaque) {
        const std::vector<uchar> file = EncodePalettePng(indexed);
        if (file.empty())
            return false;
        return pDevice->write(reinterpret_cast<const char*>(file.data()), static_cast<qint64>(file.size())) ==
               static_cast<qint64>(file.size());
    }
    QImageWriter writer(pDevice, "png");
    writer.setQuality(kFullColourQuality);
    return writer.write(image);
}
