// Printing the tree: to PDF files through the direct path and the dialogs,
// read back with poppler's tools (pdftotext, pdftoppm, pdfinfo).
#include "app_fixture.h"
#include "tree_colours.h"
#include "treeshape.h"
#include "msgbox.h"
#include "pageband_p.h"
#include "pagebands.h"
#include "print.h"
#include "printdlg.h"
#include "printinfo.h"
#include "shaped_spans.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

std::unique_ptr<DocAndView> MakeTree(const std::vector<int>& keys)
{
    auto dv = std::make_unique<DocAndView>(SeedForFirstKey(keys.front()));
    for (size_t i = 1; i < keys.size(); ++i)
        dv->pDoc->m_tree.Insert(keys[i], CString::FromUtf8(std::string("v").append(std::to_string(keys[i]))), false);
    return dv;
}

const std::vector<int> kThreeLevels = {100, 110, 120, 200, 210, 220, 300, 310, 320,
                                       400, 410, 420, 500, 510, 520, 600, 610};

QString Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

int PageCount(const QString& pdf)
{
    const QRegularExpression re(QStringLiteral("Pages:\\s+(\\d+)"));
    const auto m = re.match(Run(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString PageSize(const QString& pdf)
{
    const QRegularExpression re(QStringLiteral("Page size:\\s+([0-9.]+ x [0-9.]+)"));
    const auto m = re.match(Run(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1) : QString();
}

// The page as pdftoppm draws it at 96 dpi: one pixel per unit.
QImage RenderPage(const QString& pdf, int nPage, const QTemporaryDir& dir)
{
    const QString prefix = dir.filePath(QStringLiteral("page%1").arg(nPage));
    Run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-aa"),
                                     QStringLiteral("no"), QStringLiteral("-aaVector"), QStringLiteral("no"),
                                     QStringLiteral("-f"), QString::number(nPage), QStringLiteral("-l"),
                                     QString::number(nPage), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                     pdf, prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

// A pixel of a box's outline as the PDF reader draws it: within 55 of the
// colour in each channel.
bool IsNear(QRgb c, COLORREF cr)
{
    const QColor want = QtColour(cr);
    return std::abs(qRed(c) - want.red()) <= 55 && std::abs(qGreen(c) - want.green()) <= 55 &&
           std::abs(qBlue(c) - want.blue()) <= 55;
}
bool IsLeafOutline(QRgb c) { return IsNear(c, kTreeLeafColour); }
bool IsIndexOutline(QRgb c) { return IsNear(c, kTreeIndexColour); }

// The top-left corner of the first pixel of a colour, scanning rows.
QPoint FirstPixel(const QImage& img, bool (*pred)(QRgb))
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (pred(img.pixel(x, y)))
                return {x, y};
    return {-1, -1};
}

struct Word {
    QString text;
    double x;
    double y;
    int nPage;
};

// Every word of the file with its place in points (pdftotext -bbox).
std::vector<Word> Words(const QString& pdf)
{
    std::vector<Word> words;
    const QString html = Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const QRegularExpression page(QStringLiteral("<page "));
    const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    int nPage = 0;
    for (const QString& line : html.split(QLatin1Char('\n'))) {
        if (line.contains(page))
            ++nPage;
        const auto m = word.match(line);
        if (m.hasMatch())
            words.push_back({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble(), nPage});
    }
    return words;
}

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        AfxResetPrinterChoice();
        m_oldBoxHook = AfxSetMessageBoxHook([this](const AfxMessageBoxRecord& r) {
            m_boxes.push_back(r.strText.ToUtf8());
            return IDOK;
        });
    }
    void TearDown() override
    {
        AfxSetMessageBoxHook(m_oldBoxHook);
        AfxSetPrintDialogHook({});
        AfxResetPrinterChoice();
    }
    QString Path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    static CString C(const QString& s) { return CString(reinterpret_cast<const WCHAR*>(s.utf16()), static_cast<int>(s.size())); }

    QTemporaryDir m_dir;
    AfxMessageBoxHook m_oldBoxHook;
    std::vector<std::string> m_boxes;
};

} // namespace

TEST_F(PrintTest, ThreeLevelsDirectToPdfKeepTheScreenGeometry)
{
    const auto dv = MakeTree(kThreeLevels);
    const QString pdf = Path("three.pdf");
    ASSERT_TRUE(AfxPrintViewDirect(dv->pView, C(pdf).GetString()));
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_FALSE(QFile::exists(pdf + QStringLiteral(".part")));
    ASSERT_EQ(PageCount(pdf), 1); // the drawing is 431 units tall: one A4 page
    // Printing sets the scrollable size again, to what the screen gets.
    EXPECT_EQ(dv->pView->GetTotalSize(), CSize(50 * 2 + 180, 12 * 25 + 71));

    // Every key and value, at the screen's unit coordinates from the printable
    // area's corner (15 mm margins; one unit is 1/96 inch = 0.75 pt).
    const double dMargin = 15.0 / 25.4 * 72.0;
    const std::vector<Word> words = Words(pdf);
    std::map<QString, Word> byText;
    for (const Word& w : words)
        byText.emplace(w.text, w);
    for (int key : kThreeLevels) {
        EXPECT_TRUE(byText.count(QString::number(key))) << key;
        if (key != 100) {
            EXPECT_TRUE(byText.count(QStringLiteral("v%1").arg(key))) << key;
        }
    }
    ASSERT_TRUE(byText.count(QStringLiteral("Mercedez-Benz")));
    const Word& w100 = byText.at(QStringLiteral("100"));  // L1's first key at (111, 11)
    EXPECT_NEAR(w100.x, dMargin + 111 * 0.75, 1.5);
    const Word& w610 = byText.at(QStringLiteral("610"));  // L6's second key at (111, 323)
    EXPECT_NEAR(w610.x, dMargin + 111 * 0.75, 1.5);
    EXPECT_NEAR(w610.y - w100.y, (323 - 11) * 0.75, 1.0);
    const Word& wMb = byText.at(QStringLiteral("Mercedez-Benz")); // its value at (161, 11)
    EXPECT_NEAR(wMb.x - w100.x, 50 * 0.75, 1.0);

    // The index and leaf boxes where the screen has them: the root at (10, 10), L1 at (110, 10).
    const QImage img = RenderPage(pdf, 1, m_dir);
    ASSERT_FALSE(img.isNull());
    const QPoint blue = FirstPixel(img, IsIndexOutline);
    const QPoint red = FirstPixel(img, IsLeafOutline);
    const int nMarginPx = qRound(15.0 / 25.4 * 96.0);
    EXPECT_NEAR(blue.x(), nMarginPx + 10, 2);
    EXPECT_NEAR(blue.y(), nMarginPx + 10, 2);
    EXPECT_NEAR(red.x() - blue.x(), 100, 1);
    EXPECT_EQ(red.y(), blue.y());
    EXPECT_TRUE(IsLeafOutline(img.pixel(red.x() + 159, red.y() + 50))); // L1's bottom-right corner
    EXPECT_TRUE(IsLeafOutline(img.pixel(red.x(), red.y() + 300 + 50)));  // L6's bottom-left corner
    EXPECT_FALSE(IsLeafOutline(img.pixel(red.x(), red.y() + 300 + 51)));
}

TEST_F(PrintTest, APdfsTitleIsTheDocumentsTitle)
{
    // What a printer's queue shows as the job's name is the document's
    // title too (the printing module gives it to the printer).
    const auto dv = MakeTree(kThreeLevels);
    const struct {
        const char16_t* pszTitle;
        const char* pszShown;
    } cases[] = {
        {u"숲의 나무.kvl", "숲의 나무.kvl"},
        {u"a (b) \\ c.kvl", "a (b) \\ c.kvl"},
    };
    for (const auto& c : cases) {
        dv->pDoc->SetTitle(c.pszTitle);
        const QString pdf = Path("titled.pdf");
        ASSERT_TRUE(AfxPrintViewDirect(dv->pView, C(pdf).GetString()));
        const QString info = ::Run(QStringLiteral("pdfinfo"), {pdf});
        const QRegularExpression re(QStringLiteral("^Title:\\s+(.*)$"), QRegularExpression::MultilineOption);
        const auto m = re.match(info);
        ASSERT_TRUE(m.hasMatch()) << info.toStdString();
        EXPECT_EQ(m.captured(1).toStdString(), c.pszShown);
    }
}

// A 1000-key tree is many pages tall. Every leaf is on exactly one page,
// whole: each value once, and on each page every leaf box at the leaf
// column's edge is a whole box (51 rows), never a part.
TEST_F(PrintTest, ThousandKeysOnSeveralPagesNoLeafLostOrCut)
{
    std::vector<int> keys;
    for (int k = 0; k < 1000; ++k)
        keys.push_back((k * 7919) % 1000);
    const auto dv = MakeTree(keys);
    const QString pdf = Path("thousand.pdf");
    ASSERT_TRUE(AfxPrintViewDirect(dv->pView, C(pdf).GetString()));
    const int cyTotal = dv->pView->GetTotalSize().cy;
    const int nPages = PageCount(pdf);
    // A4 minus the margins is 1009 units tall: 960 units (16 rows) a page.
    const int cyPrintable = static_cast<int>((297.0 - 30.0) / 25.4 * 96.0);
    EXPECT_GE(nPages, (cyTotal + cyPrintable - 1) / cyPrintable);
    // The leaves are 60 units apart in the last column; 16 rows fit a page.
    const int nLeaves = (cyTotal - 71) / 60 + 1;
    EXPECT_GT(nPages, 10);
    EXPECT_EQ(nPages, 1 + (nLeaves - 1) / 16);

    std::map<QString, int> seen;
    for (const Word& w : Words(pdf)) {
        if (w.text.startsWith(QLatin1Char('v'))) {
            ++seen[w.text];
        }
    }
    for (int k = 0; k < 1000; ++k) {
        if (k == keys.front())
            continue; // its value is "Mercedez-Benz"
        EXPECT_EQ(seen[QStringLiteral("v%1").arg(k)], 1) << k;
    }

    int nBoxes = 0;
    for (int nPage = 1; nPage <= nPages; ++nPage) {
        const QImage img = RenderPage(pdf, nPage, m_dir);
        ASSERT_FALSE(img.isNull()) << nPage;
        const QPoint red = FirstPixel(img, IsLeafOutline);
        ASSERT_GE(red.x(), 0) << nPage;
        int nRun = 0;
        for (int y = 0; y <= img.height(); ++y) {
            if (y < img.height() && IsLeafOutline(img.pixel(red.x(), y))) {
                ++nRun;
            } else if (nRun > 0) {
                EXPECT_EQ(nRun, 51) << "page " << nPage << " at " << y;
                ++nBoxes;
                nRun = 0;
            }
        }
    }
    // Every leaf's box, once.
    EXPECT_EQ(nBoxes, nLeaves);
}

// The shape layout prints what the view draws: its row of leaves across
// the pages, no leaf lost or cut in two, and never the columns.
TEST_F(PrintTest, TheShapeLayoutPrintsEveryLeafOnceAcrossThePages)
{
    std::vector<int> keys;
    for (int k = 0; k < 1000; ++k)
        keys.push_back((k * 7919) % 1000);
    const auto dv = MakeTree(keys);
    dv->pView->SetShapeLayout(true);
    const QString pdf = Path("shape.pdf");
    ASSERT_TRUE(AfxPrintViewDirect(dv->pView, C(pdf).GetString()));
    const CTreeShape<4> shape = PlaceTreeShape(dv->pDoc->m_tree);
    EXPECT_EQ(dv->pView->GetTotalSize(), shape.size);
    // A4 minus the margins is 680 units wide: the row of leaves takes many pages.
    const int cxPrintable = static_cast<int>((210.0 - 30.0) / 25.4 * 96.0);
    EXPECT_GE(PageCount(pdf), shape.size.cx / cxPrintable);
    std::map<QString, int> seen;
    for (const Word& w : Words(pdf))
        if (w.text.startsWith(QLatin1Char('v')))
            ++seen[w.text];
    for (int k = 0; k < 1000; ++k) {
        if (k == keys.front())
            continue; // its value is "Mercedez-Benz"
        EXPECT_EQ(seen[QStringLiteral("v%1").arg(k)], 1) << k;
    }
}

// Laying a tree out on paper finds its items where the toolkit's shaping
// of every text puts their ends: keys of every sign and length, and values
// that run past their leaves, Latin ones with kerning pairs and Hangul
// ones, in both layouts.
TEST_F(PrintTest, TheLayoutMeasuresEveryTextAsShaped)
{
    std::mt19937 rng(5);
    std::vector<int> keys = {0, -1, -2147483647 - 1, 2147483647, -10, 99999, -100000};
    while (keys.size() < 3000)
        keys.push_back(static_cast<int>(rng()) >> (rng() % 31));
    const auto dv = MakeTree({keys.front()});
    const CString values[] = {CString(u"AVATAR To Ta fi ffi 1/2"), CString(u"현대 그랜저 하이브리드"),
                              CString(u"v-12"), CString(u"Mercedez-Benz/W-123/LT:AVATAR")};
    for (size_t i = 1; i < keys.size(); ++i)
        dv->pDoc->m_tree.Insert(keys[i], values[i % 4], false);
    dv->pDoc->UpdateAllViews(nullptr);
    QBuffer nowhere;
    QPdfWriter pdf(&nowhere);
    pdf.setResolution(CDC::kScreenDpi);
    for (bool bShape : {false, true}) {
        dv->pView->SetShapeLayout(bShape);
        CPrintBandBackend measure(nullptr, &pdf);
        CShapedSpansBackend shaped(&pdf);
        for (CDCBackend* pBackend : {static_cast<CDCBackend*>(&measure), static_cast<CDCBackend*>(&shaped)}) {
            CDC dc(pBackend);
            dc.m_bPrinting = TRUE;
            CPrintInfo info;
            dv->pView->OnPrepareDC(&dc, &info);
            dv->pView->OnDraw(&dc);
            dc.AttachBackend(nullptr);
        }
        EXPECT_GT(shaped.m_spansX.size(), keys.size()) << bShape;
        EXPECT_EQ(measure.SpansX().Merged(), MergedStretches(shaped.m_spansX)) << bShape;
        EXPECT_EQ(measure.SpansY().Merged(), MergedStretches(shaped.m_spansY)) << bShape;
    }
}

TEST_F(PrintTest, ACancelledDialogDrawsNothing)
{
    const auto dv = MakeTree(kThreeLevels);
    const QString pdf = Path("cancelled.pdf");
    int nDialogs = 0;
    AfxSetPrintDialogHook([&](CPrintDialog& dlg) {
        ++nDialogs;
        EXPECT_FALSE(dlg.m_bPrintSetupOnly);
        dlg.SetFileName(C(pdf).GetString());
        return static_cast<INT_PTR>(IDCANCEL);
    });
    dv->pView->OnFilePrint(); // ID_FILE_PRINT: with the dialog
    EXPECT_EQ(nDialogs, 1);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(m_boxes.empty());
    // The view is as it was: its size is still the empty one of the first update.
    EXPECT_EQ(dv->pView->GetTotalSize(), CSize(0, 0));

    CPrintInfo info;
    EXPECT_FALSE(AfxPrintView(dv->pView, info));
    EXPECT_EQ(nDialogs, 2);
}

TEST_F(PrintTest, TheDialogsChoiceIsUsedAndKept)
{
    const auto dv = MakeTree(kThreeLevels);
    const QString pdf = Path("chosen.pdf");
    AfxSetPrintDialogHook([&](CPrintDialog& dlg) {
        dlg.SetFileName(C(pdf).GetString());
        return static_cast<INT_PTR>(IDOK);
    });
    dv->pView->OnFilePrint();
    EXPECT_TRUE(QFile::exists(pdf));
    QFile::remove(pdf);
    // A direct print goes where the dialog last printed.
    AfxSetPrintDialogHook({});
    EXPECT_TRUE(AfxPrintViewDirect(dv->pView));
    EXPECT_TRUE(QFile::exists(pdf));
}

// Qt's print dialog offers the document's pages: its range runs from 1 to
// the last page, starts as all of them, and takes no page past the last.
TEST_F(PrintTest, ThePrintDialogsRangeRunsOverTheDocumentsPages)
{
    std::vector<int> keys;
    for (int k = 0; k < 1000; ++k)
        keys.push_back((k * 7919) % 1000);
    const auto dv = MakeTree(keys);
    const QString all = Path("all.pdf");
    ASSERT_TRUE(AfxPrintViewDirect(dv->pView, C(all).GetString()));
    const int nPages = PageCount(all);
    ASSERT_GT(nPages, 3);

    // A PDF file is the kept choice, whatever printers the machine has.
    const QString part = Path("part.pdf");
    AfxSetPrintDialogHook([&](CPrintDialog& dlg) {
        dlg.SetFileName(C(part).GetString());
        return static_cast<INT_PTR>(IDOK);
    });
    {
        CPrintDialog setup(TRUE);
        ASSERT_EQ(setup.DoModal(), IDOK);
    }
    AfxSetPrintDialogHook({});

    struct Seen {
        int nMin = -1, nMax = -1, nFrom = -1, nTo = -1, nTyped = -1;
    } seen;
    // Read once the dialog is up and has settled; then pages 2 to the last are printed.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            auto* pDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!pDialog)
                return;
            auto* pFrom = pDialog->findChild<QSpinBox*>(QStringLiteral("from"));
            auto* pTo = pDialog->findChild<QSpinBox*>(QStringLiteral("to"));
            auto* pRange = pDialog->findChild<QRadioButton*>(QStringLiteral("printRange"));
            if (!pFrom || !pTo || !pRange) {
                pDialog->reject();
                return;
            }
            seen = {pFrom->minimum(), pTo->maximum(), pFrom->value(), pTo->value(), -1};
            // For a look at the range: the options shown.
            for (QPushButton* pButton : pDialog->findChildren<QPushButton*>())
                if (pButton->text().contains(QStringLiteral(">>")))
                    pButton->click();
            pDialog->grab().save(QStringLiteral(KORVALITH_BINARY_DIR "/tests/app/print_dialog_range.png"));
            pRange->setChecked(true);
            pTo->selectAll();
            QTest::keyClicks(pTo, QString::number(nPages + 3));
            seen.nTyped = pTo->value();
            pFrom->setValue(2);
            pTo->setValue(nPages);
            pDialog->accept();
        });
    });
    dv->pView->OnFilePrint();
    EXPECT_EQ(seen.nMin, 1);
    EXPECT_EQ(seen.nMax, nPages);
    EXPECT_EQ(seen.nFrom, 1);
    EXPECT_EQ(seen.nTo, nPages);
    EXPECT_GE(seen.nTyped, 1);
    EXPECT_LE(seen.nTyped, nPages);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(PageCount(part), nPages - 1);
}

