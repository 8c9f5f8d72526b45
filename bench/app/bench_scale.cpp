// Growth from 10^3 to 10^6 keys: what each operation on a whole tree costs as
// the tree grows tenfold, against the tenfold of a cost linear in the keys
// (or, for a repaint of one viewport or one page, against the same cost).
//
// The trees hold N distinct keys 0 .. N-1, inserted in a random order with
// the program's sample values, in the program's document. For every size:
// the full drawing into a recording context, the SVG, PNG and PDF exports
// (AfxRenderPicture into a file, as --render and File > Export write them),
// two pages printed to a PDF file (the print dialog's range), print
// preview's laying out of the pages and its drawing of one page, a repaint
// of an 800x600 viewport at the end of the drawing, and the names and
// descriptions of every node as a screen reader asks the view for them.
// At 10^6 keys the drawing is taller than 2^24 units, where single floats
// lose whole units: the end's repaint is checked against the last box.
//
// A figure whose time at the next size is predicted beyond a bound is not
// run, and its row says so and fails.
#include "bench_support.h"

#include "dc.h"
#include "korvalithdoc.h"
#include "korvalithview.h"
#include "print_p.h"
#include "printinfo.h"
#include "qtpainterdc_p.h"
#include "recordingdc.h"
#include "renderfile.h"
#include "tree_colours.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr DWORD kSeed = 20261222;
constexpr int kViewWidth = 800;
constexpr int kViewHeight = 600;
// A figure predicted to take longer than this at the next size is not run:
// a cost that grows with the square of the keys. A linear one may take a
// minute or two at 10^6 keys (a PDF file of 2.5 million texts).
constexpr double kMaxMs = 180000;

// What print preview does with the view's drawing on A4 paper: the pages
// laid out once, when it opens, and each page drawn as it is shown.
class PreviewPages {
public:
    explicit PreviewPages(CKorvalithView* pView)
        : m_rcPage(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                               QPageLayout::Millimeter)
                       .paintRectPixels(CDC::kScreenDpi)),
          m_page(m_rcPage.size(), QImage::Format_RGB32), m_pages(pView, m_info)
    {
        m_page.setDotsPerMeterX(qRound(CDC::kScreenDpi / 0.0254));
        m_page.setDotsPerMeterY(qRound(CDC::kScreenDpi / 0.0254));
        m_info.m_bPreview = TRUE;
        m_pages.LayOut(&m_page, m_rcPage.width(), m_rcPage.height());
    }
    UINT Pages() const { return m_pages.GetPageCount(); }
    bool DrawPage(UINT nPage)
    {
        m_page.fill(Qt::white);
        QPainter painter(&m_page);
        m_pages.DrawPage(painter, nPage);
        return painter.end();
    }

private:
    QRect m_rcPage;
    QImage m_page;
    CPrintInfo m_info;
    CPrintPages m_pages;
};

// Pages nFrom to nTo of the view's drawing printed to a PDF file on A4, as
// the print dialog's range prints them.
bool PrintPages(CKorvalithView* pView, const QString& path, UINT nFrom, UINT nTo)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QPdfWriter writer(&file);
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    writer.setResolution(CDC::kScreenDpi);
    CPrintInfo info;
    info.m_bDirect = TRUE;
    info.SetPageRange(nFrom, nTo);
    int nErrno = 0;
    return AfxDrawPrintJob(pView, info, writer, nErrno) && info.GetMaxPage() >= nTo;
}

// The program's document holding the keys 0 .. nKeys-1 (and its first key).
struct ScaleDocument {
    explicit ScaleDocument(int nKeys) : bd(kSeed, 1)
    {
        std::vector<int> keys(static_cast<size_t>(nKeys));
        std::iota(keys.begin(), keys.end(), 0);
        std::mt19937 rng(kSeed);
        std::shuffle(keys.begin(), keys.end(), rng);
        for (int nKey : keys)
            bd.pDoc->m_tree.Insert(nKey, g_SampleValues[rng() % 12], false);
        bd.pDoc->UpdateAllViews(nullptr);
    }
    BenchDocument bd;
    int nEnd = -1; // the scroll position of the drawing's end, once measured
    std::optional<PreviewPages> preview;
};

void DrawView(CKorvalithView* pView, CDC& dc)
{
    pView->OnPrepareDC(&dc);
    pView->OnDraw(&dc);
}

