// Private to the platform: the printer choice behind the print dialogs and
// the printers the print loop and preview draw on.
#pragma once

#include "printdlg.h"

#include <QPageLayout>
#include <QString>

struct AfxPrinterModule;

class CPrintSettings {
public:
    QString m_printerName; // a CUPS printer; empty with a PDF file
    QString m_outputFile;  // a PDF file; empty for a printer
    QPageLayout m_layout;
    // What the dialogs propose for a PDF file when none was chosen: the
    // document's name with ".pdf" in its folder (set by the print command).
    QString m_defaultFile;
    // The choice is the system's default printer, not asked for yet: it is
    // asked for (through the printing module) only where a printer is
    // needed, so that a preview or a PDF file does not load Qt's printing
    // library. m_printerName is empty until then.
    bool m_bSystemDefault = false;

    // The system's default printer (or PDF output when there is none), A4, portrait.
    static CPrintSettings Defaults();
    // The kept choice of this run.
    static CPrintSettings& Kept();

    // When the choice is the system's default printer, asks pModule for it:
    // m_printerName is that printer, or empty (a PDF file) when there is
    // none or no module (pModule nullptr).
    void AskSystemDefault(const AfxPrinterModule* pModule);
};

// A PDF file's name as typed: ".pdf" added when it has no extension.
QString AfxWithPdfSuffix(const QString& path);

// Fills settings for a direct job: a printer's name or a path ending in ".pdf".
CPrintSettings AfxPrintSettingsFor(const CString& strPrinter);