TEST_F(PrintTest, PrintSetupKeepsPrinterAndPaperForLaterPrints)
{
    const auto dv = MakeTree(kThreeLevels);
    const QString pdf = Path("setup.pdf");
    AfxSetPrintDialogHook([&](CPrintDialog& dlg) {
        EXPECT_TRUE(dlg.m_bPrintSetupOnly);
        dlg.SetFileName(C(pdf).GetString());
        dlg.SetPaperSize(DMPAPER_LETTER);
        dlg.SetOrientation(DMORIENT_LANDSCAPE);
        return static_cast<INT_PTR>(IDOK);
    });
    CPrintDialog setup(TRUE);
    ASSERT_EQ(setup.DoModal(), IDOK);
    AfxSetPrintDialogHook({});

    CPrintDialog shown(TRUE); // what the next dialog starts from
    AfxSetPrintDialogHook([&](CPrintDialog& dlg) {
        EXPECT_EQ(dlg.GetPaperSize(), DMPAPER_LETTER);
        EXPECT_EQ(dlg.GetOrientation(), DMORIENT_LANDSCAPE);
        EXPECT_TRUE(dlg.PrintToFile());
        return static_cast<INT_PTR>(IDCANCEL);
    });
    EXPECT_EQ(shown.DoModal(), IDCANCEL);
    AfxSetPrintDialogHook({});

    ASSERT_TRUE(AfxPrintViewDirect(dv->pView));
    EXPECT_EQ(PageSize(pdf), QStringLiteral("792 x 612"));
}

