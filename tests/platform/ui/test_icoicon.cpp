// Window icons from .ico bytes, decoded when first asked for: the icon shows
// what an icon of every image of the file shows, and bytes that are not an
// icon file give no icon. What the platform's decoder does not read goes to
// Qt's readers.
#include "icoicon_p.h"

#include <QBuffer>
#include <QFile>
#include <QPixmap>
#include <gtest/gtest.h>

#include <vector>

namespace {
QByteArray ProgramIcon()
{
    QFile file(QStringLiteral(KORVALITH_SOURCE_DIR "/src/app/res/korvalith.ico"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::vector<QImage> DecodeAll(const QByteArray& data)
{
    std::vector<QImage> images;
    for (const AfxIconFileImage& image : AfxImagesOfIconFile(data))
        images.push_back(image.image);
    return images;
}
} // namespace

// The icon an eager decode makes: every image of the file added in turn.
TEST(IcoIcon, ShowsWhatAnIconOfEveryImageShowsPixelForPixel)
{
    const QByteArray data = ProgramIcon();
    ASSERT_FALSE(data.isEmpty());
    const std::vector<QImage> images = DecodeAll(data);
    ASSERT_GT(images.size(), 1u);
    QIcon expected;
    for (const QImage& image : images)
        expected.addPixmap(QPixmap::fromImage(image));

    const QIcon icon = AfxIconOfIcoData(data);
    const QIcon copy = icon; // made before anything was decoded
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), expected.availableSizes());
    for (const QSize size : {QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48), QSize(64, 64)}) {
        SCOPED_TRACE(size.width());
        const QImage want = expected.pixmap(size).toImage();
        EXPECT_EQ(icon.pixmap(size).toImage(), want);
        EXPECT_EQ(copy.pixmap(size).toImage(), want);
        EXPECT_EQ(icon.actualSize(size), expected.actualSize(size));
        EXPECT_EQ(icon.pixmap(size, QIcon::Disabled).toImage(), expected.pixmap(size, QIcon::Disabled).toImage());
    }
}

TEST(IcoIcon, BytesThatAreNotAnIconGiveNone)
{
    for (const QByteArray& data : {QByteArray(), QByteArray("\x00\x00\x01", 3), QByteArray("\x89PNG\r\n\x1a\n", 8),
                                   QByteArray("\x00\x00\x02\x00\x01\x00", 6), QByteArray("\x00\x00\x01\x00\x00\x00", 6)})
        EXPECT_TRUE(AfxIconOfIcoData(data).isNull()) << data.toHex().constData();
}

TEST(IcoIcon, AHeaderWithNoImageBehindItDrawsNothing)
{
    const QIcon icon = AfxIconOfIcoData(QByteArray("\x00\x00\x01\x00\x01\x00garbage", 13));
    EXPECT_TRUE(icon.pixmap(QSize(16, 16)).isNull());
    EXPECT_TRUE(icon.isNull()); // once decoding found no image
}

// Kinds the platform's decoder leaves to Qt's readers still give their
// pictures: an icon file with a PNG image inside, an RLE-compressed bitmap.
TEST(IcoIcon, WhatThePlatformDoesNotDecodeQtStillReads)
{
    QImage picture(24, 24, QImage::Format_ARGB32);
    picture.fill(qRgba(10, 120, 200, 255));
    picture.setPixel(3, 5, qRgba(0, 0, 0, 0));
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&out, "PNG"));
    QByteArray ico("\x00\x00\x01\x00\x01\x00", 6);
    const char entry[] = {24, 24, 0, 0, 1, 0, 32, 0};
    ico.append(entry, sizeof entry);
    const auto put32 = [&ico](quint32 v) {
        for (int i = 0; i < 4; ++i)
            ico.append(char((v >> (8 * i)) & 0xFF));
    };
    put32(quint32(png.size()));
    put32(6 + 16);
    ico.append(png);
    const std::vector<AfxIconFileImage> images = AfxImagesOfIconFile(ico);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].image.convertToFormat(QImage::Format_ARGB32), picture);
    EXPECT_EQ(AfxIconOfIcoData(ico).pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_ARGB32), picture);

    // A 2 x 1 bitmap of 8 bits, RLE8: one run of two pixels of colour 1.
    QByteArray bmp("BM", 2);
    const auto put = [&bmp](quint32 v, int nBytes) {
        for (int i = 0; i < nBytes; ++i)
            bmp.append(char((v >> (8 * i)) & 0xFF));
    };
    const quint32 nBitsAt = 14 + 40 + 2 * 4;
    put(nBitsAt + 4, 4);
    put(0, 4);
    put(nBitsAt, 4);
    put(40, 4);
    put(2, 4);
    put(1, 4);
    put(1, 2);
    put(8, 2);
    put(1, 4); // BI_RLE8
    put(4, 4);
    put(0, 4);
    put(0, 4);
    put(2, 4);
    put(0, 4);
    put(0x00000000, 4);   // colour 0: black
    put(0x0000FF00u, 4);  // colour 1: green
    bmp.append("\x02\x01\x00\x01", 4); // two pixels of colour 1, end of bitmap
    const QImage strip = AfxImageOfBitmapFile(reinterpret_cast<const BYTE*>(bmp.constData()), std::size_t(bmp.size()));
    ASSERT_FALSE(strip.isNull());
    EXPECT_EQ(strip.size(), QSize(2, 1));
    EXPECT_EQ(strip.pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(strip.pixel(1, 0), qRgb(0, 255, 0));
}
