#include "printdlg.h"

#include "dc.h"
#include "dialog_p.h"
#include "qtstring_p.h"
#include "printdlg_p.h"
#include "stdids.h"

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
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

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

constexpr PaperName kPapers[] = {
    {DMPAPER_A4, QPageSize::A4, u"A4 (210 x 297 mm)"},
    {DMPAPER_A3, QPageSize::A3, u"A3 (297 x 420 mm)"},
    {DMPAPER_B5, QPageSize::B5, u"B5 (176 x 250 mm)"},
    {DMPAPER_LETTER, QPageSize::Letter, u"Letter (8.5 x 11 in)"},
    {DMPAPER_LEGAL, QPageSize::Legal, u"Legal (8.5 x 14 in)"},
};


} // namespace

CPrintSettings CPrintSettings::Defaults()
{
    CPrintSettings s;
    const QPrinterInfo def = QPrinterInfo::defaultPrinter();
    if (!def.isNull())
        s.m_printerName = def.printerName();
    s.m_layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                             QPageLayout::Millimeter);
    return s;
}

CPrintSettings& CPrintSettings::Kept()
{
    static CPrintSettings kept = Defaults();
    return kept;
}

void CPrintSettings::ApplyTo(QPrinter& printer) const
{
    if (!m_outputFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_outputFile);
    } else {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(m_printerName);
    }
    printer.setPageLayout(m_layout);
    printer.setResolution(CDC::kScreenDpi);
    printer.setCreator(QCoreApplication::applicationName());
}

void CPrintSettings::ReadFrom(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        m_outputFile = printer.outputFileName();
        m_printerName.clear();
    } else {
        m_printerName = printer.printerName();
        m_outputFile.clear();
    }
    m_layout = printer.pageLayout();
}

QString AfxWithPdfSuffix(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QStringLiteral(".pdf");
}

CPrintSettings AfxPrintSettingsFor(const CString& strPrinter)
{
    CPrintSettings s = CPrintSettings::Kept();
    const QString name = AfxToQString(strPrinter);
    if (name.isEmpty())
        return s;
    if (name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        s.m_outputFile = name;
        s.m_printerName.clear();
    } else {
        s.m_printerName = name;
        s.m_outputFile.clear();
    }
    return s;
}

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

CPrintDialog::~CPrintDialog() = default;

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
        nResult = m_bPrintSetupOnly ? RunSetupDialog() : RunPrintDialog();
    if (nResult == IDOK) {
        CPrintSettings::Kept() = *m_pSettings;
        CPrintSettings::Kept().m_defaultFile.clear();
    }
    return nResult;
}

CString CPrintDialog::GetDeviceName() const
{
    return AfxFromQString(m_pSettings->m_printerName);
}

void CPrintDialog::SetDeviceName(LPCWSTR lpszDevice)
{
    m_pSettings->m_printerName = AfxToQString(lpszDevice);
    m_pSettings->m_outputFile.clear();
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
}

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

void CPrintDialog::SetOrientation(short nOrientation)
{
    m_pSettings->m_layout.setOrientation(nOrientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape
                                                                             : QPageLayout::Portrait);
}

// Qt's own dialog: its texts are Korean through the translations loaded at
// start-up; it lists the system's printers and offers a PDF file.
INT_PTR CPrintDialog::RunPrintDialog()
{
    QPrinter printer(QPrinter::HighResolution);
    m_pSettings->ApplyTo(printer);
    // Qt proposes "print.pdf" in the home folder unless told the document's
    // name: the file as the print command proposed it, and the name for a
    // switch from a printer to a file.
    if (!m_pSettings->m_defaultFile.isEmpty())
        printer.setDocName(QFileInfo(m_pSettings->m_defaultFile).completeBaseName());
    if (m_pSettings->m_outputFile.isEmpty() && m_pSettings->m_printerName.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        if (!m_pSettings->m_defaultFile.isEmpty())
            printer.setOutputFileName(m_pSettings->m_defaultFile);
    }
    QPrintDialog dlg(&printer, AfxGetDialogOwner(m_pParentWnd));
    dlg.setWindowTitle(AfxToQString(u"인쇄"));
    dlg.setMinMax(static_cast<int>(m_nMinPage), static_cast<int>(m_nMaxPage));
    dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
    // Qt's dialog fills its file field (named "filename", where the PDF file
    // goes) from the home or current folder as it is shown: once it is up,
    // the file of the kept choice, or the one proposed for the document.
    const QString file = !m_pSettings->m_outputFile.isEmpty() ? m_pSettings->m_outputFile : m_pSettings->m_defaultFile;
    if (!file.isEmpty())
        QTimer::singleShot(0, &dlg, [&dlg, file] {
            if (auto* pFileEdit = dlg.findChild<QLineEdit*>(QStringLiteral("filename")))
                pFileEdit->setText(file);
        });
    if (dlg.exec() != QDialog::Accepted)
        return IDCANCEL;
    m_pSettings->ReadFrom(printer);
    m_pSettings->m_outputFile = AfxWithPdfSuffix(m_pSettings->m_outputFile);
    if (printer.printRange() == QPrinter::PageRange)
        SetPageRange(static_cast<UINT>(printer.fromPage()), static_cast<UINT>(printer.toPage()));
    else
        SetPageRange(0, 0);
    return IDOK;
}

