// The pictures as other programs read them: the SVG rasterised by librsvg
// against the PNG export, the PDF read back by pdftotext and checked by qpdf,
// printing to a PDF file, and the file the print dialogs propose.
#include "app_fixture.h"
#include "drawcli.h"
#include "print.h"
#include "printdlg.h"
#include "printinfo.h"
#include "stdids.h"
#include "tree_colours.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ToolRun {
    int nExit = -1;
    QByteArray out;
};

ToolRun RunTool(const QString& program, const QStringList& args,
                const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    ToolRun run;
    if (!process.waitForStarted() || !process.waitForFinished(60000))
        return run;
    run.nExit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    return run;
}

bool HaveTool(const char* name) { return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty(); }

// Draws the tree of --seed and --insert into the file as the program does.
void Render(int nSeed, int nInsert, const QString& path)
{
    std::ostringstream out, err;
    ASSERT_EQ(RunDrawCommandLine({"--seed", std::to_string(nSeed), "--insert", std::to_string(nInsert), "--render",
                                  path.toStdString()},
                                 out, err),
              0)
        << err.str();
}

// Every key of the tree, as --dump prints them.
std::multiset<QString> DumpedKeys(int nSeed, int nInsert)
{
    std::ostringstream out, err;
    EXPECT_EQ(RunDrawCommandLine({"--seed", std::to_string(nSeed), "--insert", std::to_string(nInsert), "--dump"},
                                 out, err),
              0);
    std::multiset<QString> keys;
    for (const QString& word :
         QString::fromStdString(out.str()).split(QRegularExpression(QStringLiteral("[\\[\\] \\n]+")), Qt::SkipEmptyParts))
        keys.insert(word);
    return keys;
}

// A pixel of an outline: the index boxes' colour or the leaves'.
bool IsPen(QRgb c)
{
    return (c & 0xffffff) == (QtRgb(kTreeIndexColour) & 0xffffff) || (c & 0xffffff) == (QtRgb(kTreeLeafColour) & 0xffffff);
}

// The outline pixels of picture a, and how many pixels of either picture's
// outlines differ in the other (over the area both cover).
struct Outlines {
    int nPixels = 0;
    int nDiffer = 0;
};
Outlines CompareOutlines(const QImage& a, const QImage& b)
{
    Outlines result;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QRgb pa = a.pixel(x, y);
            const QRgb pb = b.pixel(x, y);
            if (IsPen(pa))
                ++result.nPixels;
            if ((IsPen(pa) || IsPen(pb)) && (pa & 0xffffff) != (pb & 0xffffff))
                ++result.nDiffer;
        }
    return result;
}

// The ink of a text: dark pixels (pen colours are not dark in all channels).
bool IsInk(QRgb c) { return qRed(c) < 160 && qGreen(c) < 160 && qBlue(c) < 160; }

// The middle of the ink, each pixel weighted by its darkness: unlike the
// ink's edges, it does not depend on how each rasteriser smooths them.
QPointF InkCentre(const QImage& img, const QRect& area)
{
    double dSum = 0, dX = 0, dY = 0;
    const QRect r = area.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb c = img.pixel(x, y);
            if (IsPen(c))
                continue;
            const double dInk = 255.0 - qGray(c);
            dSum += dInk;
            dX += dInk * x;
            dY += dInk * y;
        }
    return dSum > 0 ? QPointF(dX / dSum, dY / dSum) : QPointF(-1, -1);
}

QRect InkIn(const QImage& img, const QRect& area)
{
    QRect ink;
    const QRect r = area.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (IsInk(img.pixel(x, y)))
                ink |= QRect(x, y, 1, 1);
    return ink;
}

struct SvgText {
    int x;
    int baseline;
    QString text;
};

