// Qt's printing library is loaded only to print on a printer: the window
// starts and paints without it and PDF files are printed without it; the
// printing module that brings it is found beside the program (or, for a
// program of the build, where the build put it), and when it cannot be
// loaded, printing on a printer and the print dialog say so once, naming the
// module's file and the reason, while PDF files still print.
#include "app_fixture.h"
#include "msgbox.h"
#include "print.h"
#include "printdlg.h"
#include "printinfo.h"
#include "qtstring_p.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <elf.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// What the helper below expects of the module beside it: empty when it
// loads, else words of the reason it cannot be loaded.
constexpr char kReasonVariable[] = "KORVALITH_TEST_PRINTER_MODULE_REASON";
constexpr char kModuleFile[] = "libkorvalith_printer.so";

bool Mapped(const char* pszName)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(pszName) != std::string::npos)
            return true;
    return false;
}

CString C(const QString& s) { return AfxFromQString(s); }

// Runs the helper in the test program at program, expecting reason of the
// module beside it ("" when it loads); its output when it failed.
std::string RunHelper(const QString& program, const char* pszReason, bool* pbPassed)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kReasonVariable), QString::fromUtf8(pszReason));
    QProcess helper;
    helper.setProcessEnvironment(env);
    helper.setProcessChannelMode(QProcess::MergedChannels);
    helper.start(program, {QStringLiteral("--gtest_also_run_disabled_tests"),
                           QStringLiteral("--gtest_filter=PrinterModule.DISABLED_PrintsWithTheModuleBesideIt")});
    const bool bFinished = helper.waitForFinished(120000);
    const std::string out = helper.readAll().toStdString();
    *pbPassed = bFinished && helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0 &&
                out.find("[  PASSED  ] 1 test.") != std::string::npos;
    return out;
}

} // namespace

TEST(PrinterModule, TheWindowPaintsWithoutQtsPrintingLibrary)
{
    // The program itself, to its first paint; the dynamic loader names every
    // library it loads, at start or later.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KORVALITH_FIRST_PAINT_EXIT"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KORVALITH_BINARY_DIR "/src/app/korvalith"), {});
    ASSERT_TRUE(p.waitForFinished(60000));
    const std::string out = p.readAllStandardOutput().toStdString();
    const std::string loaded = p.readAllStandardError().toStdString();
    ASSERT_NE(out.find("first-paint "), std::string::npos) << out << loaded;
    ASSERT_NE(loaded.find("libQt6Widgets.so"), std::string::npos) << loaded;
    EXPECT_EQ(loaded.find("libQt6PrintSupport"), std::string::npos);
    EXPECT_EQ(loaded.find(kModuleFile), std::string::npos);
}

// The helper: a PDF file prints without the module; a printer needs it.
TEST(PrinterModule, DISABLED_PrintsWithTheModuleBesideIt)
{
    const std::string reason = qEnvironmentVariable(kReasonVariable).toStdString();
    const bool bLoads = reason.empty();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<std::string> boxes;
    const AfxMessageBoxHook oldHook = AfxSetMessageBoxHook([&](const AfxMessageBoxRecord& r) {
        boxes.push_back(r.strText.ToUtf8());
        return IDOK;
    });
    DocAndView dv(SeedForFirstKey(500));
    ASSERT_FALSE(Mapped("libQt6PrintSupport"));

    // What a preview prepares: the job's choice, no printer asked for.
    CPrintInfo preview;
    preview.m_bPreview = TRUE;
    EXPECT_TRUE(static_cast<CView*>(dv.pView)->OnPreparePrinting(&preview));
    const QString pdf = dir.filePath(QStringLiteral("direct.pdf"));
    EXPECT_TRUE(AfxPrintViewDirect(dv.pView, C(pdf).GetString()));
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_FALSE(Mapped("libQt6PrintSupport"));
    EXPECT_FALSE(Mapped(kModuleFile));

    EXPECT_FALSE(AfxPrintViewDirect(dv.pView, u"korvalith-no-such-printer"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Mapped("libQt6PrintSupport"), bLoads);
    if (bLoads) {
        EXPECT_TRUE(Mapped(kModuleFile));
        EXPECT_NE(boxes[0].find("korvalith-no-such-printer"), std::string::npos) << boxes[0];
        AfxSetMessageBoxHook(oldHook);
        return;
    }
    const std::string module =
        (QFileInfo(QCoreApplication::applicationFilePath()).absolutePath() + QLatin1Char('/') + kModuleFile)
            .toStdString();
    const std::string told = "인쇄 모듈 \"" + module + "\"을(를) 불러올 수 없습니다.\n";
    EXPECT_NE(boxes[0].find("인쇄하지 못했습니다.\n" + told), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find(reason), std::string::npos) << boxes[0];
    // The system's default printer, asked for through the module, is told
    // the same way (and is never asked for when the module loads: a real
    // one would print).
    boxes.clear();
    EXPECT_FALSE(AfxPrintViewDirect(dv.pView));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("인쇄하지 못했습니다.\n" + told), std::string::npos) << boxes[0];

    // The print dialog, as File > Print opens it: told once, then the
    // printer-setup form in its place, where the PDF file is chosen.
    boxes.clear();
    const QString chosen = dir.filePath(QStringLiteral("chosen"));
    bool bFormSeen = false;
    QTimer::singleShot(0, [&] {
        auto* pDlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!pDlg)
            return;
        bFormSeen = pDlg->windowTitle() == QStringLiteral("인쇄");
        auto* pPrinter = pDlg->findChild<QComboBox*>(QStringLiteral("printer"));
        auto* pFile = pDlg->findChild<QLineEdit*>(QStringLiteral("file"));
        if (pPrinter && pFile) {
            EXPECT_EQ(pPrinter->count(), 1); // a PDF file alone
            EXPECT_TRUE(pFile->isEnabled());
            pFile->setText(chosen);
        }
        pDlg->accept();
    });
    dv.pView->OnFilePrint();
    EXPECT_TRUE(bFormSeen);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("인쇄 대화 상자를 열 수 없습니다.\n" + told), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find(reason), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("PDF 파일로는 인쇄할 수 있습니다."), std::string::npos) << boxes[0];
    EXPECT_TRUE(QFileInfo(chosen + QStringLiteral(".pdf")).size() > 0);
    EXPECT_FALSE(Mapped("libQt6PrintSupport"));
    AfxSetMessageBoxHook(oldHook);
}

