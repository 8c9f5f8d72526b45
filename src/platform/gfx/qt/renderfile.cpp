#include "renderfile.h"

#include "dc.h"
#include "pageband_p.h"
#include "pngwriter_p.h"
#include "texts.h"
#include "qtstring_p.h"
#include "qtpainterdc_p.h"
#include "svgdc.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <cerrno>
#include <vector>

AfxPictureFormat AfxPictureFormatFromPath(const CString& strPath)
{
    const QString suffix = QFileInfo(AfxToQString(strPath)).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return AfxPictureFormat::Png;
    if (suffix == QLatin1String("svg"))
        return AfxPictureFormat::Svg;
    if (suffix == QLatin1String("pdf"))
        return AfxPictureFormat::Pdf;
    return AfxPictureFormat::Unknown;
}

namespace {

bool Fail(CString& strError, const QString& message)
{
    strError = AfxFromQString(message);
    return false;
}

// "그림 파일 "x.png"에 쓸 수 없습니다." with the system's reason when it gave one.
QString CannotWrite(const QString& path, int nErrno)
{
    QString message = QStringLiteral("그림 파일 \"%1\"에 쓸 수 없습니다.").arg(path);
    if (nErrno != 0)
        message += QLatin1Char(' ') + AfxToQString(AfxErrnoText(nErrno));
    return message;
}

// The largest page side of a PDF picture: 14400 points, in units.
constexpr int kMaxPdfPage = 14400 * CDC::kScreenDpi / 72;

// The pages of a PDF picture, in drawing units: the drawing measured, then
// cut across and down between its items.
std::vector<QRect> PdfPages(QPaintDevice& device, const std::function<void(CDC&)>& draw, int cx, int cy)
{
    if (cx <= kMaxPdfPage && cy <= kMaxPdfPage)
        return {QRect(0, 0, cx, cy)};
    CPrintBandBackend measure(nullptr, &device);
    {
        CDC dc(&measure);
        draw(dc);
        dc.AttachBackend(nullptr);
    }
    std::vector<std::pair<int, int>> spansX;
    std::vector<std::pair<int, int>> spansY;
    for (const QRect& r : measure.Items()) {
        spansX.emplace_back(r.left(), r.right() + 1);
        spansY.emplace_back(r.top(), r.bottom() + 1);
    }
    std::vector<QRect> pages;
    for (const AfxPrintBand& y : AfxCutIntoBands(std::move(spansY), cy, kMaxPdfPage))
        for (const AfxPrintBand& x : AfxCutIntoBands(spansX, cx, kMaxPdfPage))
            pages.emplace_back(QPoint(x.nBegin, y.nBegin), QPoint(x.nEnd - 1, y.nEnd - 1));
    return pages;
}

} // namespace

BOOL AfxRenderPicture(const CString& strPath, CSize size, const std::function<void(CDC&)>& draw, CString& strError)
{
    const QString path = AfxToQString(strPath);
    const AfxPictureFormat format = AfxPictureFormatFromPath(strPath);
    if (format == AfxPictureFormat::Unknown)
        return Fail(strError, QStringLiteral("\"%1\"은(는) 그림 파일의 확장자(.png, .svg, .pdf)로 끝나지 않습니다.").arg(path));
    const int cx = size.cx > 0 ? size.cx : 1;
    const int cy = size.cy > 0 ? size.cy : 1;

    // A folder of that name: said as such (opening beside it would report
    // only that some file is missing).
    if (QFileInfo(path).isDir())
        return Fail(strError, CannotWrite(path, EISDIR));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Fail(strError, CannotWrite(path, errno));

    bool bDrawn = false;
    switch (format) {
    case AfxPictureFormat::Png: {
        // Encoded in memory, then written: a write error inside the PNG
        // library would reach the terminal as its own English text.
        QByteArray png;
        QBuffer buffer(&png);
        bDrawn = buffer.open(QIODevice::WriteOnly) && AfxDrawPng(CSize(cx, cy), CDC::kScreenDpi, draw, &buffer);
        errno = 0;
        bDrawn = bDrawn && file.write(png) == png.size();
        break;
    }
    case AfxPictureFormat::Svg: {
        CSvgDC dc(CSize(cx, cy));
        draw(dc);
        const std::string text = dc.GetDocumentText();
        errno = 0;
        bDrawn = file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
        break;
    }
    case AfxPictureFormat::Pdf: {
        QPdfWriter writer(&file);
        writer.setResolution(CDC::kScreenDpi); // one unit is one dot
        writer.setCreator(QCoreApplication::applicationName());
        // Readers refuse pages beyond 14400 units (200 inches): a taller or
        // wider drawing goes on several pages, cut between its boxes as
        // printing cuts it.
        const std::vector<QRect> pages = PdfPages(writer, draw, cx, cy);
        QPainter painter;
        for (size_t i = 0; i < pages.size(); ++i) {
            const QRect& page = pages[i];
            const QPageLayout layout(QPageSize(QSizeF(page.width() * 72.0 / CDC::kScreenDpi,
                                                      page.height() * 72.0 / CDC::kScreenDpi),
                                               QPageSize::Point, QString(), QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF());
            if (!writer.setPageLayout(layout))
                return Fail(strError, CannotWrite(path, 0));
            if (i == 0 ? !painter.begin(&writer) : !writer.newPage())
                return Fail(strError, CannotWrite(path, 0));
            painter.save();
            painter.translate(-page.left(), -page.top());
            painter.setClipRect(page);
            CQtPainterBackend backend(&painter, CDC::kScreenDpi);
            CPrintBandBackend band(&backend, &writer);
            band.SetBand(page);
            CDC dc(&band);
            draw(dc);
            dc.AttachBackend(nullptr);
            painter.restore();
        }
        bDrawn = painter.end();
        break;
    }
    case AfxPictureFormat::Unknown:
        break;
    }
    if (!bDrawn) {
        const int nErrno = errno; // the system's reason when writing failed, 0 otherwise
        file.cancelWriting();
        return Fail(strError, CannotWrite(path, nErrno));
    }
    if (!file.commit())
        return Fail(strError, CannotWrite(path, errno));
    return TRUE;
}
