/*
 * Holds the choice of printer or PDF file, paper and orientation in memory for the run of the
 * program, and lets the user change it in a dialog. A CPrintDialog works on its own copy: DoModal
 * refreshes it from CPrintSettings::Kept(), runs the hook, Qt's dialog or the setup form on it,
 * and stores it back on IDOK alone. The destination is either a printer name or a file name, so
 * the code that sets one clears the other. The system's default printer is looked up late, by
 * AskSystemDefault, because that takes the printing module; m_printerName means nothing until
 * then. Jobs printed without a dialog get their copy from AfxPrintSettingsFor.
 */
#include "printdlg.h"

#include "dc.h"
#include "dialog_p.h"
#include "msgbox.h"
#include "printermodule_p.h"
#include "qtstring_p.h"
#include "printdlg_p.h"
#include "stdids.h"
#include "texts.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// A function's static, made at the first call, so that a hook can be set even while other files'
// globals are still being initialised.
AfxPrintDialogHook& Hook()
{
    static AfxPrintDialogHook hook;
    return hook;
}

struct PaperName {
    short nPaper;
    QPageSize::PageSizeId id;
    const char16_t* pszName;
};

// The setup form lists the papers in this order, and its fallback for a paper not listed here is
// index 0, so the first entry must stay the one wanted as default.
constexpr PaperName kPapers[] = {
    {DMPAPER_A4, QPageSize::A4, u"A4 (210 x 297 mm)"},
    {DMPAPER_A3, QPageSize::A3, u"A3 (297 x 420 mm)"},
    {DMPAPER_B5, QPageSize::B5, u"B5 (176 x 250 mm)"},
    {DMPAPER_LETTER, QPageSize::Letter, u"Letter (8.5 x 11 in)"},
    {DMPAPER_LEGAL, QPageSize::Legal, u"Legal (8.5 x 14 in)"},
};


} // namespace

// The printer's name is left empty with m_bSystemDefault set: it is a request still to be
// answered, and making the defaults does not load the printing module.
CPrintSettings CPrintSettings::Defaults()
{
    CPrintSettings s;
    s.m_bSystemDefault = true;
    s.m_layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                             QPageLayout::Millimeter);
    return s;
}

CPrintSettings& CPrintSettings::Kept()
{
    static CPrintSettings kept = Defaults();
    return kept;
}

// Answers the request once for this copy. Without a module the name becomes empty, which callers
// take as no printer, and the flag is cleared all the same. Kept() still holds the open request
// until a dialog ends with IDOK.
void CPrintSettings::AskSystemDefault(const AfxPrinterModule* pModule)
{
    if (!m_bSystemDefault)
        return;
    m_printerName = pModule ? pModule->pfnDefaultPrinter() : QString();
    m_bSystemDefault = false;
}

// "report" becomes "report.pdf", while "report.txt" keeps the suffix it has. An empty path must
// stay empty, since that means no file is chosen, and a path ending in a slash names a folder.
QString AfxWithPdfSuffix(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QStringLiteral(".pdf");
}

// The paper comes from the kept choice, which is itself left alone. "out.PDF" is taken as a file
// and other names as a printer. With an empty name the copy may still have m_bSystemDefault set,
// so the caller has to call AskSystemDefault before it reads the printer's name.
CPrintSettings AfxPrintSettingsFor(const CString& strPrinter)
{
    CPrintSettings s = CPrintSettings::Kept();
    const QString name = AfxToQString(strPrinter);
    if (name.isEmpty())
        return s;
    s.m_bSystemDefault = false;
    if (name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        s.m_outputFile = name;
        s.m_printerName.clear();
    } else {
        s.m_printerName = name;
        s.m_outputFile.clear();
    }
    return s;
}

// Hands back the previous hook so that the caller can restore it; an empty hook brings the real
// dialogs back.
AfxPrintDialogHook AfxSetPrintDialogHook(AfxPrintDialogHook hook)
{
    AfxPrintDialogHook old = std::move(Hook());
    Hook() = std::move(hook);
    return old;
}

void AfxResetPrinterChoice()
{
    CPrintSettings::Kept() = CPrintSettings::Defaults();
}