TEST(PrinterModule, IsLoadedOnlyToPrintOnAPrinter)
{
    // This test program, where the build put it: the module the build made.
    bool bPassed = false;
    const std::string out = RunHelper(QCoreApplication::applicationFilePath(), "", &bPassed);
    EXPECT_TRUE(bPassed) << out;
}

TEST(PrinterModule, AMissingOrBrokenModuleIsToldOnceAndPdfFilesStillPrint)
{
    // This test program out of the build, with what its module file is.
    QFile built(QStringLiteral(KORVALITH_PRINTER_MODULE_BUILT));
    ASSERT_TRUE(built.open(QIODevice::ReadOnly));
    const QByteArray elf = built.readAll();
    ASSERT_GT(elf.size(), 8192);
    // Where the last segment the loader maps ends in the file.
    Elf64_Ehdr header;
    std::memcpy(&header, elf.constData(), sizeof header);
    qsizetype nLoadEnd = 0;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        std::memcpy(&segment, elf.constData() + header.e_phoff + i * sizeof segment, sizeof segment);
        if (segment.p_type == PT_LOAD)
            nLoadEnd = std::max(nLoadEnd, static_cast<qsizetype>(segment.p_offset + segment.p_filesz));
    }
    ASSERT_GT(nLoadEnd, 4096);
    ASSERT_LT(nLoadEnd, elf.size());
    const struct {
        const char* name;
        bool bPresent;
        QByteArray content;
        const char* reason;
    } cases[] = {
        {"missing", false, {}, "파일이나 폴더가 없습니다."},
        {"empty", true, {}, "file too short"},
        {"not a library", true, QByteArray(100, 'x'), "invalid ELF header"},
        {"cut short", true, elf.left(4096), "모듈 파일이 잘려 있습니다."},
        {"cut one byte inside its last segment", true, elf.left(nLoadEnd - 1), "모듈 파일이 잘려 있습니다."},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString program = dir.filePath(QStringLiteral("app_tests"));
        const QByteArray from = QFile::encodeName(QCoreApplication::applicationFilePath());
        if (link(from.constData(), QFile::encodeName(program).constData()) != 0) {
            ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), program)) << c.name;
        }
        if (c.bPresent) {
            QFile module(dir.filePath(QString::fromLatin1(kModuleFile)));
            ASSERT_TRUE(module.open(QIODevice::WriteOnly)) << c.name;
            ASSERT_EQ(module.write(c.content), c.content.size()) << c.name;
            ASSERT_TRUE(module.flush()) << c.name;
            module.close();
        }
        bool bPassed = false;
        const std::string out = RunHelper(program, c.reason, &bPassed);
        EXPECT_TRUE(bPassed) << c.name << ":\n" << out;
    }
}
