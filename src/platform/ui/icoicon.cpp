#include "icoicon_p.h"

#include "resource.h"

#include <QBuffer>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

#include <memory>
#include <vector>

namespace {
// The images, decoded once for all the copies of one icon.
class CIcoImages {
public:
    explicit CIcoImages(QByteArray data) : m_data(std::move(data)) {}

    QIcon& Icon()
    {
        if (!m_bDecoded) {
            m_bDecoded = true;
            QBuffer buffer(&m_data);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer, "ico");
            do {
                const QImage image = reader.read();
                if (!image.isNull())
                    m_icon.addPixmap(QPixmap::fromImage(image));
            } while (reader.jumpToNextImage());
        }
        return m_icon;
    }
    bool IsDecoded() const { return m_bDecoded; }

private:
    QByteArray m_data;
    QIcon m_icon;
    bool m_bDecoded = false;
};

// Hands every request to the icon of the decoded images, decoding them on
// the first one.
class CIcoIconEngine : public QIconEngine {
public:
    explicit CIcoIconEngine(std::shared_ptr<CIcoImages> pImages) : m_pImages(std::move(pImages)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        m_pImages->Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_pImages->Icon().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return m_pImages->Icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_pImages->Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_pImages->Icon().availableSizes(mode, state);
    }
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override
    {
        m_pImages->Icon().addPixmap(pixmap, mode, state);
    }
    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        m_pImages->Icon().addFile(fileName, size, mode, state);
    }
    // Not null until decoding finds no image: asking must not decode.
    bool isNull() override { return m_pImages->IsDecoded() && m_pImages->Icon().isNull(); }
    QString key() const override { return QStringLiteral("AfxIcoIconEngine"); }
    QIconEngine* clone() const override { return new CIcoIconEngine(m_pImages); }

private:
    std::shared_ptr<CIcoImages> m_pImages;
};

// The header of an icon file: reserved 0, type 1 (icon), at least one image.
bool LooksLikeIcoFile(const QByteArray& data)
{
    if (data.size() < 6)
        return false;
    const auto byte = [&](int i) { return static_cast<unsigned char>(data[i]); };
    return byte(0) == 0 && byte(1) == 0 && byte(2) == 1 && byte(3) == 0 && (byte(4) | byte(5)) != 0;
}
} // namespace

QIcon AfxIconOfIcoData(const QByteArray& data)
{
    if (!LooksLikeIcoFile(data))
        return QIcon();
    return QIcon(new CIcoIconEngine(std::make_shared<CIcoImages>(data)));
}

QIcon AfxIconOfResource(UINT nID)
{
    std::vector<BYTE> bytes;
    if (!AfxLoadIconFile(nID, &bytes))
        return QIcon();
    return AfxIconOfIcoData(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
}

QPixmap AfxIconPixmapOfResource(UINT nIconID, int nSize)
{
    std::vector<BYTE> icoFile;
    if (!AfxLoadIconFile(nIconID, &icoFile))
        return QPixmap();
    QByteArray bytes(reinterpret_cast<const char*>(icoFile.data()), static_cast<qsizetype>(icoFile.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    QImage best;
    int nBestDepth = -1;
    for (int i = 0; i < reader.imageCount(); ++i) {
        if (!reader.jumpToImage(i))
            break;
        const QImage image = reader.read();
        if (image.isNull())
            continue;
        const bool bRightSize = image.width() == nSize && image.height() == nSize;
        const bool bBestSize = best.isNull() || (best.width() != nSize && bRightSize);
        const int nDepth = image.depth();
        if (bBestSize || (bRightSize && nDepth > nBestDepth)) {
            best = image;
            nBestDepth = nDepth;
        }
    }
    if (best.isNull())
        return QPixmap();
    if (best.width() != nSize || best.height() != nSize)
        best = best.scaled(nSize, nSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return QPixmap::fromImage(best);
}