std::vector<SvgText> TextsOf(const QByteArray& svg)
{
    std::vector<SvgText> texts;
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("text"))
            continue;
        SvgText t;
        t.x = xml.attributes().value(QLatin1String("x")).toInt();
        t.baseline = xml.attributes().value(QLatin1String("y")).toInt();
        t.text = xml.readElementText();
        texts.push_back(t);
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return texts;
}

} // namespace

TEST(Pictures, SvgInLibrsvgLooksLikeThePng)
{
    if (!HaveTool("rsvg-convert"))
        GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
    QTemporaryDir dir;
    const QString png = dir.filePath("tree.png");
    const QString svg = dir.filePath("tree.svg");
    Render(42, 200, png);
    Render(42, 200, svg);
    // Read with the fonts the picture names, and where there is no font at
    // all (as where Nanum is not installed): the picture carries its texts'
    // shapes.
    QFile noFonts(dir.filePath("no-fonts.conf"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("no-fonts-cache")));
    ASSERT_TRUE(noFonts.open(QIODevice::WriteOnly));
    noFonts.write("<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" + dir.filePath("no-fonts-cache").toUtf8() +
                  "</cachedir></fontconfig>\n");
    noFonts.close();
    for (const bool bFonts : {true, false}) {
        SCOPED_TRACE(bFonts ? "the system's fonts" : "no fonts");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!bFonts)
            env.insert(QStringLiteral("FONTCONFIG_FILE"), noFonts.fileName());
        const QString rasterised = dir.filePath(bFonts ? "tree-rsvg.png" : "tree-rsvg-no-fonts.png");
        ASSERT_EQ(RunTool(QStringLiteral("rsvg-convert"), {svg, QStringLiteral("-o"), rasterised}, env).nExit, 0);
        const QImage a = QImage(png).convertToFormat(QImage::Format_RGB32);
        const QImage b = QImage(rasterised).convertToFormat(QImage::Format_RGB32); // on the SVG's own white page
        ASSERT_FALSE(a.isNull());
        ASSERT_EQ(a.size(), b.size());

        // The outlines: the same pixels in the same colours, none pale or doubled.
        const Outlines outlines = CompareOutlines(a, b);
        EXPECT_GT(outlines.nPixels, 10000);
        EXPECT_EQ(outlines.nDiffer, 0) << "of " << outlines.nPixels << " outline pixels";
        // Where nothing is drawn the page is white, not transparent.
        EXPECT_EQ(QImage(rasterised).pixel(a.width() - 1, a.height() - 1) & 0xffffffff, 0xffffffffu);

        // Each text: its ink within one pixel of the PNG's, on every side.
        QFont font(QStringLiteral("굴림체"));
        font.setPixelSize(13);
        const QFontMetrics fm(font);
        QFile file(svg);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::vector<SvgText> texts = TextsOf(file.readAll());
        ASSERT_GT(texts.size(), 300u);
        for (const SvgText& t : texts) {
            // The text's own line: lines are 12 units apart and 13 tall, so the
            // first and last row may hold the ink of the neighbouring lines.
            const QRect area(t.x - 1, t.baseline - fm.ascent() + 1, fm.horizontalAdvance(t.text) + 2,
                             fm.ascent() + fm.descent() - 2);
            const QRect inkA = InkIn(a, area);
            const QRect inkB = InkIn(b, area);
            ASSERT_FALSE(inkA.isEmpty()) << t.text.toStdString();
            ASSERT_FALSE(inkB.isEmpty()) << t.text.toStdString();
            // Where the text begins, its top and bottom (a baseline off by the
            // font's ascent shows here), and where its ink lies along the line.
            const std::string what =
                t.text.toStdString() + " at " + std::to_string(t.x) + "," + std::to_string(t.baseline);
            EXPECT_LE(std::abs(inkA.left() - inkB.left()), 1) << what;
            EXPECT_LE(std::abs(inkA.top() - inkB.top()), 1) << what;
            EXPECT_LE(std::abs(inkA.bottom() - inkB.bottom()), 1) << what;
            const QPointF centreA = InkCentre(a, area);
            const QPointF centreB = InkCentre(b, area);
            EXPECT_LE(std::abs(centreA.x() - centreB.x()), 1.0) << what;
            EXPECT_LE(std::abs(centreA.y() - centreB.y()), 1.0) << what;
            EXPECT_LE(std::abs(inkA.right() - inkB.right()), 1) << what << ": " << inkA.right() << " " << inkB.right();
        }
    }
}

