/*
 * Turns the bytes of icon and bitmap files into Qt images, icons and pixmaps. Decoding tries the
 * DIB decoder first and falls back to Qt's image reader when that refuses the data. Icons are
 * deferred: the QIcon handed out wraps an engine whose clones share one holder, and the file is
 * decoded only when a request first needs the icon. A pixmap of one size is instead decoded at
 * once, from the best matching image in the file.
 */
#include "icoicon_p.h"

#include "dib.h"
#include "resources.h"

#include <QBuffer>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace {
QImage ImageOfPicture(const AFX_DIB_PICTURE& picture)
{
    QImage image(picture.nWidth, picture.nHeight, QImage::Format_ARGB32);
    if (image.isNull())
        return image; // no memory for it
    // Row y starts at pixel y * nWidth: in a picture 16 wide, row 2 starts at pixel 32 and 64
    // bytes are copied. The casts come before the multiplication so that it is not done in int.
    for (int y = 0; y < picture.nHeight; ++y)
        std::memcpy(image.scanLine(y), picture.pixels.data() + std::size_t(y) * std::size_t(picture.nWidth),
                    std::size_t(picture.nWidth) * sizeof(std::uint32_t));
    return image;
}
} // namespace

QImage AfxImageOfBitmapFile(const BYTE* pData, std::size_t nSize)
{
    AFX_DIB_PICTURE picture;
    if (AfxDecodeBitmapFile(pData, nSize, &picture))
        return ImageOfPicture(picture);
    QImage image;
    // loadFromData takes an int length, so a larger size would be cut by the cast; such data, like
    // null data, gives a null image.
    if (pData && nSize <= std::size_t(std::numeric_limits<int>::max()))
        image.loadFromData(pData, static_cast<int>(nSize), "BMP");
    return image;
}

std::vector<AfxIconFileImage> AfxImagesOfIconFile(const QByteArray& data)
{
    std::vector<AfxIconFileImage> images;
    std::vector<AFX_DIB_PICTURE> pictures;
    if (AfxDecodeIconFile(reinterpret_cast<const BYTE*>(data.constData()), static_cast<std::size_t>(data.size()),
                          &pictures)) {
        // A picture whose image could not be allocated is left out, so the list can be shorter
        // than the file's, or empty, without Qt's reader being tried.
        for (const AFX_DIB_PICTURE& picture : pictures) {
            QImage image = ImageOfPicture(picture);
            if (!image.isNull())
                images.push_back({std::move(image), picture.wBitCount});
        }
        return images;
    }
    // PNG images inside, compressed bits and the like.
    QByteArray bytes = data;
    // QBuffer wants a pointer to a non-const array, hence the copy, which must outlive both buffer
    // and reader.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    do {
        QImage image = reader.read();
        if (!image.isNull()) {
            // Taken before the move below, since the initializers run left to right and a
            // moved-from image has lost its depth. This is the depth of the decoded image, not one
            // read from the file's entry.
            const int nBitCount = image.depth();
            images.push_back({std::move(image), nBitCount});
        }
    } while (reader.jumpToNextImage());
    return images;
}

namespace {
// The icon a deferred icon stands for, made on the first request, once for
// all the copies of one icon.
class CDeferredIcon {
public:
    explicit CDeferredIcon(std::function<QIcon()> make) : m_make(std::move(make)) {}