TEST_F(PrintTest, AnUnwritablePdfGetsOneMessageAndNoFile)
{
    const auto dv = MakeTree(kThreeLevels);
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"missing folder", Path("no/such/folder/out.pdf")},
        {"a folder", m_dir.path() + QStringLiteral("/sub.pdf")},
    };
    QDir(m_dir.path()).mkdir(QStringLiteral("sub.pdf"));
    for (const auto& c : cases) {
        m_boxes.clear();
        EXPECT_FALSE(AfxPrintViewDirect(dv->pView, C(c.path).GetString())) << c.name;
        ASSERT_EQ(m_boxes.size(), 1u) << c.name;
        EXPECT_NE(m_boxes[0].find("인쇄하지 못했습니다."), std::string::npos) << c.name;
        EXPECT_NE(m_boxes[0].find("쓸 수 없습니다"), std::string::npos) << c.name;
        EXPECT_FALSE(QFileInfo(c.path).isFile()) << c.name;
    }
}

TEST_F(PrintTest, AnUnknownPrinterGetsOneMessage)
{
    const auto dv = MakeTree(kThreeLevels);
    EXPECT_FALSE(AfxPrintViewDirect(dv->pView, u"korvalith-no-such-printer"));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].find("korvalith-no-such-printer"), std::string::npos);
}