CSize DrawingSize(CKorvalithView* pView)
{
    return ViewDrawingSize(pView);
}

double TimeMs(const std::function<bool()>& run, bool& bOk)
{
    QElapsedTimer timer;
    timer.start();
    bOk = run() && bOk;
    return double(timer.nsecsElapsed()) / 1e6;
}

bool Export(CKorvalithView* pView, const QString& path)
{
    return ExportPicture(pView, path.toStdString());
}

struct Operation {
    std::string name;
    std::string budget;  // of a growth row
    bool bConstant;      // its cost should stay the same, not grow with the keys
    std::function<bool(ScaleDocument&)> run;
    std::vector<double> ms; // by size; < 0: not run
};

} // namespace

int main(int argc, char** argv)
{
    PrepareHeadlessEnvironment();
    QGuiApplication app(argc, argv);
    const int nLargest = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 1000000;
    std::vector<int> sizes;
    for (int n = 1000; n <= nLargest; n *= 10)
        sizes.push_back(n);
    QTemporaryDir dir;
    QImage viewport(kViewWidth, kViewHeight, QImage::Format_RGB32);

    std::vector<Operation> ops = {
        {"full drawing, recording context", "<= keys x1.25", false,
         [](ScaleDocument& d) {
             CRecordingDC dc;
             DrawView(d.bd.pView, dc);
             return !dc.Lines().empty();
         }},
        {"SVG export", "<= keys x1.25", false,
         [&](ScaleDocument& d) { return Export(d.bd.pView, dir.filePath("tree.svg")); }},
        {"PNG export", "<= keys x1.25", false,
         [&](ScaleDocument& d) { return Export(d.bd.pView, dir.filePath("tree.png")); }},
        {"PDF export", "<= keys x1.25", false,
         [&](ScaleDocument& d) { return Export(d.bd.pView, dir.filePath("tree.pdf")); }},
        {"print of pages 2 and 3 to a PDF file", "<= keys x1.25", false,
         [&](ScaleDocument& d) { return PrintPages(d.bd.pView, dir.filePath("pages.pdf"), 2, 3); }},
        {"print preview, the pages laid out", "<= keys x1.25", false,
         [](ScaleDocument& d) {
             d.preview.emplace(d.bd.pView);
             return d.preview->Pages() > 3;
         }},
        {"print preview, a page in the middle drawn", "<= 1.25x", true,
         [](ScaleDocument& d) {
             if (!d.preview)
                 d.preview.emplace(d.bd.pView);
             return d.preview->DrawPage(d.preview->Pages() / 2);
         }},
        {"repaint 800x600 at the end", "<= 1.25x", true,
         [&](ScaleDocument& d) {
             // Where the end is, found once: a measure of the whole drawing is
             // no part of a repaint.
             if (d.nEnd < 0)
                 d.nEnd = std::max(0, static_cast<int>(DrawingSize(d.bd.pView).cy) - kViewHeight);
             const int nEnd = d.nEnd;
             viewport.fill(Qt::white);
             ScreenRepaint(d.bd.pView, viewport, nEnd);
             return true;
         }},
        {"names and descriptions of every accessible node", "<= nodes x1.25", false,
         [](ScaleDocument& d) {
             const long nCount = d.bd.pView->get_accChildCount();
             size_t nChars = 0;
             for (long i = 1; i <= nCount; ++i)
                 nChars += static_cast<size_t>(d.bd.pView->get_accName(i).GetLength() +
                                               d.bd.pView->get_accDescription(i).GetLength());
             return nChars > 0;
         }},
    };

    std::vector<long> nodes;
    bool bFarEndChecked = false;
    bool bFarEndExact = false;
    for (size_t s = 0; s < sizes.size(); ++s) {
        ScaleDocument doc(sizes[s]);
        nodes.push_back(doc.bd.pView->get_accChildCount());
        const CSize size = DrawingSize(doc.bd.pView);
        std::printf("%d keys: %ld nodes, drawing %ld x %ld\n", sizes[s], nodes.back(), static_cast<long>(size.cx),
                    static_cast<long>(size.cy));
        for (Operation& op : ops) {
            // The next size's time, predicted from the growth so far: a growth
            // beyond the keys' is taken to grow further as it did (a cost of
            // the square of the keys grows a hundredfold).
            double dPredicted = 0;
            if (s >= 1 && op.ms[s - 1] >= 0) {
                const double dGrowth = s >= 2 && op.ms[s - 2] > 0 ? op.ms[s - 1] / op.ms[s - 2] : 10.0;
                dPredicted = op.ms[s - 1] * std::max(1.0, dGrowth) * std::max(1.0, dGrowth / 10.0);
            }
            if (s >= 1 && (op.ms[s - 1] < 0 || dPredicted > kMaxMs)) {
                op.ms.push_back(-1);
                std::printf("  %s: not run (%.0f s predicted)\n", op.name.c_str(), dPredicted / 1000);
                continue;
            }
            // A warm-up first (fonts, layouts, the nodes placed), but for the
            // largest trees, which find the fonts and layouts warm from the
            // smaller; a cost that should stay the same is warmed up and
            // timed five times at every size, as the view places each tree
            // once after it changed and not at each repaint.
            const bool bLarge = sizes[s] >= 100000;
            bool bOk = (bLarge && !op.bConstant) || op.run(doc);
            std::vector<double> runs;
            const int nRuns = bLarge && !op.bConstant ? 1 : 5;
            for (int i = 0; i < nRuns && bOk; ++i)
                runs.push_back(TimeMs([&] { return op.run(doc); }, bOk));
            std::sort(runs.begin(), runs.end());
            op.ms.push_back(bOk ? runs[runs.size() / 2] : -1);
            std::printf("  %s: %s\n", op.name.c_str(), bOk ? FormatUnit(op.ms.back(), "ms").c_str() : "FAILED");
        }
        // The end of a drawing taller than 2^24 units: the last leaf's box
        // has its outline on the very rows and columns it should.
        if (size.cy > (1 << 24)) {
            bFarEndChecked = true;
            const int nEnd = static_cast<int>(size.cy) - kViewHeight;
            viewport.fill(Qt::white);
            ScreenRepaint(doc.bd.pView, viewport, nEnd);
            const std::vector<CPlacedNode> placed = PlaceNodes(doc.bd.pDoc->m_tree);
            const CPlacedNode& last = placed.back();
            const CRect box = TreeLayout(doc.bd.pDoc->m_tree).NodeBox(true, last.col, last.row);
            const QRgb red = QtRgb(kTreeLeafColour);
            const int top = box.top - nEnd;
            const int bottom = box.bottom - 1 - nEnd;
            bFarEndExact = top >= 0 && bottom < kViewHeight;
            for (int x = box.left; bFarEndExact && x < box.right; ++x)
                bFarEndExact = viewport.pixel(x, top) == red && viewport.pixel(x, bottom) == red &&
                               (top == 0 || viewport.pixel(x, top - 1) != red) &&
                               viewport.pixel(x, bottom + 1) != red;
            for (int y = top; bFarEndExact && y <= bottom; ++y)
                bFarEndExact = viewport.pixel(box.left, y) == red && viewport.pixel(box.right - 1, y) == red &&
                               viewport.pixel(box.left - 1, y) != red && viewport.pixel(box.right, y) != red;
            std::printf("the last box, at y %ld .. %ld: %s\n", static_cast<long>(box.top),
                        static_cast<long>(box.bottom), bFarEndExact ? "exact" : "NOT WHERE IT SHOULD BE");
        }
    }

    for (const Operation& op : ops) {
        for (size_t s = 1; s < sizes.size(); ++s) {
            const double dWork = op.bConstant ? 1.0
                                 : op.budget.find("nodes") != std::string::npos
                                     ? double(nodes[s]) / double(nodes[s - 1])
                                     : double(sizes[s]) / double(sizes[s - 1]);
            const std::string name = "growth, " + op.name + " " + std::to_string(sizes[s - 1]) + " -> " +
                                     std::to_string(sizes[s]) + " keys";
            const std::string budget = op.bConstant ? op.budget : op.budget + " (" + FormatRatio(dWork) + ")";
            PrintGrowth(name, op.ms[s - 1], op.ms[s], dWork, budget);
        }
    }
    if (nLargest >= 1000000)
        PrintFigure("the last box at the end of a drawing taller than 2^24 units (10^6 keys)",
                    !bFarEndChecked ? "not reached" : bFarEndExact ? "exact" : "misplaced", "exact",
                    Holds(bFarEndChecked && bFarEndExact));
    return 0;
}