CPrintDialog::CPrintDialog(BOOL bPrintSetupOnly, CWnd* pParentWnd)
    : m_bPrintSetupOnly(bPrintSetupOnly), m_pParentWnd(pParentWnd),
      m_pSettings(std::make_unique<CPrintSettings>(CPrintSettings::Kept()))
{
}

// Defined here, where CPrintSettings is a complete type, as unique_ptr needs to delete it.
CPrintDialog::~CPrintDialog() = default;

// Settings made on this object before the call are replaced by the kept ones, except the proposed
// file. A hook stands in for either dialog, and its result is treated like theirs: IDOK keeps what
// it left in the settings.
INT_PTR CPrintDialog::DoModal()
{
    // The kept choice, with the file proposed for this job's document.
    const QString defaultFile = m_pSettings->m_defaultFile;
    *m_pSettings = CPrintSettings::Kept();
    m_pSettings->m_defaultFile = defaultFile;
    INT_PTR nResult = IDCANCEL;
    if (Hook())
        nResult = Hook()(*this);
    else
        nResult = m_bPrintSetupOnly ? RunSetupDialog(AfxGetText(AfxText::PrintSetupTitle)) : RunPrintDialog();
    if (nResult == IDOK) {
        CPrintSettings::Kept() = *m_pSettings;
        // The proposed file belongs to one document and must not turn up as the proposal for the
        // next.
        CPrintSettings::Kept().m_defaultFile.clear();
    }
    return nResult;
}

// Although const, it may fill in the default printer's name through m_pSettings, and the first
// call may load the printing module. The result is empty when a file is chosen or no printer is
// known.
CString CPrintDialog::GetDeviceName() const
{
    m_pSettings->AskSystemDefault(AfxLoadPrinterModule());
    return AfxFromQString(m_pSettings->m_printerName);
}

void CPrintDialog::SetDeviceName(LPCWSTR lpszDevice)
{
    m_pSettings->m_printerName = AfxToQString(lpszDevice);
    m_pSettings->m_outputFile.clear();
    // Left set, the flag would let the next AskSystemDefault overwrite the name just given.
    m_pSettings->m_bSystemDefault = false;
}

BOOL CPrintDialog::PrintToFile() const
{
    return m_pSettings->m_outputFile.isEmpty() ? FALSE : TRUE;
}

CString CPrintDialog::GetFileName() const
{
    return AfxFromQString(m_pSettings->m_outputFile);
}

void CPrintDialog::SetFileName(LPCWSTR lpszPath)
{
    m_pSettings->m_outputFile = AfxToQString(lpszPath);
    m_pSettings->m_printerName.clear();
    m_pSettings->m_bSystemDefault = false;
}

// Gives 0 for a paper that is not in kPapers; SetPaperSize in turn ignores a number it does not
// find there.
short CPrintDialog::GetPaperSize() const
{
    const QPageSize::PageSizeId id = m_pSettings->m_layout.pageSize().id();
    for (const PaperName& p : kPapers)
        if (p.id == id)
            return p.nPaper;
    return 0;
}

void CPrintDialog::SetPaperSize(short nPaper)
{
    for (const PaperName& p : kPapers)
        if (p.nPaper == nPaper)
            m_pSettings->m_layout.setPageSize(QPageSize(p.id));
}

short CPrintDialog::GetOrientation() const
{
    return m_pSettings->m_layout.orientation() == QPageLayout::Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
}

// Any value other than DMORIENT_LANDSCAPE counts as portrait.
void CPrintDialog::SetOrientation(short nOrientation)
{
    m_pSettings->m_layout.setOrientation(nOrientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape
                                                                             : QPageLayout::Portrait);
}