TEST(Pictures, PdfAtOneDotPerUnitHasThePngsOutlinesInPopplerAndMuPdf)
{
    // One-unit lines are centred on the units' middles, so readers without
    // poppler's stroke adjustment draw each on one full pixel (MuPDF showed
    // two pale ones); the boxes' corners are whole, and the white behind the
    // texts covers the units it covers on the screen, never a box's edge.
    QTemporaryDir dir;
    const QString png = dir.filePath("tree.png");
    const QString pdf = dir.filePath("tree.pdf");
    Render(42, 200, png);
    Render(42, 200, pdf);
    const QImage a = QImage(png).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(a.isNull());
    const struct {
        const char* reader;
        const char* tool;
        QStringList args;
        const char* output;
    } readers[] = {
        {"poppler", "pdftoppm", {"-r", "96", "-png", "-singlefile", pdf, dir.filePath("poppler")}, "poppler.png"},
        {"MuPDF", "mutool", {"draw", "-q", "-r", "96", "-o", dir.filePath("mupdf.png"), pdf}, "mupdf.png"},
    };
    for (const auto& r : readers) {
        ASSERT_TRUE(HaveTool(r.tool)) << r.tool << " is not installed (scripts/packages.txt)";
        ASSERT_EQ(RunTool(QString::fromLatin1(r.tool), r.args).nExit, 0) << r.reader;
        const QImage b = QImage(dir.filePath(r.output)).convertToFormat(QImage::Format_RGB32);
        // The page is in whole points: a reader may round it to one pixel
        // more or less than the picture.
        ASSERT_LE(std::abs(a.width() - b.width()), 1) << r.reader;
        ASSERT_LE(std::abs(a.height() - b.height()), 1) << r.reader;
        const Outlines outlines = CompareOutlines(a, b);
        EXPECT_GT(outlines.nPixels, 10000) << r.reader;
        EXPECT_EQ(outlines.nDiffer, 0) << r.reader << ": of " << outlines.nPixels << " outline pixels";
    }
}

// What pdftotext reads is what was drawn: every key, the values with their
// spaces, never a control character; fonts embedded; qpdf finds no fault.
void ExpectReadableAsDrawn(const QString& pdf, const std::multiset<QString>* pKeys)
{
    const ToolRun text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_EQ(text.nExit, 0);
    const QString all = QString::fromUtf8(text.out);
    for (const QChar c : all)
        ASSERT_TRUE(c.unicode() >= 0x20 || c == QLatin1Char('\n') || c == QLatin1Char('\f'))
            << "U+" << std::hex << static_cast<int>(c.unicode());
    const QStringList lines = all.split(QRegularExpression(QStringLiteral("[\n\f]")));
    EXPECT_GT(lines.count(QStringLiteral("GM Daewoo")), 0);
    EXPECT_GT(lines.count(QStringLiteral("Renault Samsung")), 0);
    EXPECT_EQ(lines.count(QStringLiteral("GM Daewoo")), all.count(QStringLiteral("Daewoo")));
    EXPECT_EQ(lines.count(QStringLiteral("Renault Samsung")), all.count(QStringLiteral("Samsung")));
    if (pKeys) {
        std::multiset<QString> numbers;
        for (const QString& line : lines)
            if (line.contains(QRegularExpression(QStringLiteral("^[0-9]+$"))))
                numbers.insert(line);
        // A key appears in its leaf and perhaps in an index node above it.
        for (const QString& key : *pKeys)
            EXPECT_EQ(numbers.count(key), pKeys->count(key)) << key.toStdString();
    }

    const ToolRun fonts = RunTool(QStringLiteral("pdffonts"), {pdf});
    ASSERT_EQ(fonts.nExit, 0);
    const QStringList fontLines = QString::fromUtf8(fonts.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    EXPECT_FALSE(fontLines.isEmpty());
    for (const QString& line : fontLines)
        EXPECT_TRUE(line.contains(QRegularExpression(QStringLiteral("\\s+yes\\s+(yes|no)\\s+yes\\s+"))))
            << line.toStdString();

    if (HaveTool("qpdf")) {
        EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}).nExit, 0);
    } else {
        ADD_FAILURE() << "qpdf is not installed";
    }
}

