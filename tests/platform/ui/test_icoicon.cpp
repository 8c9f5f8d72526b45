// Window icons from .ico bytes, decoded when first asked for: the icon shows
// what an icon of every image of the file shows, and bytes that are not an
// icon file give no icon.
#include "icoicon_p.h"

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
