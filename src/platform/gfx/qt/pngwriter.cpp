#include "pngwriter_p.h"

#include "dc.h"
#include "qtpainterdc_p.h"
#include "renderfile.h"

#include <QIODevice>
#include <QPainter>
#include <QImageWriter>
#include <QVector>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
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


// Maps a row of cx pixels to their indices in palette, adding the colours
// it has not seen. False when there would be more than 256 colours.
bool PaletteRow(const QRgb* pSrc, int cx, CPalette& palette, uchar* pDst)
{
    // A run of one colour (most of a row is the white page) is looked up
    // once and its indices set at once.
    for (int x = 0; x < cx;) {
        const QRgb rgb = pSrc[x];
        const int nIndex = palette.IndexOf(rgb);
        if (nIndex < 0)
            return false;
        int xEnd = x + 1;
        while (xEnd < cx && pSrc[xEnd] == rgb)
            ++xEnd;
        std::memset(pDst + x, nIndex, static_cast<std::size_t>(xEnd - x));
        x = xEnd;
    }
    return true;
}

// The colours of an image, added to palette; false beyond 256.
bool PaletteOf(const QImage& image, CPalette& palette, std::vector<uchar>& indices)
{
    indices.resize(static_cast<std::size_t>(image.width()));
    for (int y = 0; y < image.height(); ++y)
        if (!PaletteRow(reinterpret_cast<const QRgb*>(image.constScanLine(y)), image.width(), palette, indices.data()))
            return false;
    return true;
}

bool AllOpaque(const QVector<QRgb>& colors)
{
    for (const QRgb rgb : colors)
        if (qAlpha(rgb) != 255)
            return false;
    return true;
}

bool IsPaletteSource(const QImage& image)
{
    return !image.isNull() &&
           (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32);
}


// Compression of the rows (zlib's levels 1 .. 9): a drawing packs a tenth
// smaller at 6 than at 1, in twice the time; beyond 6 the time grows many
// times faster than the file shrinks.
constexpr int kDeflateLevel = 6;
// The compressed bytes gathered before they go out as one IDAT chunk.
constexpr std::size_t kChunkBytes = std::size_t(1) << 16;

void PutBigEndian(std::vector<uchar>& out, std::uint32_t n)
{
    out.push_back(static_cast<uchar>(n >> 24));
    out.push_back(static_cast<uchar>(n >> 16));
    out.push_back(static_cast<uchar>(n >> 8));
    out.push_back(static_cast<uchar>(n));
}

// Writes a chunk: its length, type, data and the CRC of type and data.
bool WriteChunk(QIODevice* pDevice, const char* pszType, const uchar* pData, std::size_t nSize)
{
    std::vector<uchar> head;
    PutBigEndian(head, static_cast<std::uint32_t>(nSize));
    head.insert(head.end(), pszType, pszType + 4);
    uLong nCrc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(pszType), 4);
    if (nSize > 0)
        nCrc = crc32(nCrc, pData, static_cast<uInt>(nSize));
    std::vector<uchar> tail;
    PutBigEndian(tail, static_cast<std::uint32_t>(nCrc));
    const auto write = [pDevice](const uchar* p, std::size_t n) {
        return pDevice->write(reinterpret_cast<const char*>(p), static_cast<qint64>(n)) == static_cast<qint64>(n);
    };
    return write(head.data(), head.size()) && (nSize == 0 || write(pData, nSize)) && write(tail.data(), tail.size());
}

