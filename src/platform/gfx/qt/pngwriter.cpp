#include "pngwriter_p.h"

#include "dc.h"
#include "qtpainterdc_p.h"
#include "renderfile.h"

#include <QIODevice>
#include <QPainter>
#include <QImageWriter>
#include <QVector>

#include <libdeflate.h>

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


// Maps every pixel of a 32-bit image to its index in palette, adding the
// colours it has not seen: row y at pRows + y * nStride. False when there
// would be more than 256 colours.
bool PaletteRows(const QImage& image, CPalette& palette, uchar* pRows, std::size_t nStride)
{
    const int cx = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* pSrc = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* pDst = pRows + nStride * static_cast<std::size_t>(y);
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
    }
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

// Writes a chunk: its length, type, data and the CRC of type and data.
bool WriteChunk(QIODevice* pDevice, const char* pszType, const uchar* pData, std::size_t nSize)
{
    std::vector<uchar> head;
    PutBigEndian(head, static_cast<std::uint32_t>(nSize));
    head.insert(head.end(), pszType, pszType + 4);
    std::uint32_t nCrc = libdeflate_crc32(0, pszType, 4);
    if (nSize > 0) // with no data libdeflate would start the CRC over
        nCrc = libdeflate_crc32(nCrc, pData, nSize);
    std::vector<uchar> tail;
    PutBigEndian(tail, nCrc);
    const auto write = [pDevice](const uchar* p, std::size_t n) {
        return pDevice->write(reinterpret_cast<const char*>(p), static_cast<qint64>(n)) == static_cast<qint64>(n);
    };
    return write(head.data(), head.size()) && (nSize == 0 || write(pData, nSize)) && write(tail.data(), tail.size());
}

// The rows of a palette image as PNG stores them: a filter byte (none),
// then the indices; and its size.
struct CPaletteRows {
    int cx = 0;
    int cy = 0;
    std::size_t nRow = 0;
    std::unique_ptr<uchar[]> pRaw;

    // False when memory ran out.
    bool Allocate(int cxIn, int cyIn)
    {
        cx = cxIn;
        cy = cyIn;
        nRow = static_cast<std::size_t>(cx) + 1;
        pRaw.reset(new (std::nothrow) uchar[nRow * static_cast<std::size_t>(cy)]);
        if (!pRaw)
            return false;
        for (int y = 0; y < cy; ++y)
            pRaw[nRow * static_cast<std::size_t>(y)] = 0; // no filter
        return true;
    }
    uchar* Row(int y) const { return pRaw.get() + nRow * static_cast<std::size_t>(y) + 1; }
    std::size_t Size() const { return nRow * static_cast<std::size_t>(cy); }
};

// Writes the PNG file of a palette image: 8 bits a pixel, every row
// unfiltered, its resolution when it has one (dots per metre). False when
// memory ran out or the device refused.
bool WritePaletteRows(const CPaletteRows& rows, const QVector<QRgb>& colors, int nDpmX, int nDpmY,
                      QIODevice* pDevice)
{
    libdeflate_compressor* pCompressor = libdeflate_alloc_compressor(kDeflateLevel);
    if (pCompressor == nullptr)
        return false;
    // A drawing packs to a fraction of its pixels; the bound is tried only
    // when that guess is too small.
    const std::size_t nRaw = rows.Size();
    std::size_t nPacked = 0;
    std::unique_ptr<uchar[]> pPacked;
    for (const std::size_t nRoom : {nRaw / 4 + 1024, libdeflate_zlib_compress_bound(pCompressor, nRaw)}) {
        pPacked.reset(new (std::nothrow) uchar[nRoom]);
        if (!pPacked)
            break;
        nPacked = libdeflate_zlib_compress(pCompressor, rows.pRaw.get(), nRaw, pPacked.get(), nRoom);
        if (nPacked != 0)
            break;
    }
    libdeflate_free_compressor(pCompressor);
    if (nPacked == 0)
        return false;

    static const uchar kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uchar> header;
    PutBigEndian(header, static_cast<std::uint32_t>(rows.cx));
    PutBigEndian(header, static_cast<std::uint32_t>(rows.cy));
    header.insert(header.end(), {8, 3, 0, 0, 0}); // 8 bits, palette, deflate, no filter choice, no interlace
    std::vector<uchar> palette;
    for (const QRgb rgb : colors)
        palette.insert(palette.end(),
                       {static_cast<uchar>(qRed(rgb)), static_cast<uchar>(qGreen(rgb)), static_cast<uchar>(qBlue(rgb))});
    bool bOk = pDevice->write(reinterpret_cast<const char*>(kSignature), 8) == 8 &&
               WriteChunk(pDevice, "IHDR", header.data(), header.size()) &&
               WriteChunk(pDevice, "PLTE", palette.data(), palette.size());
    if (bOk && nDpmX > 0 && nDpmY > 0) {
        std::vector<uchar> physical;
        PutBigEndian(physical, static_cast<std::uint32_t>(nDpmX));
        PutBigEndian(physical, static_cast<std::uint32_t>(nDpmY));
        physical.push_back(1); // dots per metre
        bOk = WriteChunk(pDevice, "pHYs", physical.data(), physical.size());
    }
    return bOk && WriteChunk(pDevice, "IDAT", pPacked.get(), nPacked) && WriteChunk(pDevice, "IEND", nullptr, 0);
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

constexpr int kBandRows = 256; // a band's image stays in the caches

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
    if (!PaletteRows(image, palette, indexed.bits(), static_cast<std::size_t>(indexed.bytesPerLine())))
        return QImage();
    indexed.setColorTable(palette.Colors());
    indexed.setDotsPerMeterX(image.dotsPerMeterX());
    indexed.setDotsPerMeterY(image.dotsPerMeterY());
    return indexed;
}