// The printer-setup dialog: which printer (or a PDF file), which paper and
// which way up. Nothing prints from here.
INT_PTR CPrintDialog::RunSetupDialog()
{
    QDialog dlg(AfxGetDialogOwner(m_pParentWnd));
    dlg.setWindowTitle(AfxToQString(u"인쇄 설정"));
    auto* pForm = new QFormLayout;

    auto* pPrinter = new QComboBox(&dlg);
    pPrinter->setObjectName(QStringLiteral("printer"));
    const QStringList names = QPrinterInfo::availablePrinterNames();
    for (const QString& name : names)
        pPrinter->addItem(name, name);
    pPrinter->addItem(AfxToQString(u"PDF 파일로 인쇄"), QString());
    auto* pFile = new QLineEdit(&dlg);
    pFile->setObjectName(QStringLiteral("file"));
    auto* pBrowse = new QPushButton(AfxToQString(u"찾아보기(&B)..."), &dlg);
    auto* pFileRow = new QHBoxLayout;
    pFileRow->addWidget(pFile);
    pFileRow->addWidget(pBrowse);

    auto* pPaper = new QComboBox(&dlg);
    pPaper->setObjectName(QStringLiteral("paper"));
    for (const PaperName& p : kPapers)
        pPaper->addItem(AfxToQString(p.pszName), static_cast<int>(p.nPaper));
    auto* pPortrait = new QRadioButton(AfxToQString(u"세로(&O)"), &dlg);
    auto* pLandscape = new QRadioButton(AfxToQString(u"가로(&A)"), &dlg);
    auto* pOrientRow = new QHBoxLayout;
    pOrientRow->addWidget(pPortrait);
    pOrientRow->addWidget(pLandscape);
    pOrientRow->addStretch();

    pForm->addRow(AfxToQString(u"프린터(&N):"), pPrinter);
    // A row of several widgets gets no buddy from the form: its label needs
    // one of its own, or it shows the "&" and its key does nothing.
    auto* pFileLabel = new QLabel(AfxToQString(u"파일 이름(&F):"), &dlg);
    pFileLabel->setBuddy(pFile);
    pForm->addRow(pFileLabel, pFileRow);
    pForm->addRow(AfxToQString(u"용지 크기(&Z):"), pPaper);
    pForm->addRow(AfxToQString(u"방향:"), pOrientRow);

    auto* pButtons = new QDialogButtonBox(&dlg);
    pButtons->addButton(AfxToQString(u"확인"), QDialogButtonBox::AcceptRole)->setDefault(true);
    pButtons->addButton(AfxToQString(u"취소"), QDialogButtonBox::RejectRole);
    QObject::connect(pButtons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(pButtons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto* pLayout = new QVBoxLayout(&dlg);
    pLayout->addLayout(pForm);
    pLayout->addWidget(pButtons);

    // The kept choice.
    const bool bToFile = !m_pSettings->m_outputFile.isEmpty() || m_pSettings->m_printerName.isEmpty();
    pPrinter->setCurrentIndex(bToFile ? pPrinter->count() - 1
                                      : qMax(0, pPrinter->findData(m_pSettings->m_printerName)));
    pFile->setText(m_pSettings->m_outputFile.isEmpty() ? m_pSettings->m_defaultFile : m_pSettings->m_outputFile);
    const int nPaper = pPaper->findData(static_cast<int>(GetPaperSize()));
    pPaper->setCurrentIndex(nPaper < 0 ? 0 : nPaper);
    (GetOrientation() == DMORIENT_LANDSCAPE ? pLandscape : pPortrait)->setChecked(true);
    auto updateFile = [=] {
        const bool bFile = pPrinter->currentData().toString().isEmpty();
        pFile->setEnabled(bFile);
        pBrowse->setEnabled(bFile);
    };
    updateFile();
    QObject::connect(pPrinter, &QComboBox::currentIndexChanged, &dlg, updateFile);
    QObject::connect(pBrowse, &QPushButton::clicked, &dlg, [&dlg, pFile] {
        const QString path = QFileDialog::getSaveFileName(&dlg, AfxToQString(u"PDF 파일"), pFile->text(),
                                                          AfxToQString(u"PDF 파일 (*.pdf)"));
        if (!path.isEmpty())
            pFile->setText(path);
    });

    if (dlg.exec() != QDialog::Accepted)
        return IDCANCEL;
    const QString printerName = pPrinter->currentData().toString();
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