// The sizes of every page, in points.
std::vector<QSizeF> PageSizes(const QString& pdf)
{
    const ToolRun info = RunTool(QStringLiteral("pdfinfo"),
                                 {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("9999"), pdf});
    std::vector<QSizeF> sizes;
    const QRegularExpression re(QStringLiteral("Page\\s+\\d+ size:\\s+([0-9.]+) x ([0-9.]+) pts"));
    for (auto it = re.globalMatch(QString::fromUtf8(info.out)); it.hasNext();) {
        const auto m = it.next();
        sizes.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return sizes;
}

TEST(Pictures, PdfTextCanBeSearchedAsDrawn)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("tree.pdf");
    Render(42, 300, pdf);
    ASSERT_EQ(PageSizes(pdf).size(), 1u);
    const std::multiset<QString> keys = DumpedKeys(42, 300);
    ExpectReadableAsDrawn(pdf, &keys);
}

TEST(Pictures, AFullTreesPdfKeepsEveryPageWithinTheReadersLimit)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("full.pdf");
    // Enough inserts to fill the tree: 4 levels, about 15300 points tall as one page.
    Render(42, 20000, pdf);
    const std::vector<QSizeF> sizes = PageSizes(pdf);
    ASSERT_GE(sizes.size(), 2u);
    double dTotal = 0;
    for (const QSizeF& size : sizes) {
        EXPECT_LE(size.width(), 14400.0);
        EXPECT_LE(size.height(), 14400.0);
        dTotal += size.height();
    }
    EXPECT_GT(dTotal, 14400.0);
    // Cut between boxes: every key once where the dump has it once, none lost or doubled.
    const std::multiset<QString> keys = DumpedKeys(42, 20000);
    ExpectReadableAsDrawn(pdf, &keys);

    // And no box has rows on both sides of a cut, down to its last row: the
    // boxes' rows are read from the same drawing as one SVG picture (a rect
    // of stroke width 1 at y + 0.5 and height h covers rows y to y + h).
    const QString svg = dir.filePath("full.svg");
    Render(42, 20000, svg);
    QFile svgFile(svg);
    ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&svgFile);
    std::vector<std::pair<int, int>> boxRows;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QStringLiteral("rect") &&
            xml.attributes().value(QStringLiteral("stroke-width")) == QStringLiteral("1")) {
            const int nTop = qRound(xml.attributes().value(QStringLiteral("y")).toDouble() - 0.5);
            boxRows.emplace_back(nTop, nTop + xml.attributes().value(QStringLiteral("height")).toInt());
        }
    }
    ASSERT_FALSE(xml.hasError());
    ASSERT_GT(boxRows.size(), 400u);
    int nCut = 0;
    for (std::size_t i = 0; i + 1 < sizes.size(); ++i) {
        nCut += qRound(sizes[i].height() * 96.0 / 72.0);
        for (const auto& [nFirst, nLast] : boxRows)
            EXPECT_FALSE(nFirst < nCut && nCut <= nLast)
                << "page " << i + 1 << " ends at " << nCut << " inside the box of rows " << nFirst << " to " << nLast;
    }
}

