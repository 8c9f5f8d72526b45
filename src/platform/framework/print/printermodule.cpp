// The printing module: Qt's printer classes and print dialog, built as a
// module of its own and loaded when something first needs a printer
// (printermodule_p.h). It uses Qt alone: nothing of the framework is linked
// into it, everything comes and goes through the table.
#include "printermodule_p.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>

namespace {

QString DefaultPrinter()
{
    const QPrinterInfo def = QPrinterInfo::defaultPrinter();
    return def.isNull() ? QString() : def.printerName();
}

bool PrinterExists(const QString& name) { return !QPrinterInfo::printerInfo(name).isNull(); }

QStringList PrinterNames() { return QPrinterInfo::availablePrinterNames(); }

// Drawing is at nDpi dots per inch, one unit of the drawing per dot,
// whatever the device's own resolution.
void Aim(QPrinter& printer, const QString& printerName, const QString& outputFile, const QPageLayout& layout,
         int nDpi, const QString& creator)
{
    if (!outputFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(outputFile);
    } else {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(printerName);
    }
    printer.setPageLayout(layout);
    printer.setResolution(nDpi);
    printer.setCreator(creator);
}

bool PrintOn(const QString& printerName, const QPageLayout& layout, int nDpi, const QString& creator,
             const QString& docName, const std::function<bool(QPagedPaintDevice&)>& draw)
{
    QPrinter printer(QPrinter::HighResolution);
    Aim(printer, printerName, QString(), layout, nDpi, creator);
    printer.setDocName(docName);
    return draw(printer);
}

bool RunPrintDialog(AfxPrintDialogJob& job, int nDpi, const QString& creator)
{
    QPrinter printer(QPrinter::HighResolution);
    Aim(printer, job.printerName, job.outputFile, job.layout, nDpi, creator);
    // Qt proposes "print.pdf" in the home folder unless told the document's
    // name: the file as the print command proposed it, and the name for a
    // switch from a printer to a file.
    if (!job.defaultFile.isEmpty())
        printer.setDocName(QFileInfo(job.defaultFile).completeBaseName());
    if (job.outputFile.isEmpty() && job.printerName.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        if (!job.defaultFile.isEmpty())
            printer.setOutputFileName(job.defaultFile);
    }
    QPrintDialog dlg(&printer, job.pParent);
    dlg.setWindowTitle(job.title);
    // The range's fields run over the document's pages, all of them at first.
    dlg.setMinMax(job.nMinPage, job.nMaxPage);
    if (job.nMinPage >= 1 && job.nMaxPage >= job.nMinPage)
        printer.setFromTo(job.nMinPage, job.nMaxPage);
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
    // Qt's dialog fills its file field (named "filename", where the PDF file
    // goes) from the home or current folder as it is shown: once it is up,
    // the file of the kept choice, or the one proposed for the document.
    const QString file = !job.outputFile.isEmpty() ? job.outputFile : job.defaultFile;
    if (!file.isEmpty())
        QTimer::singleShot(0, &dlg, [&dlg, file] {
            if (auto* pFileEdit = dlg.findChild<QLineEdit*>(QStringLiteral("filename")))
                pFileEdit->setText(file);
        });
    if (dlg.exec() != QDialog::Accepted)
        return false;
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        job.outputFile = printer.outputFileName();
        job.printerName.clear();
    } else {
        job.printerName = printer.printerName();
        job.outputFile.clear();
    }
    job.layout = printer.pageLayout();
    job.bPageRange = printer.printRange() == QPrinter::PageRange;
    job.nFromPage = job.bPageRange ? printer.fromPage() : 0;
    job.nToPage = job.bPageRange ? printer.toPage() : 0;
    return true;
}

constexpr AfxPrinterModule kModule = {AFX_PRINTER_MODULE_VERSION, DefaultPrinter, PrinterExists, PrinterNames, PrintOn, RunPrintDialog};

} // namespace

extern "C" __attribute__((visibility("default"))) const AfxPrinterModule* korvalith_printer_module()
{
    return &kModule;
}