// A device that appends to a vector: bad_alloc when it cannot grow.
class CVectorDevice : public QIODevice {
public:
    explicit CVectorDevice(std::vector<uchar>& bytes) : m_bytes(bytes) { open(QIODevice::WriteOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* pData, qint64 nSize) override
    {
        m_bytes.insert(m_bytes.end(), pData, pData + nSize);
        return nSize;
    }

private:
    std::vector<uchar>& m_bytes;
};

// A PNG file written as its rows come, top to bottom: the header (and the
// palette of a palette image) first, each row compressed as it is put and
// written out in IDAT chunks of kChunkBytes, so that no more than a row and
// a chunk are ever held, however tall the picture. Rows are unfiltered: a
// drawing's rows repeat their neighbours' runs, which the compression finds
// without a filter (the filters only made the files larger). False from a
// call when memory ran out (zlib's own) or the device refused; the file is
// then of no use.
class CPngStream {
public:
    CPngStream() = default;
    CPngStream(const CPngStream&) = delete;
    CPngStream& operator=(const CPngStream&) = delete;
    ~CPngStream()
    {
        if (m_bStarted)
            deflateEnd(&m_z);
    }

    // Starts the rows of a palette image (8 bits a pixel) or, without
    // bPalette, of an 8-bit RGB image cx pixels wide, their IDAT chunks
    // going to pDevice, or appended to *pHeld when given.
    bool BeginRows(QIODevice* pDevice, std::vector<uchar>* pHeld, int cx, bool bPalette)
    {
        m_pDevice = pDevice;
        m_pHeld = pHeld;
        m_cx = cx;
        m_row.assign(static_cast<std::size_t>(cx) * (bPalette ? 1 : 3) + 1, 0);
        m_out.assign(kChunkBytes, 0);
        if (deflateInit2(&m_z, kDeflateLevel, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
            return false;
        m_bStarted = true;
        m_z.next_out = m_out.data();
        m_z.avail_out = static_cast<uInt>(m_out.size());
        return true;
    }

    // What comes before the rows in the file: the signature, the header,
    // the palette of a palette image (pColors), the resolution (dots per
    // metre, none when 0).
    static bool WriteHead(QIODevice* pDevice, int cx, int cy, const QVector<QRgb>* pColors, int nDpm)
    {
        static const uchar kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        std::vector<uchar> header;
        PutBigEndian(header, static_cast<std::uint32_t>(cx));
        PutBigEndian(header, static_cast<std::uint32_t>(cy));
        // 8 bits, palette or RGB, deflate, the filters of PNG (each row
        // names its own), no interlace.
        header.insert(header.end(), {8, static_cast<uchar>(pColors ? 3 : 2), 0, 0, 0});
        bool bOk = pDevice->write(reinterpret_cast<const char*>(kSignature), 8) == 8 &&
                   WriteChunk(pDevice, "IHDR", header.data(), header.size());
        if (bOk && pColors) {
            std::vector<uchar> palette;
            for (const QRgb rgb : *pColors)
                palette.insert(palette.end(), {static_cast<uchar>(qRed(rgb)), static_cast<uchar>(qGreen(rgb)),
                                               static_cast<uchar>(qBlue(rgb))});
            bOk = WriteChunk(pDevice, "PLTE", palette.data(), palette.size());
        }
        if (bOk && nDpm > 0) {
            std::vector<uchar> physical;
            PutBigEndian(physical, static_cast<std::uint32_t>(nDpm));
            PutBigEndian(physical, static_cast<std::uint32_t>(nDpm));
            physical.push_back(1); // dots per metre
            bOk = WriteChunk(pDevice, "pHYs", physical.data(), physical.size());
        }
        return bOk;
    }

    static bool WriteEnd(QIODevice* pDevice) { return WriteChunk(pDevice, "IEND", nullptr, 0); }

    // A row of a palette image: cx indices.
    bool PutIndices(const uchar* pIndices)
    {
        std::memcpy(m_row.data() + 1, pIndices, static_cast<std::size_t>(m_cx));
        return Deflate(m_row.data(), m_row.size(), Z_NO_FLUSH);
    }

    // A row of an RGB image: cx pixels of a 32-bit image, alpha ignored.
    bool PutPixels(const QRgb* pPixels)
    {
        uchar* p = m_row.data() + 1;
        for (int x = 0; x < m_cx; ++x, p += 3) {
            p[0] = static_cast<uchar>(qRed(pPixels[x]));
            p[1] = static_cast<uchar>(qGreen(pPixels[x]));
            p[2] = static_cast<uchar>(qBlue(pPixels[x]));
        }
        return Deflate(m_row.data(), m_row.size(), Z_NO_FLUSH);
    }

    // After the last row: the rest of the compressed rows.
    bool EndRows() { return Deflate(nullptr, 0, Z_FINISH) && Flush(); }

private:
    bool Deflate(const uchar* p, std::size_t n, int nFlush)
    {
        m_z.next_in = const_cast<Bytef*>(p);
        m_z.avail_in = static_cast<uInt>(n);
        for (;;) {
            const int nResult = deflate(&m_z, nFlush);
            if (nResult == Z_STREAM_END)
                return true;
            if (nResult != Z_OK && nResult != Z_BUF_ERROR)
                return false;
            if (m_z.avail_out == 0) {
                if (!Flush())
                    return false;
                continue;
            }
            if (m_z.avail_in == 0 && nFlush == Z_NO_FLUSH)
                return true;
            if (nResult == Z_BUF_ERROR)
                return false; // no progress with room to write: should not happen
        }
    }

    // The compressed bytes gathered so far, as one IDAT chunk.
    bool Flush()
    {
        const std::size_t nBytes = m_out.size() - m_z.avail_out;
        if (nBytes > 0 && m_pHeld) {
            try {
                CVectorDevice held(*m_pHeld);
                if (!WriteChunk(&held, "IDAT", m_out.data(), nBytes))
                    return false;
            } catch (const std::bad_alloc&) {
                return false;
            }
        } else if (nBytes > 0 && !WriteChunk(m_pDevice, "IDAT", m_out.data(), nBytes)) {
            return false;
        }
        m_z.next_out = m_out.data();
        m_z.avail_out = static_cast<uInt>(m_out.size());
        return true;
    }

    QIODevice* m_pDevice = nullptr;
    std::vector<uchar>* m_pHeld = nullptr;
    int m_cx = 0;
    bool m_bStarted = false;
    z_stream m_z{};
    std::vector<uchar> m_row; // the filter byte (none), then the row
    std::vector<uchar> m_out;
};

// Writes a 32-bit image as PNG through CPngStream: as a palette image when
// colors (every colour of the image, opaque) are given, else in RGB.
bool StreamImage(const QImage& image, const QVector<QRgb>* pColors, CPalette* pPalette, CPngStream& png)
{
    std::vector<uchar> indices(static_cast<std::size_t>(image.width()));
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* pRow = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (!pColors) {
            if (!png.PutPixels(pRow))
                return false;
            continue;
        }
        if (!PaletteRow(pRow, image.width(), *pPalette, indices.data()) || !png.PutIndices(indices.data()))
            return false;
    }
    return true;
}

// Between the drawing and the screen backend while one band of rows is
// drawn: moves everything up by the band's top, so that the band lands in an
// image of its own rows, and reports the band as the area being drawn, so
// that what lies outside it is culled. Coordinates are device units.
class CBandBackend : public CDCBackend {
public:
    CBandBackend(CDCBackend* pInner, const RECT& band) : m_pInner(pInner), m_band(band) {}