TEST(Pictures, PrintingToAPdfFileKeepsTheSpaces)
{
    QTemporaryDir dir;
    DocAndView dv(SeedForFirstKey(500));
    RunDrawInserts(dv.pDoc, 300);
    const QString pdf = dir.filePath("printed.pdf");
    ASSERT_TRUE(AfxPrintViewDirect(dv.pView, reinterpret_cast<LPCWSTR>(pdf.utf16())));
    ExpectReadableAsDrawn(pdf, nullptr);
}

namespace {

// Runs the print command's dialog (Qt's own) and reads the file it proposes.
QString FileThePrintDialogProposes(CView* pView)
{
    QString proposed = QStringLiteral("(no dialog)");
    // Read once the dialog is up and has settled (after what it queued itself).
    QTimer::singleShot(0, [&proposed] {
        QTimer::singleShot(0, [&proposed] {
            QWidget* pDialog = QApplication::activeModalWidget();
            if (!pDialog)
                return;
            if (auto* pEdit = pDialog->findChild<QLineEdit*>(QStringLiteral("filename")))
                proposed = pEdit->text();
            // For a look at the dialog as the user gets it.
            pDialog->grab().save(QStringLiteral(KORVALITH_BINARY_DIR "/tests/app/print_dialog_proposed.png"));
            static_cast<QDialog*>(pDialog)->reject();
        });
    });
    CPrintInfo info;
    EXPECT_FALSE(pView->OnPreparePrinting(&info)); // cancelled
    return proposed;
}

} // namespace

TEST(Pictures, ThePrintDialogProposesTheDocumentsNameAsPdf)
{
    AfxResetPrinterChoice();
    QTemporaryDir dir;
    DocAndView dv(SeedForFirstKey(500));
    // An untitled document: its title in the current folder.
    dv.pDoc->SetTitle(u"제목 없음");
    EXPECT_EQ(FileThePrintDialogProposes(dv.pView), QDir::current().filePath(QStringLiteral("제목 없음.pdf")));
    // A saved one: its name with ".pdf", beside it.
    const QString saved = dir.filePath(QStringLiteral("내 트리.kvl"));
    dv.pDoc->SetPathName(reinterpret_cast<LPCWSTR>(saved.utf16()), FALSE);
    EXPECT_EQ(FileThePrintDialogProposes(dv.pView), dir.filePath(QStringLiteral("내 트리.pdf")));
    AfxResetPrinterChoice();
}

TEST(Pictures, APdfNameTypedWithoutExtensionGetsOne)
{
    AfxResetPrinterChoice();
    QTemporaryDir dir;
    struct Case {
        QString typed;
        QString kept;
    };
    const Case cases[] = {
        {dir.filePath("tree"), dir.filePath("tree.pdf")},
        {dir.filePath("tree.pdf"), dir.filePath("tree.pdf")},
        {dir.filePath("tree.PDF"), dir.filePath("tree.PDF")},
        {dir.filePath("v1.2/tree"), dir.filePath("v1.2/tree.pdf")},
    };
    for (const Case& c : cases) {
        CPrintDialog dlg(TRUE);
        QTimer::singleShot(0, [&c] {
            QWidget* pDialog = QApplication::activeModalWidget();
            if (!pDialog)
                return;
            auto* pFile = pDialog->findChild<QLineEdit*>(QStringLiteral("file"));
            if (!pFile)
                return;
            pFile->setText(c.typed);
            auto* pButtons = pDialog->findChild<QDialogButtonBox*>();
            if (pButtons)
                pButtons->buttons().front()->click();
        });
        dlg.SetFileName(reinterpret_cast<LPCWSTR>(c.typed.utf16()));
        ASSERT_EQ(dlg.DoModal(), IDOK) << c.typed.toStdString();
        EXPECT_EQ(QString::fromUtf16(dlg.GetFileName().GetString()), c.kept);
    }
    AfxResetPrinterChoice();
}