TEST(PrintBands, BreaksFallInGapsAndNothingIsLost)
{
    using Spans = std::vector<std::pair<int, int>>;
    const struct {
        const char* name;
        Spans spans;
        int nTotal;
        int nPage;
        std::vector<std::pair<int, int>> bands;
    } cases[] = {
        {"fits on one page", {{10, 61}}, 71, 100, {{0, 71}}},
        {"breaks after the last whole item, a margin above the next", {{10, 61}, {70, 121}, {130, 181}}, 191, 150,
         {{0, 121}, {121, 191}}},
        {"the gap is wider than the margin", {{0, 40}, {100, 140}}, 140, 90, {{0, 90}, {90, 140}}},
        {"an item taller than a page is cut", {{0, 250}}, 250, 100, {{0, 100}, {100, 200}, {200, 250}}},
        {"an item beginning mid-page goes whole to the next", {{50, 140}}, 140, 100, {{0, 40}, {40, 140}}},
        {"an empty drawing is one page", {}, 0, 100, {{0, 1}}},
        {"a blank margin below the last item makes no page", {{10, 61}, {70, 121}}, 131, 121, {{0, 121}}},
        {"a drawing exactly a page long is one page", {{10, 61}, {70, 100}}, 100, 100, {{0, 100}}},
        {"one unit longer than a page: the last item goes on", {{10, 61}, {70, 101}}, 101, 100,
         {{0, 61}, {61, 101}}},
        {"touching items may part where they touch", {{0, 50}, {50, 100}, {100, 150}}, 150, 120,
         {{0, 100}, {100, 150}}},
        {"an item ending right at the page's end stays whole on it", {{0, 100}, {105, 150}}, 150, 100,
         {{0, 100}, {100, 150}}},
        {"an item ending one unit past the page's end goes to the next", {{0, 40}, {60, 101}}, 150, 100,
         {{0, 50}, {50, 150}}},
    };
    for (const auto& c : cases) {
        const std::vector<AfxPrintBand> bands = AfxCutIntoBands(c.spans, c.nTotal, c.nPage);
        std::vector<std::pair<int, int>> got;
        for (const AfxPrintBand& b : bands)
            got.emplace_back(b.nBegin, b.nEnd);
        EXPECT_EQ(got, c.bands) << c.name;
    }
}