    void SetPen(const LOGPEN& lp) override { m_pInner->SetPen(lp); }
    void SetBrush(const LOGBRUSH& lb) override { m_pInner->SetBrush(lb); }
    void SetFont(const LOGFONT& lf) override { m_pInner->SetFont(lf); }
    void SetTextAttributes(COLORREF crText, COLORREF crBk, int nBkMode) override
    {
        m_pInner->SetTextAttributes(crText, crBk, nBkMode);
    }
    void Rectangle(const RECT& rc) override { m_pInner->Rectangle(Moved(rc)); }
    void TextOut(int x, int y, const CString& text) override { m_pInner->TextOut(x, y - m_band.top, text); }
    void FillSolidRect(const RECT& rc, COLORREF cr) override { m_pInner->FillSolidRect(Moved(rc), cr); }
    void Line(const POINT& from, const POINT& to) override
    {
        m_pInner->Line(POINT{from.x, from.y - m_band.top}, POINT{to.x, to.y - m_band.top});
    }
    BOOL GetClipBox(RECT& rc) const override
    {
        rc = m_band;
        return TRUE;
    }
    int GetLogPixelsY() const override { return m_pInner->GetLogPixelsY(); }
    void OnSelectObject(const CDC& dc, const CGdiObject* pNew, const CGdiObject* pOld) override
    {
        m_pInner->OnSelectObject(dc, pNew, pOld);
    }

private:
    RECT Moved(const RECT& rc) const { return RECT{rc.left, rc.top - m_band.top, rc.right, rc.bottom - m_band.top}; }

