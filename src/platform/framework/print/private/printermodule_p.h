// Private to the platform: the printer side of printing (the system's
// printers, printing on one, Qt's print dialog) lives in a module of its
// own (printermodule.cpp), loaded with dlopen on first use and kept.
// Everything else (PDF files, the preview, the printer-setup form) is drawn
// with Qt's widgets and painting alone, so that a start-up, a preview or a
// PDF file never loads Qt's printing library. The module exports one C
// function that returns the table below.
#pragma once

#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <functional>

class QPagedPaintDevice;
class QWidget;

// What the print dialog shows and what the user chose in it.
struct AfxPrintDialogJob {
    QWidget* pParent = nullptr;
    QString title;
    int nMinPage = 1;
    int nMaxPage = 0xFFFF;
    // The choice: a CUPS printer, or a PDF file (printerName empty).
    QString printerName;
    QString outputFile;
    QPageLayout layout;
    // Proposed for a PDF file when none was chosen.
    QString defaultFile;
    // What the user asked for: a range of pages, or all of them.
    bool bPageRange = false;
    int nFromPage = 0;
    int nToPage = 0;
};

// The table's layout; a module of another layout is refused.
constexpr int AFX_PRINTER_MODULE_VERSION = 2;

struct AfxPrinterModule {
    int nVersion; // AFX_PRINTER_MODULE_VERSION of the module's build
    // The system's default printer; empty when there is none.
    QString (*pfnDefaultPrinter)();
    bool (*pfnPrinterExists)(const QString& name);
    QStringList (*pfnPrinterNames)();
    // Aims a printer at the named one (the layout, nDpi dots per inch, the
    // creator's name, the document's name: the print job's name in the
    // printer's queue and the title of what is sent) and hands it to draw;
    // returns what draw returns. The painter is begun and ended by draw.
    bool (*pfnPrintOn)(const QString& printerName, const QPageLayout& layout, int nDpi, const QString& creator,
                       const QString& docName, const std::function<bool(QPagedPaintDevice&)>& draw);
    // Qt's print dialog on job's choice: true when accepted, with job
    // holding the user's choice.
    bool (*pfnRunPrintDialog)(AfxPrintDialogJob& job, int nDpi, const QString& creator);
};

// The one function the module exports.
#define AFX_PRINTER_MODULE_ENTRY "korvalith_printer_module"
extern "C" const AfxPrinterModule* korvalith_printer_module();

// The program's module, loaded on the first call and kept: the one beside
// the running program (/proc/self/exe), as installed; a program of the build
// that has none beside it (a test) takes the one the build made. nullptr
// when it cannot be loaded, with the message (Korean, naming the file and
// the reason) in *pError; the first answer is the answer for the whole run.
const AfxPrinterModule* AfxLoadPrinterModule(QString* pError = nullptr);

// Loads the module at path (AfxLoadPrinterModule's one way to load it).
const AfxPrinterModule* AfxLoadPrinterModuleFrom(const QString& path, QString* pError);
