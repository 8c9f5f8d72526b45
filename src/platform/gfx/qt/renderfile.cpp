#include "renderfile.h"

#include "atomicdevice_p.h"
#include "atomicfile.h"
#include "dc.h"
#include "texts.h"
#include "qtstring_p.h"
#include "qtpainterdc_p.h"
#include "svgdc.h"

#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cerrno>
#include <memory>
#include <new>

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

// Draws through the painter and ends it; FALSE when the painter failed.
// The context lets go of the painter before an exception leaves, and the
// painter is ended outside the unwinding, so that nothing throws from a
// destructor; a failed allocation comes back as ENOMEM.
bool DrawWithPainter(QPainter& painter, const std::function<void(CDC&)>& draw, int nDpi, int& nErrno)
{
    bool bOk = false;
    try {
        CQtPainterBackend backend(&painter, nDpi);
        CDC dc(&backend);
        try {
            draw(dc);
        } catch (...) {
            dc.AbandonSelection();
            throw;
        }
        dc.AttachBackend(nullptr);
        bOk = painter.end();
    } catch (const std::bad_alloc&) {
        nErrno = ENOMEM;
    }
    if (painter.isActive()) {
        try {
            painter.end();
        } catch (...) {
        }
        bOk = false;
    }
    return bOk;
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

    // The file is written whole or not at all (atomicfile.h); a device or a
    // pipe (/dev/stdout) is written in place.
    CAtomicFile file;
    if (const int nErrno = file.Open(strPath.ToSystem(), CAtomicFile::writeSpecialInPlace))
        return Fail(strError, CannotWrite(path, nErrno));

    bool bDrawn = false;
    int nErrno = 0;
    try {
        CAtomicFileDevice device(file);
        switch (format) {
        case AfxPictureFormat::Png: {
            QImage image(cx, cy, QImage::Format_RGB32);
            if (image.isNull()) {
                nErrno = ENOMEM; // too big a picture for the memory
                break;
            }
            image.setDotsPerMeterX(3780); // 96 dots per inch
            image.setDotsPerMeterY(3780);
            image.fill(Qt::white);
            QPainter painter;
            if (!painter.begin(&image)) {
                nErrno = ENOMEM;
                break;
            }
            bDrawn = DrawWithPainter(painter, draw, CDC::kScreenDpi, nErrno) && image.save(&device, "PNG");
            break;
        }
        case AfxPictureFormat::Svg: {
            CSvgDC dc(CSize(cx, cy));
            try {
                draw(dc);
            } catch (...) {
                dc.AbandonSelection();
                throw;
            }
            const std::string text = dc.GetDocumentText();
            bDrawn = file.Write(text.data(), text.size());
            break;
        }
        case AfxPictureFormat::Pdf: {
            QPdfWriter writer(&device);
            writer.setResolution(CDC::kScreenDpi); // one unit is one dot
            writer.setPageLayout(QPageLayout(QPageSize(QSizeF(cx * 72.0 / CDC::kScreenDpi, cy * 72.0 / CDC::kScreenDpi),
                                                       QPageSize::Point, QString(), QPageSize::ExactMatch),
                                             QPageLayout::Portrait, QMarginsF()));
            writer.setCreator(QStringLiteral("Korvalith"));
            QPainter painter;
            if (!painter.begin(&writer))
                break;
            bDrawn = DrawWithPainter(painter, draw, CDC::kScreenDpi, nErrno);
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
        nErrno = file.Error() ? file.Error() : nErrno;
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
