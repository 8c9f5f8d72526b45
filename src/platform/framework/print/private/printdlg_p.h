// Private to the platform: the printer choice behind the print dialogs and
// the printers the print loop and preview draw on.
#pragma once

#include "printdlg.h"

#include <QPageLayout>
#include <QString>

class QPrinter;

class CPrintSettings {
public:
    QString m_printerName; // a CUPS printer; empty with a PDF file
    QString m_outputFile;  // a PDF file; empty for a printer
    QPageLayout m_layout;
    // What the dialogs propose for a PDF file when none was chosen: the
    // document's name with ".pdf" in its folder (set by the print command).
    QString m_defaultFile;

    // The system's default printer (or PDF output when there is none), A4, portrait.
    static CPrintSettings Defaults();
    // The kept choice of this run.
    static CPrintSettings& Kept();

    // Aims the printer at the choice; drawing is at 96 dots per inch, one
    // unit of the drawing per dot, whatever the device's own resolution.
    void ApplyTo(QPrinter& printer) const;
    void ReadFrom(const QPrinter& printer);
};

// A PDF file's name as typed: ".pdf" added when it has no extension.
QString AfxWithPdfSuffix(const QString& path);

// Fills settings for a direct job: a printer's name or a path ending in ".pdf".
CPrintSettings AfxPrintSettingsFor(const CString& strPrinter);