    CDCBackend* m_pInner;
    RECT m_band;
};

// A band is up to 256 rows and up to 16 MB: a picture wider than 16384
// pixels is drawn in bands of fewer rows, down to one, so that a band's
// memory stays bounded however wide the picture.
constexpr int kBandRows = 256;
constexpr std::size_t kBandBytes = std::size_t(16) << 20;
// The compressed rows held while the colours are still being found.
constexpr std::size_t kHeldBytes = std::size_t(32) << 20;

int BandRows(int cx, int cy)
{
    const std::size_t nRowBytes = static_cast<std::size_t>(cx) * 4;
    const std::size_t nRows = std::max<std::size_t>(1, kBandBytes / nRowBytes);
    return static_cast<int>(std::min<std::size_t>({nRows, static_cast<std::size_t>(kBandRows), static_cast<std::size_t>(cy)}));
}

// Runs paint, which paints with painter; false when memory ran out. Then the
// painter is ended here rather than in its destructor while the exception
// unwinds (Qt is built without exceptions: nothing of its may be left to a
// destructor that runs during one).
template <class Paint>
bool PaintSafely(QPainter& painter, Paint&& paint)
{
    try {
        paint();
        return true;
    } catch (const std::bad_alloc&) {
        try {
            if (painter.isActive())
                painter.end();
        } catch (...) {
        }
        return false;
    }
}

} // namespace

QImage AfxPaletteImage(const QImage& image)
{
    if (!IsPaletteSource(image))
        return QImage();
    QImage indexed(image.size(), QImage::Format_Indexed8);
    if (indexed.isNull())
        return QImage(); // no memory for it
    CPalette palette;
    for (int y = 0; y < image.height(); ++y)
        if (!PaletteRow(reinterpret_cast<const QRgb*>(image.constScanLine(y)), image.width(), palette,
                        indexed.scanLine(y)))
            return QImage();
    indexed.setColorTable(palette.Colors());
    indexed.setDotsPerMeterX(image.dotsPerMeterX());
    indexed.setDotsPerMeterY(image.dotsPerMeterY());
    return indexed;
}

bool AfxWritePng(const QImage& image, QIODevice* pDevice)
{
    if (!IsPaletteSource(image)) {
        QImageWriter writer(pDevice, "png");
        return writer.write(image);
    }
    // The image's own resolution, when both sides have the same.
    const int nDpm = image.dotsPerMeterX() == image.dotsPerMeterY() ? image.dotsPerMeterX() : 0;
    CPalette palette;
    std::vector<uchar> indices;
    const bool bPalette = PaletteOf(image, palette, indices) && AllOpaque(palette.Colors());
    if (!bPalette && image.format() == QImage::Format_ARGB32) {
        QImageWriter writer(pDevice, "png"); // translucent: the toolkit's writer keeps the alpha
        return writer.write(image);
    }
    CPngStream png;
    const QVector<QRgb> colors = palette.Colors();
    const QVector<QRgb>* pColors = bPalette ? &colors : nullptr;
    return CPngStream::WriteHead(pDevice, image.width(), image.height(), pColors, nDpm) &&
           png.BeginRows(pDevice, nullptr, image.width(), bPalette) && StreamImage(image, pColors, &palette, png) &&
           png.EndRows() && CPngStream::WriteEnd(pDevice);
}

bool AfxDrawPng(CSize size, int nDpi, const std::function<void(CDC&)>& draw, QIODevice* pDevice)
{
    const int cx = std::max(1, static_cast<int>(size.cx));
    const int cy = std::max(1, static_cast<int>(size.cy));
    const int nDotsPerMetre = qRound(nDpi / 0.0254);
    const int nBandRows = BandRows(cx, cy);
    QImage band(cx, nBandRows, QImage::Format_RGB32);
    if (band.isNull())
        return false;
    // Each band of rows drawn on a white page into the one band image, then
    // handed on: the whole picture is never held, however tall it is.
    const auto eachBand = [&](const std::function<bool(const QImage& rows)>& take) {
        for (int nTop = 0; nTop < cy; nTop += nBandRows) {
            const int nRows = std::min(nBandRows, cy - nTop);
            band.fill(Qt::white);
            QPainter painter(&band);
            const bool bPainted = PaintSafely(painter, [&] {
                CQtPainterBackend screen(&painter, nDpi);
                screen.SetRepaintArea(QRect(0, 0, cx, nRows));
                CBandBackend moved(&screen, RECT{0, nTop, cx, nTop + nRows});
                CDC dc(&moved);
                AfxDrawPictureSafely(dc, draw);
                dc.AttachBackend(nullptr);
            });
            if (!bPainted || !painter.end())
                return false;
            // The last band's rows alone; a null copy is memory running out.
            const QImage rows = nRows == band.height() ? band : band.copy(0, 0, cx, nRows);
            if (rows.isNull() || !take(rows))
                return false;
        }
        return true;
    };
    // The rows are compressed as the colours are found, into memory: the
    // palette comes before them in the file. A picture whose compressed rows
    // outgrow kHeldBytes is drawn a second time once its colours are known,
    // its rows written out as they come; so is one of more colours than a
    // palette holds, in full colour.
    CPalette palette;
    std::vector<uchar> indices(static_cast<std::size_t>(cx));
    std::vector<uchar> held;
    std::optional<CPngStream> heldRows;
    heldRows.emplace();
    if (!heldRows->BeginRows(nullptr, &held, cx, true))
        return false;
    bool bFits = true;
    const bool bDrawn = eachBand([&](const QImage& rows) {
        for (int y = 0; y < rows.height(); ++y) {
            bFits = PaletteRow(reinterpret_cast<const QRgb*>(rows.constScanLine(y)), cx, palette, indices.data());
            if (!bFits)
                return false; // a band of more colours ends the count
            if (heldRows && !heldRows->PutIndices(indices.data()))
                return false;
        }
        if (heldRows && held.size() > kHeldBytes) {
            heldRows.reset();
            std::vector<uchar>().swap(held);
        }
        return true;
    });
    if (!bDrawn && bFits)
        return false;
    const QVector<QRgb> colors = palette.Colors();
    const QVector<QRgb>* pColors = bFits ? &colors : nullptr;
    if (bFits && heldRows)
        return heldRows->EndRows() && CPngStream::WriteHead(pDevice, cx, cy, pColors, nDotsPerMetre) &&
               pDevice->write(reinterpret_cast<const char*>(held.data()), static_cast<qint64>(held.size())) ==
                   static_cast<qint64>(held.size()) &&
               CPngStream::WriteEnd(pDevice);
    heldRows.reset();
    std::vector<uchar>().swap(held);
    CPngStream png;
    return CPngStream::WriteHead(pDevice, cx, cy, pColors, nDotsPerMetre) && png.BeginRows(pDevice, nullptr, cx, bFits) &&
           eachBand([&](const QImage& rows) { return StreamImage(rows, pColors, &palette, png); }) && png.EndRows() &&
           CPngStream::WriteEnd(pDevice);
}