// Qt's own dialog, from the printing module: its texts are Korean through
// the translations loaded at start-up; it lists the system's printers and
// offers a PDF file. Without the module the user is told once, and the
// printer-setup form takes its place, where a PDF file can be chosen.
INT_PTR CPrintDialog::RunPrintDialog()
{
    QString error;
    const AfxPrinterModule* pModule = AfxLoadPrinterModule(&error);
    if (!pModule) {
        const QString text = AfxToQString(AfxFormatFileMessage(AfxFileMessage::PrintDialogFailed)) +
                             QLatin1Char('\n') + error + QLatin1Char('\n') +
                             AfxToQString(AfxFormatFileMessage(AfxFileMessage::PdfOnly));
        AfxMessageBox(AfxFromQString(text).GetString(), MB_OK | MB_ICONEXCLAMATION);
        const INT_PTR nResult = RunSetupDialog(AfxGetText(AfxText::PrintTitle));
        // The form has no page fields, so an earlier range is cleared, just as for a job without a
        // range below.
        SetPageRange(0, 0);
        return nResult;
    }
    // Must come before the job is filled in, so that the dialog opens on the real default printer.
    // If both names are still empty, the module starts it on a PDF file.
    m_pSettings->AskSystemDefault(pModule);
    AfxPrintDialogJob job;
    job.pParent = AfxGetDialogOwner(m_pParentWnd);
    job.title = AfxToQString(AfxGetText(AfxText::PrintTitle));
    job.nMinPage = static_cast<int>(m_nMinPage);
    job.nMaxPage = static_cast<int>(m_nMaxPage);
    job.printerName = m_pSettings->m_printerName;
    job.outputFile = m_pSettings->m_outputFile;
    job.layout = m_pSettings->m_layout;
    job.defaultFile = m_pSettings->m_defaultFile;
    // The module works on the job alone, so a cancelled dialog leaves the destination and the
    // layout here untouched.
    if (!pModule->pfnRunPrintDialog(job, CDC::kScreenDpi, QCoreApplication::applicationName()))
        return IDCANCEL;
    // The module has emptied the name of the destination not chosen, so both are copied as they
    // are.
    m_pSettings->m_printerName = job.printerName;
    m_pSettings->m_outputFile = AfxWithPdfSuffix(job.outputFile);
    m_pSettings->m_layout = job.layout;
    if (job.bPageRange)
        SetPageRange(static_cast<UINT>(job.nFromPage), static_cast<UINT>(job.nToPage));
    else
        SetPageRange(0, 0);
    return IDOK;
}