bool AfxWritePng(const QImage& image, QIODevice* pDevice)
{
    if (IsPaletteSource(image)) {
        CPaletteRows rows;
        if (!rows.Allocate(image.width(), image.height()))
            return false;
        CPalette palette;
        if (PaletteRows(image, palette, rows.Row(0), rows.nRow) && AllOpaque(palette.Colors()))
            return WritePaletteRows(rows, palette.Colors(), image.dotsPerMeterX(), image.dotsPerMeterY(), pDevice);
    }
    QImageWriter writer(pDevice, "png");
    writer.setQuality(kFullColourQuality);
    return writer.write(image);
}

bool AfxDrawPng(CSize size, int nDpi, const std::function<void(CDC&)>& draw, QIODevice* pDevice)
{
    const int cx = std::max(1, static_cast<int>(size.cx));
    const int cy = std::max(1, static_cast<int>(size.cy));
    const int nDotsPerMetre = qRound(nDpi / 0.0254);
    // Band by band into one small image, each band's pixels mapped to the
    // palette as soon as it is drawn: the whole picture never exists in full
    // colour. A drawing of more colours is drawn again whole.
    CPaletteRows rows;
    CPalette palette;
    QImage band(cx, std::min(cy, kBandRows), QImage::Format_RGB32);
    if (band.isNull() || !rows.Allocate(cx, cy))
        return false;
    bool bFits = true;
    for (int nTop = 0; bFits && nTop < cy; nTop += kBandRows) {
        const int nRows = std::min(kBandRows, cy - nTop);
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
        const QImage rowsDrawn = nRows == band.height() ? band : band.copy(0, 0, cx, nRows);
        if (rowsDrawn.isNull())
            return false;
        bFits = PaletteRows(rowsDrawn, palette, rows.Row(nTop), rows.nRow);
    }
    if (bFits && AllOpaque(palette.Colors()))
        return WritePaletteRows(rows, palette.Colors(), nDotsPerMetre, nDotsPerMetre, pDevice);
    rows = CPaletteRows();
    band = QImage();
    QImage image(cx, cy, QImage::Format_RGB32);
    if (image.isNull())
        return false;
    image.setDotsPerMeterX(nDotsPerMetre);
    image.setDotsPerMeterY(nDotsPerMetre);
    image.fill(Qt::white);
    QPainter painter(&image);
    const bool bPainted = PaintSafely(painter, [&] {
        CQtPainterBackend screen(&painter, nDpi);
        CDC dc(&screen);
        AfxDrawPictureSafely(dc, draw);
        dc.AttachBackend(nullptr);
    });
    if (!bPainted || !painter.end())
        return false;
    QImageWriter writer(pDevice, "png");
    writer.setQuality(kFullColourQuality);
    return writer.write(image);
}
