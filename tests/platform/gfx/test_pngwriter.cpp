// PNG pictures: an exact 8-bit palette image when the drawing's colours fit
// in 256, full colour otherwise, and in both cases the very pixels drawn.
#include "dc.h"
#include "pngwriter_p.h"
#include "qtpainterdc_p.h"
#include "toolkitrenderfile.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <zlib.h>

#include <functional>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The picture as the PNG export draws it, before it is encoded.
QImage DrawnImage(CSize size, const std::function<void(CDC&)>& draw)
{
    QImage image(size.cx, size.cy, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    CQtPainterBackend backend(&painter, CDC::kScreenDpi);
    CDC dc(&backend);
    draw(dc);
    dc.AttachBackend(nullptr);
    painter.end();
    return image;
}

// The bytes a PNG file's IDAT chunks inflate to, checked as a strict reader
// checks them: one zlib stream that ends where the chunks end, with its
// Adler-32 right (zlib's inflate checks it). Empty when the stream is not so.
QByteArray InflatedRows(const QByteArray& file, qsizetype nExpected)
{
    QByteArray stream;
    for (qsizetype at = 8; at + 12 <= file.size();) {
        const auto* p = reinterpret_cast<const uchar*>(file.constData() + at);
        const qsizetype nLength = (qsizetype(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        if (file.mid(at + 4, 4) == "IDAT")
            stream += file.mid(at + 8, nLength);
        at += 12 + nLength;
    }
    QByteArray rows(nExpected + 1, '\0');
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return {};
    z.next_in = reinterpret_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = reinterpret_cast<Bytef*>(rows.data());
    z.avail_out = static_cast<uInt>(rows.size());
    const int nResult = inflate(&z, Z_FINISH);
    const bool bWhole = nResult == Z_STREAM_END && z.avail_in == 0;
    const qsizetype nOut = static_cast<qsizetype>(z.total_out);
    inflateEnd(&z);
    return bWhole ? rows.left(nOut) : QByteArray();
}

// One column of its own colour for each of nColors colours, covering the picture.
std::function<void(CDC&)> Columns(int nColors)
{
    return [nColors](CDC& dc) {
        for (int x = 0; x < nColors; ++x) {
            const RECT rc{x, 0, x + 1, 4};
            dc.FillSolidRect(&rc, RGB(x % 256, (x / 256) * 40, 255 - x % 7));
        }
    };
}

void BoxAndTextsAt(CDC& dc, int y)
{
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    CFont font;
    font.CreatePointFont(100, u"굴림체");
    CFont* pOldFont = dc.SelectObject(&font);
    CPen* pOldPen = dc.SelectObject(&red);
    dc.Rectangle(10, y + 10, 170, y + 61);
    dc.TextOut(11, y + 11, CString(u"368"));
    dc.TextOut(61, y + 11, CString(u"Renault Samsung"));
    dc.TextOut(11, y + 23, CString(u"한글 값"));
    dc.SelectObject(pOldPen);
    dc.SelectObject(pOldFont);
}

void BoxAndTexts(CDC& dc)
{
    BoxAndTextsAt(dc, 0);
}

// Boxes and texts across the edges of the bands a picture is drawn in
// (every 256 rows), and below them, from the second band on, more colours
// than fit in a palette when bManyColours.
std::function<void(CDC&)> AcrossBands(bool bManyColours)
{
    return [bManyColours](CDC& dc) {
        for (const int y : {0, 250, 506, 760}) {
            BoxAndTextsAt(dc, y);
            if (bManyColours && y > 256)
                for (int x = 0; x < 200; ++x) {
                    const RECT rc{x, y + 80, x + 1, y + 90};
                    dc.FillSolidRect(&rc, RGB(x, y % 256, 100));
                }
        }
    };
}

// A box every 37 rows down the picture, each in a colour of its own of
// nColors, and a text in the first: a picture of many bands.
std::function<void(CDC&)> BoxesDown(int nRows, int nColors)
{
    return [nRows, nColors](CDC& dc) {
        for (int y = 0, i = 0; y + 30 < nRows; y += 37, ++i) {
            const RECT rc{1, y, 40, y + 30};
            const int c = i % nColors;
            dc.FillSolidRect(&rc, RGB(c % 256, (c / 256) * 50, 200));
        }
        dc.TextOut(2, 2, CString(u"368"));
    };
}

} // namespace

TEST(PngPictures, PaletteWhereTheColoursFitFullColourOtherwiseSamePixels)
{
    const struct {
        const char* pszName;
        CSize size;
        std::function<void(CDC&)> draw;
        bool bPalette;
    } cases[] = {
        {"box and smoothed texts", CSize(180, 71), BoxAndTexts, true},
        {"one colour", CSize(1, 4), Columns(1), true},
        {"256 colours", CSize(256, 4), Columns(256), true},
        {"257 colours", CSize(257, 4), Columns(257), false},
        {"1000 colours", CSize(1000, 4), Columns(1000), false},
        {"texts across the bands it is drawn in", CSize(200, 900), AcrossBands(false), true},
        {"too many colours from the second band on", CSize(200, 900), AcrossBands(true), false},
        // Rows go out as their band is drawn: many bands, and bands of
        // fewer rows where a row is wider than a band holds.
        {"a picture of hundreds of bands", CSize(45, 70000), BoxesDown(70000, 100), true},
        {"hundreds of bands in full colour", CSize(45, 70000), BoxesDown(70000, 1000), false},
        {"rows wider than a band of 256 holds", CSize(600000, 20), BoxAndTexts, true},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        const QString path = dir.filePath("picture.png");
        CString strError;
        ASSERT_TRUE(AfxRenderPicture(CString::FromUtf8(path.toStdString()), c.size, c.draw, strError))
            << strError.ToUtf8();
        QImageReader reader(path);
        const QImage read = reader.read();
        ASSERT_FALSE(read.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(read.format() == QImage::Format_Indexed8, c.bPalette) << read.format();
        EXPECT_EQ(read.dotsPerMeterX(), 3780); // 96 dots per inch
        EXPECT_EQ(read.dotsPerMeterY(), 3780);
        const QImage drawn = DrawnImage(c.size, c.draw);
        EXPECT_TRUE(read.convertToFormat(QImage::Format_RGB32) == drawn);
        // The rows of a tall or wide picture are compressed in pieces (on
        // several threads) and joined: one stream, every row in it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const qsizetype nRows = qsizetype(c.size.cy) * (1 + qsizetype(c.size.cx) * (c.bPalette ? 1 : 3));
        EXPECT_EQ(InflatedRows(file.readAll(), nRows).size(), nRows);
    }
}

TEST(PngPictures, PaletteImageKeepsEveryPixelOrRefusesMoreThan256Colours)
{
    for (const int nColors : {1, 2, 255, 256, 257}) {
        SCOPED_TRACE(nColors);
        const QImage drawn = DrawnImage(CSize(nColors, 4), Columns(nColors));
        const QImage indexed = AfxPaletteImage(drawn);
        if (nColors > 256) {
            EXPECT_TRUE(indexed.isNull());
            continue;
        }
        ASSERT_FALSE(indexed.isNull());
        EXPECT_EQ(indexed.colorCount(), nColors);
        EXPECT_TRUE(indexed.convertToFormat(QImage::Format_RGB32) == drawn);
        // Written and read back through a buffer, as a file would be.
        QBuffer buffer;
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(AfxWritePng(drawn, &buffer));
        QImage read;
        ASSERT_TRUE(read.loadFromData(buffer.data(), "PNG"));
        EXPECT_EQ(read.format(), QImage::Format_Indexed8);
        EXPECT_TRUE(read.convertToFormat(QImage::Format_RGB32) == drawn);
    }
}

TEST(PngPictures, ImagesOfOtherFormatsOrNoneHaveNoPaletteImage)
{
    EXPECT_TRUE(AfxPaletteImage(QImage()).isNull());
    QImage grey(4, 4, QImage::Format_Grayscale8);
    grey.fill(0);
    EXPECT_TRUE(AfxPaletteImage(grey).isNull());
}

namespace {

// The image a PNG file's bytes decode to, in 32-bit colour.
QImage Decoded(const QByteArray& file)
{
    QImage read;
    if (!read.loadFromData(file, "PNG"))
        return QImage();
    return read.convertToFormat(QImage::Format_RGB32);
}

// The length of each of a PNG file's IDAT chunks.
std::vector<qsizetype> IdatLengths(const QByteArray& file)
{
    std::vector<qsizetype> lengths;
    for (qsizetype at = 8; at + 12 <= file.size();) {
        const auto* p = reinterpret_cast<const uchar*>(file.constData() + at);
        const qsizetype nLength = (qsizetype(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        if (file.mid(at + 4, 4) == "IDAT")
            lengths.push_back(nLength);
        at += 12 + nLength;
    }
    return lengths;
}

struct CDrawnPng {
    int nErrno = -1;
    QByteArray file;
    int nDrawings = 0; // the drawing's calls, one a band
    int nOpened = 0;   // the temporary file's
};

CDrawnPng DrawPng(CSize size, const std::function<void(CDC&)>& draw, std::size_t nHeldBytes,
                  const std::function<int()>& openSpill)
{
    CDrawnPng png;
    QBuffer buffer(&png.file);
    buffer.open(QIODevice::WriteOnly);
    png.nErrno = AfxDrawPngWith(
        size, CDC::kScreenDpi,
        [&](CDC& dc) {
            ++png.nDrawings;
            draw(dc);
        },
        &buffer, nHeldBytes,
        [&] {
            ++png.nOpened;
            return openSpill();
        });
    return png;
}

} // namespace

TEST(PngPictures, RowsBeyondTheMemoryBoundWaitInATemporaryFileAndEachBandIsDrawnOnce)
{
    QTemporaryDir dir;
    const std::string strFolder = dir.path().toStdString();
    const auto unnamed = [&] { return AfxOpenUnnamedFile(strFolder); };
    const struct {
        const char* pszName;
        CSize size;
        std::function<void(CDC&)> draw;
        int nBands;
        bool bPalette;
    } cases[] = {
        {"hundreds of bands", CSize(45, 70000), BoxesDown(70000, 100), 274, true},
        {"texts across the bands", CSize(200, 900), AcrossBands(false), 4, true},
        // The colours overflow in the third band: the rows held so far are
        // let go, and the picture is drawn again in full colour.
        {"too many colours from the second band on", CSize(200, 900), AcrossBands(true), 3 + 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        const CDrawnPng held = DrawPng(c.size, c.draw, std::size_t(1) << 30, [] {
            errno = EACCES;
            return -1;
        });
        ASSERT_EQ(held.nErrno, 0);
        EXPECT_EQ(held.nOpened, 0);
        EXPECT_EQ(held.nDrawings, c.nBands);
        // A bound of one byte: every compressed row goes to the file.
        const CDrawnPng spilled = DrawPng(c.size, c.draw, 1, unnamed);
        ASSERT_EQ(spilled.nErrno, 0);
        EXPECT_EQ(spilled.nOpened, c.bPalette ? 1 : 0); // (no chunk was full before the colours overflowed)
        EXPECT_EQ(spilled.nDrawings, c.nBands);
        const QImage drawn = DrawnImage(c.size, c.draw);
        EXPECT_TRUE(Decoded(held.file) == drawn);
        EXPECT_TRUE(Decoded(spilled.file) == drawn);
        if (c.bPalette) {
            // The same stream, in one chunk when held, else in chunks of 64 kB.
            const qsizetype nRows = qsizetype(c.size.cy) * (1 + c.size.cx);
            EXPECT_EQ(InflatedRows(spilled.file, nRows), InflatedRows(held.file, nRows));
            EXPECT_EQ(IdatLengths(held.file).size(), 1u);
            for (const qsizetype nLength : IdatLengths(spilled.file))
                EXPECT_LE(nLength, 65536);
        }
    }
    // The temporary file has no name: nothing is left in its folder.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST(PngPictures, ATemporaryFileThatFailsFailsThePictureWithItsReason)
{
    const struct {
        const char* pszName;
        std::function<int()> open;
        int nErrno;
    } cases[] = {
        {"a full disk", [] { return ::open("/dev/full", O_WRONLY | O_CLOEXEC); }, ENOSPC},
        {"no file could be made", [] { return AfxOpenUnnamedFile("/nonexistent-folder/of-no-one"); }, ENOENT},
        {"refused without a reason", [] { errno = 0; return -1; }, EIO},
        {"a file that cannot be written", [] { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }, EBADF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        const CDrawnPng png = DrawPng(CSize(45, 70000), BoxesDown(70000, 100), 1, c.open);
        EXPECT_EQ(png.nErrno, c.nErrno);
        EXPECT_EQ(png.nOpened, 1);
        EXPECT_TRUE(Decoded(png.file).isNull()); // no picture, not a partial one
    }
}

TEST(PngPictures, APictureDrawnOnceMakesNoTextImagesAndHasTheirPixels)
{
    // Texts that come again and again (a whole band of them) over an
    // opaque background, which a repaint would copy from their images.
    const auto texts = [](CDC& dc) {
        for (int y = 0; y < 600; y += 40)
            BoxAndTextsAt(dc, y);
    };
    const qsizetype nKeptBefore = AfxKeptTextImageBytes();
    QByteArray file;
    QBuffer buffer(&file);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_EQ(AfxDrawPng(CSize(180, 640), CDC::kScreenDpi, texts, &buffer, QDir::tempPath().toStdString()), 0);
    EXPECT_EQ(AfxKeptTextImageBytes(), nKeptBefore);
    const QImage drawn = DrawnImage(CSize(180, 640), texts); // through the kept images
    EXPECT_GT(AfxKeptTextImageBytes(), nKeptBefore);
    EXPECT_TRUE(Decoded(file) == drawn);
}