// A drawing of 300 000 boxes (a tree of about 10^6 keys) on pages of 1000
// units: the pages follow one another from the top, none is longer than a
// page, and no break falls inside a box.
TEST(PrintBands, AMillionKeysDrawingIsCutBetweenEveryPagesBoxes)
{
    constexpr int kBoxes = 300000;
    std::vector<std::pair<int, int>> spans;
    for (int i = 0; i < kBoxes; ++i)
        spans.emplace_back(60 * i + 10, 60 * i + 61);
    const int nTotal = 60 * kBoxes + 10;
    const std::vector<AfxPrintBand> bands = AfxCutIntoBands(spans, nTotal, 1000);
    ASSERT_FALSE(bands.empty());
    EXPECT_EQ(bands.front().nBegin, 0);
    EXPECT_EQ(bands.back().nEnd, nTotal);
    for (size_t i = 0; i < bands.size(); ++i) {
        EXPECT_GT(bands[i].nEnd, bands[i].nBegin);
        EXPECT_LE(bands[i].nEnd - bands[i].nBegin, 1000);
        if (i > 0) {
            EXPECT_EQ(bands[i].nBegin, bands[i - 1].nEnd);
        }
        const int nBreak = bands[i].nEnd;
        const int nIn = (nBreak - 10) % 60; // offset into a box's slot
        if (i + 1 < bands.size()) {
            EXPECT_TRUE(nIn >= 51 || nIn == 0) << "break at " << nBreak;
        }
    }
    EXPECT_EQ(bands.size(), static_cast<size_t>(60 * kBoxes / 960)); // 16 boxes a page
}