    // Asked from inside the toolkit, where no exception may pass: memory
    // running out while the icon is made leaves this request without an
    // image, and the next one tries again.
    QIcon& Icon()
    {
        if (!m_bMade) {
            try {
                m_icon = m_make();
            } catch (const std::bad_alloc&) {
                // Static because a reference is returned, and reset each time because addPixmap or
                // addFile may have changed it through an earlier one.
                static QIcon s_none;
                s_none = QIcon();
                return s_none;
            }
            m_bMade = true;
            // Frees what the function captured, such as the bytes of the icon file, which are not
            // needed again.
            m_make = nullptr;
        }
        return m_icon;
    }
    bool IsMade() const { return m_bMade; }

private:
    std::function<QIcon()> m_make;
    QIcon m_icon;
    // Kept apart from m_icon.isNull(), so that a file that gave no images is not decoded again at
    // each request.
    bool m_bMade = false;
};

// Hands every request to the icon, making it on the first one.
class CDeferredIconEngine : public QIconEngine {
public:
    explicit CDeferredIconEngine(std::shared_ptr<CDeferredIcon> pIcon) : m_pIcon(std::move(pIcon)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        m_pIcon->Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // The ratio 1.0 makes size count in pixels; without it QIcon would apply the application's
        // device pixel ratio.
        return m_pIcon->Icon().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return m_pIcon->Icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_pIcon->Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_pIcon->Icon().availableSizes(mode, state);
    }
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override
    {
        // Icon() makes the icon first; a pixmap added before that would be lost when m_icon is
        // assigned.
        m_pIcon->Icon().addPixmap(pixmap, mode, state);
    }
    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        m_pIcon->Icon().addFile(fileName, size, mode, state);
    }
    // Not null until the icon made is: asking must not make it.
    bool isNull() override { return m_pIcon->IsMade() && m_pIcon->Icon().isNull(); }
    QString key() const override { return QStringLiteral("AfxDeferredIconEngine"); }
    // The clone shares the holder, so whichever copy asks first makes the icon for all of them.
    QIconEngine* clone() const override { return new CDeferredIconEngine(m_pIcon); }

private:
    std::shared_ptr<CDeferredIcon> m_pIcon;
};

} // namespace

QIcon AfxDeferredIcon(std::function<QIcon()> make)
{
    return QIcon(new CDeferredIconEngine(std::make_shared<CDeferredIcon>(std::move(make))));
}

namespace {
// The header of an icon file: reserved 0, type 1 (icon), at least one image.
bool LooksLikeIcoFile(const QByteArray& data)
{
    if (data.size() < 6)
        return false;
    const auto byte = [&](int i) { return static_cast<unsigned char>(data[i]); };
    // The count is two bytes, low byte first: 256 images are stored as 0, 1, so both bytes must be
    // looked at.
    return byte(0) == 0 && byte(1) == 0 && byte(2) == 1 && byte(3) == 0 && (byte(4) | byte(5)) != 0;
}
} // namespace

QIcon AfxIconOfIcoData(const QByteArray& data)
{
    // Checked now because a deferred icon does not report null until it is made; this way a caller
    // learns at once that the data has no icon header.
    if (!LooksLikeIcoFile(data))
        return QIcon();
    // The capture by value keeps the bytes alive until the first request, long after the caller's
    // array may be gone.
    return AfxDeferredIcon([data] {
        QIcon icon;
        for (const AfxIconFileImage& image : AfxImagesOfIconFile(data))
            icon.addPixmap(QPixmap::fromImage(image.image));
        return icon;
    });
}

QIcon AfxIconOfResource(UINT nID)
{
    std::vector<BYTE> bytes;
    if (!AfxLoadIconFile(nID, &bytes))
        return QIcon();
    // This QByteArray constructor copies the bytes, which the deferred icon needs after the local
    // vector is destroyed.
    return AfxIconOfIcoData(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
}

QPixmap AfxIconPixmapOfResource(UINT nIconID, int nSize)
{
    std::vector<BYTE> icoFile;
    if (!AfxLoadIconFile(nIconID, &icoFile))
        return QPixmap();
    const QByteArray bytes(reinterpret_cast<const char*>(icoFile.data()), static_cast<qsizetype>(icoFile.size()));
    QImage best;
    int nBestDepth = -1;
    for (const AfxIconFileImage& entry : AfxImagesOfIconFile(bytes)) {
        const QImage& image = entry.image;
        const bool bRightSize = image.width() == nSize && image.height() == nSize;
        const bool bBestSize = best.isNull() || (best.width() != nSize && bRightSize);
        // With nSize 32 and images of 16x16 at 32 bits, 32x32 at 4 and 32x32 at 32, the first is
        // taken because best is null, the second for its size despite its depth, the third for its
        // greater depth. Equal depths keep the earlier image. If none has the right size, the
        // first one stays.
        if (bBestSize || (bRightSize && entry.nBitCount > nBestDepth)) {
            best = image;
            nBestDepth = entry.nBitCount;
        }
    }
    if (best.isNull())
        return QPixmap();
    // Keeping the aspect ratio means the result can be smaller than nSize on one side: 64x32
    // becomes 32x16 for nSize 32.
    if (best.width() != nSize || best.height() != nSize)
        best = best.scaled(nSize, nSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return QPixmap::fromImage(best);
}
