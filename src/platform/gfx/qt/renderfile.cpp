#include "renderfile.h"

#include "atomicdevice_p.h"
#include "atomicfile.h"
#include "dc.h"
#include "endedpainter_p.h"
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

#include <cerrno>
#include <sys/stat.h>
#include <new>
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
    // A pipe or a device (korvalith --render /dev/stdout | viewer) has no
    // extension to go by: it gets PNG, written in place.
    struct stat st {};
    if (::stat(strPath.ToSystem().c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode)))
        return AfxPictureFormat::Png;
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
        AfxDrawSafely(dc, draw);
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

namespace {

BOOL RenderPicture(const CString& strPath, CSize size, const std::function<void(CDC&)>& draw, CString& strError)
{
    const QString path = AfxToQString(strPath.ToDisplay());
    const AfxPictureFormat format = AfxPictureFormatFromPath(strPath);
    if (format == AfxPictureFormat::Unknown)
        return Fail(strError, QStringLiteral("\"%1\"은(는) 그림 파일의 확장자(.png, .svg, .pdf)로 끝나지 않습니다.").arg(path));
    const int cx = size.cx > 0 ? size.cx : 1;
    const int cy = size.cy > 0 ? size.cy : 1;

    // The file is written whole or not at all (atomicfile.h): a folder of
    // that name, a read-only file and a pipe nobody reads are refused by
    // name; a device or a pipe (/dev/stdout) is written in place.
    CAtomicFile file;
    if (const int nErrno = file.Open(strPath.ToSystem(), CAtomicFile::writeSpecialInPlace))
        return Fail(strError, CannotWrite(path, nErrno));

    bool bDrawn = false;
    int nErrno = 0;
    try {
    CAtomicFileDevice device(file);
    switch (format) {
    case AfxPictureFormat::Png: {
        // Encoded in memory, then written: a write error inside the PNG
        // library would reach the terminal as its own English text.
        QByteArray png;
        QBuffer buffer(&png);
        bDrawn = buffer.open(QIODevice::WriteOnly) && AfxDrawPng(CSize(cx, cy), CDC::kScreenDpi, draw, &buffer);
        if (!bDrawn)
            nErrno = ENOMEM; // the picture or its encoding did not fit in memory
        bDrawn = bDrawn && file.Write(png.constData(), static_cast<size_t>(png.size()));
        break;
    }
    case AfxPictureFormat::Svg: {
        CSvgDC dc(CSize(cx, cy));
        AfxDrawSafely(dc, draw);
        const std::string text = dc.GetDocumentText();
        bDrawn = file.Write(text.data(), text.size());
        break;
    }
    case AfxPictureFormat::Pdf: {
        QPdfWriter writer(&device);
        writer.setResolution(CDC::kScreenDpi); // one unit is one dot
        writer.setCreator(QCoreApplication::applicationName());
        // Readers refuse pages beyond 14400 units (200 inches): a taller or
        // wider drawing goes on several pages, cut between its boxes as
        // printing cuts it.
        const std::vector<QRect> pages = PdfPages(writer, draw, cx, cy);
        // Ended here, never by a destructor (endedpainter_p.h): a new page
        // and the end write inside Qt, where memory can run out too.
        CEndedPainter painter;
        bool bPages = true;
        try {
            for (size_t i = 0; bPages && i < pages.size(); ++i) {
                const QRect& page = pages[i];
                const QPageLayout layout(QPageSize(QSizeF(page.width() * 72.0 / CDC::kScreenDpi,
                                                          page.height() * 72.0 / CDC::kScreenDpi),
                                                   QPageSize::Point, QString(), QPageSize::ExactMatch),
                                         QPageLayout::Portrait, QMarginsF());
                bPages = writer.setPageLayout(layout) && (i == 0 ? painter->begin(&writer) : writer.newPage());
                if (!bPages)
                    break;
                painter->save();
                painter->translate(-page.left(), -page.top());
                painter->setClipRect(page);
                CQtPainterBackend backend(&*painter, CDC::kScreenDpi);
                CPrintBandBackend band(&backend, &writer);
                band.SetBand(page);
                CDC dc(&band);
                AfxDrawSafely(dc, draw);
                dc.AttachBackend(nullptr);
                painter->restore();
            }
        } catch (const std::bad_alloc&) {
            nErrno = ENOMEM;
        }
        bDrawn = painter.End() && bPages && nErrno == 0;
        if (painter.RanOutOfMemory())
            nErrno = ENOMEM;
        break;
    }
    case AfxPictureFormat::Unknown:
        break;
    }
    if (!device.Finish())
        bDrawn = false;
    } catch (const std::bad_alloc&) {
        nErrno = ENOMEM;
        bDrawn = false;
    }
    if (!bDrawn) {
        // The system's reason when writing failed, else what the drawing met.
        if (file.Error())
            nErrno = file.Error();
        file.Abort();
        return Fail(strError, CannotWrite(path, nErrno));
    }
    if (const int nCommit = file.Commit())
        return Fail(strError, CannotWrite(path, nCommit));
    return TRUE;
}

} // namespace

BOOL AfxRenderPicture(const CString& strPath, CSize size, const std::function<void(CDC&)>& draw, CString& strError)
{
    // Made before it is needed: when memory runs out, the message still fits.
    static const CString s_strNoMemory(u"그림 파일을 쓸 수 없습니다. 메모리가 부족합니다.");
    try {
        return RenderPicture(strPath, size, draw, strError);
    } catch (const std::bad_alloc&) {
        // Nothing was left behind: the writer removed its temporary file.
        strError = s_strNoMemory;
        return FALSE;
    }
}