// The spans a measured drawing gathers are kept merged as they come, in any
// order and with overlapping, touching and empty items among them: they cut
// into the same pages as the whole list of items, while what is held is the
// occupied stretches, not every item.
TEST(PrintBands, GatheredSpansCutAsTheWholeListOfItems)
{
    std::mt19937 rng(7);
    std::vector<std::pair<int, int>> all;
    CPrintSpans gathered;
    // Columns of boxes 51 units tall every 60 down, drawn column by column,
    // a text in each box, and now and then an item across a gap or an empty one.
    for (int col = 0; col < 4; ++col)
        for (int i = 0; i < 20000 >> col; ++i) {
            const int nTop = 10 + 60 * i + 60 * (static_cast<int>(rng() % 3) == 0 ? 1 : 0);
            std::vector<std::pair<int, int>> items = {{nTop, nTop + 51}, {nTop + 37, nTop + 50}, {nTop + 20, nTop + 20}};
            if (rng() % 50 == 0)
                items.emplace_back(nTop + 51, nTop + 60 + static_cast<int>(rng() % 3));
            for (const auto& item : items) {
                all.push_back(item);
                gathered.Add(item.first, item.second);
            }
        }
    const std::vector<std::pair<int, int>>& merged = gathered.Merged();
    EXPECT_LT(merged.size(), all.size() / 2);
    for (size_t i = 1; i < merged.size(); ++i)
        EXPECT_LE(merged[i - 1].second, merged[i].first);
    const int nTotal = 10 + 60 * 20001;
    for (int nPage : {100, 1000, 14400}) {
        const std::vector<AfxPrintBand> expected = AfxCutIntoBands(all, nTotal, nPage);
        const std::vector<AfxPrintBand> got = AfxCutIntoBands(merged, nTotal, nPage);
        ASSERT_EQ(got.size(), expected.size()) << nPage;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].nBegin, expected[i].nBegin) << nPage << " page " << i;
            EXPECT_EQ(got[i].nEnd, expected[i].nEnd) << nPage << " page " << i;
        }
    }
}