// The printer-setup dialog: which printer (or a PDF file), which paper and
// which way up. Nothing prints from here.
INT_PTR CPrintDialog::RunSetupDialog(LPCWSTR lpszTitle)
{
    QDialog dlg(AfxGetDialogOwner(m_pParentWnd));
    dlg.setWindowTitle(AfxToQString(lpszTitle));
    // Has no parent until pLayout takes it below, and with it the dialog, which then owns the
    // rows' layouts too.
    auto* pForm = new QFormLayout;

    auto* pPrinter = new QComboBox(&dlg);
    pPrinter->setObjectName(QStringLiteral("printer"));
    // The system's printers when the printing module can be loaded; a PDF
    // file always.
    const AfxPrinterModule* pModule = AfxLoadPrinterModule();
    m_pSettings->AskSystemDefault(pModule);
    const QStringList names = pModule ? pModule->pfnPrinterNames() : QStringList();
    for (const QString& name : names)
        pPrinter->addItem(name, name);
    // The empty data marks the PDF entry: updateFile and the reading of the result both test for
    // it. It must also stay last, because the preselection finds it by count() - 1.
    pPrinter->addItem(AfxToQString(AfxGetText(AfxText::PrintToPdf)), QString());
    auto* pFile = new QLineEdit(&dlg);
    pFile->setObjectName(QStringLiteral("file"));
    auto* pBrowse = new QPushButton(AfxToQString(AfxGetText(AfxText::BrowseButton)), &dlg);
    auto* pFileRow = new QHBoxLayout;
    pFileRow->addWidget(pFile);
    pFileRow->addWidget(pBrowse);

    auto* pPaper = new QComboBox(&dlg);
    pPaper->setObjectName(QStringLiteral("paper"));
    for (const PaperName& p : kPapers)
        pPaper->addItem(AfxToQString(p.pszName), static_cast<int>(p.nPaper));
    auto* pPortrait = new QRadioButton(AfxToQString(AfxGetText(AfxText::Portrait)), &dlg);
    auto* pLandscape = new QRadioButton(AfxToQString(AfxGetText(AfxText::Landscape)), &dlg);
    auto* pOrientRow = new QHBoxLayout;
    pOrientRow->addWidget(pPortrait);
    pOrientRow->addWidget(pLandscape);
    pOrientRow->addStretch();

    pForm->addRow(AfxToQString(AfxGetText(AfxText::PrinterLabel)), pPrinter);
    // A row of several widgets gets no buddy from the form: its label needs
    // one of its own, or it shows the "&" and its key does nothing.
    auto* pFileLabel = new QLabel(AfxToQString(AfxGetText(AfxText::FileNameLabel)), &dlg);
    pFileLabel->setBuddy(pFile);
    pForm->addRow(pFileLabel, pFileRow);
    pForm->addRow(AfxToQString(AfxGetText(AfxText::PaperSizeLabel)), pPaper);
    pForm->addRow(AfxToQString(AfxGetText(AfxText::OrientationLabel)), pOrientRow);

    auto* pButtons = new QDialogButtonBox(&dlg);
    pButtons->addButton(AfxToQString(AfxGetText(AfxText::Ok)), QDialogButtonBox::AcceptRole)->setDefault(true);
    pButtons->addButton(AfxToQString(AfxGetText(AfxText::Cancel)), QDialogButtonBox::RejectRole);
    QObject::connect(pButtons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(pButtons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto* pLayout = new QVBoxLayout(&dlg);
    pLayout->addLayout(pForm);
    pLayout->addWidget(pButtons);

    // The kept choice.
    const bool bToFile = !m_pSettings->m_outputFile.isEmpty() || m_pSettings->m_printerName.isEmpty();
    // With three printers listed the PDF entry is index 3. A kept printer that is gone gives -1
    // from findData and so index 0: the first printer, or the PDF entry if there are none.
    pPrinter->setCurrentIndex(bToFile ? pPrinter->count() - 1
                                      : qMax(0, pPrinter->findData(m_pSettings->m_printerName)));
    pFile->setText(m_pSettings->m_outputFile.isEmpty() ? m_pSettings->m_defaultFile : m_pSettings->m_outputFile);
    // A paper missing from kPapers gives 0 here, which findData does not find; A4 at index 0 is
    // then shown, and OK sets it.
    const int nPaper = pPaper->findData(static_cast<int>(GetPaperSize()));
    pPaper->setCurrentIndex(nPaper < 0 ? 0 : nPaper);
    (GetOrientation() == DMORIENT_LANDSCAPE ? pLandscape : pPortrait)->setChecked(true);
    auto updateFile = [=] {
        const bool bFile = pPrinter->currentData().toString().isEmpty();
        pFile->setEnabled(bFile);
        pBrowse->setEnabled(bFile);
    };
    // The printer was selected before the signal is connected, so the first state has to be set by
    // hand.
    updateFile();
    QObject::connect(pPrinter, &QComboBox::currentIndexChanged, &dlg, updateFile);
    QObject::connect(pBrowse, &QPushButton::clicked, &dlg, [&dlg, pFile] {
        const QString path = QFileDialog::getSaveFileName(&dlg, AfxToQString(AfxGetText(AfxText::PdfFileTitle)), pFile->text(),
                                                          AfxToQString(AfxGetText(AfxText::PdfFileFilter)));
        // The path is empty when the file dialog is cancelled; the field then keeps its text.
        if (!path.isEmpty())
            pFile->setText(path);
    });

    // The user's choices are still only in the widgets, so cancelling drops them with the dialog.
    if (dlg.exec() != QDialog::Accepted)
        return IDCANCEL;
    const QString printerName = pPrinter->currentData().toString();
    // A file name typed earlier is dropped when a printer is selected, even though the disabled
    // field still shows it.
    if (printerName.isEmpty()) {
        m_pSettings->m_printerName.clear();
        m_pSettings->m_outputFile = AfxWithPdfSuffix(pFile->text());
    } else {
        m_pSettings->m_printerName = printerName;
        m_pSettings->m_outputFile.clear();
    }
    SetPaperSize(static_cast<short>(pPaper->currentData().toInt()));
    SetOrientation(pLandscape->isChecked() ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
    return IDOK;
}
