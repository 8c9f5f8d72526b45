#include "toolkitrenderfile.h"

#include "atomicdevice_p.h"
#include "atomicfile.h"
#include "dc.h"
#include "endedpainter_p.h"
#include "pageband_p.h"
#include "pngwriter_p.h"
#include "qtpainterdc_p.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <new>
#include <vector>

namespace {

// The largest page side of a PDF picture: 14400 points, in units.
constexpr int kMaxPdfPage = 14400 * CDC::kScreenDpi / 72;

// The pages of a PDF picture, in drawing units: the drawing measured, then
// cut across and down between its items.
std::vector<QRect> PdfPages(QPaintDevice& device, const std::function<void(CDC&)>& draw, int cx, int cy)
{
    if (cx <= kMaxPdfPage && cy <= kMaxPdfPage)
        return {QRect(0, 0, cx, cy)};
    CPrintBandBackend measure(nullptr, &device);
    if (cx <= kMaxPdfPage)
        measure.MeasureDownOnly();
    {
        CDC dc(&measure);
        AfxDrawPictureSafely(dc, draw);
        dc.AttachBackend(nullptr);
    }
    const std::vector<AfxPrintBand> across = AfxCutIntoBands(measure.SpansX().Merged(), cx, kMaxPdfPage);
    const std::vector<AfxPrintBand> down = AfxCutIntoBands(measure.SpansY().Merged(), cy, kMaxPdfPage);
    std::vector<QRect> pages;
    pages.reserve(across.size() * down.size());
    for (const AfxPrintBand& y : down)
        for (const AfxPrintBand& x : across)
            pages.emplace_back(QPoint(x.nBegin, y.nBegin), QPoint(x.nEnd - 1, y.nEnd - 1));
    return pages;
}

// Where a PNG picture's rows wait while its colours are found.
std::string SpillFolder(const CAtomicFile& file)
{
    if (!file.WritesInPlace()) {
        const std::string& strTarget = file.TargetPath();
        const std::size_t nSlash = strTarget.rfind('/');
        if (nSlash == std::string::npos)
            return ".";
        return nSlash == 0 ? "/" : strTarget.substr(0, nSlash);
    }
    const char* pszTemp = std::getenv("TMPDIR");
    return pszTemp && *pszTemp ? pszTemp : "/tmp";
}

// The toolkit's formats: PNG through the palette writer, PDF through Qt's.
BOOL EncodePicture(AfxPictureFormat format, CAtomicFile& file, CSize size, const std::function<void(CDC&)>& draw,
                   int& nErrno)
{
    const int cx = size.cx;
    const int cy = size.cy;
    bool bDrawn = false;
    CAtomicFileDevice device(file);
    switch (format) {
    case AfxPictureFormat::Png:
        // Written as it is drawn, band by band. A write that fails is told
        // by the file (RenderPicture asks it first). The rows of a tall
        // picture wait in a temporary file beside the file (on the disk that
        // is to hold it anyway), or in TMPDIR for a pipe or a device.
        nErrno = AfxDrawPng(CSize(cx, cy), CDC::kScreenDpi, draw, &device, SpillFolder(file));
        bDrawn = nErrno == 0;
        break;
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
                AfxDrawPictureSafely(dc, draw);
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
    case AfxPictureFormat::Svg:
    case AfxPictureFormat::Unknown:
        break;
    }
    if (!device.Finish())
        bDrawn = false;
    return bDrawn;
}

} // namespace

BOOL AfxRenderPicture(const CString& strPath, CSize size, const std::function<void(CDC&)>& draw, CString& strError)
{
    return AfxRenderPictureWith(strPath, size, draw, EncodePicture, strError);
}
