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
// Each figure is the median of the runs after a first that warms up (fonts,
// layouts, the heap), at every size alike; a first run of 10 s or more is
// the figure. The repaint and the preview's page, which should cost the
// same at every size, are timed at every size by turns, their figures the
// medians over the rounds. The PNG export's peak memory beyond the
// process's own is reported. A figure whose time at the next size is
// predicted beyond half an hour (its growth so far again) is not run, and
// its row says so and fails. "bench_scale N TEXT" stops at N keys and runs
// only the figures whose name holds TEXT.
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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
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
// A figure predicted to take longer than this at the next size is not run.
constexpr double kMaxMs = 30 * 60000;
// A run shorter than this warms up (fonts, layouts, the heap) for the runs
// after it, whose median is the figure; a longer one is the figure.
constexpr double kWarmUpMs = 10000;
// The rounds of a cost that should stay the same (the repaint, a preview
// page), every size by turns, each size's figure their median.
constexpr int kRepaintRounds = 1001;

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

// The process's memory (kB) as /proc/self/status tells it: "VmRSS" now,
// "VmHWM" at its peak since the last ResetPeakMemory; -1 when not told.
long StatusKb(const char* pszField)
{
    std::FILE* pFile = std::fopen("/proc/self/status", "r");
    if (!pFile)
        return -1;
    const std::string field = std::string(pszField) + ":";
    long nKb = -1;
    char line[256];
    while (nKb < 0 && std::fgets(line, sizeof line, pFile))
        if (std::strncmp(line, field.c_str(), field.size()) == 0)
            nKb = std::strtol(line + field.size(), nullptr, 10);
    std::fclose(pFile);
    return nKb;
}

// The heap's free memory is given back first, so that the peak after it
// counts what the next figure takes, not what the figures before it left
// free in the heap for it to reuse.
void ResetPeakMemory()
{
    malloc_trim(0);
    if (std::FILE* pFile = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", pFile);
        std::fclose(pFile);
    }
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
    bool bPeak = false;     // its peak memory is reported
};

} // namespace

int main(int argc, char** argv)
{
    PrepareHeadlessEnvironment();
    QGuiApplication app(argc, argv);
    const int nLargest = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 1000000;
    // Only the figures whose name holds this text, when given.
    const std::string only = argc > 2 ? argv[2] : "";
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
        // Its cost is the picture's pixels, which grow faster than the keys
        // (the columns widen with the digits and the levels).
        {"PNG export", "<= pixels x1.25", false,
         [&](ScaleDocument& d) { return Export(d.bd.pView, dir.filePath("tree.png")); }, {}, true},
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
    // Every size's document stays, for the repaints by turns at the end.
    std::vector<std::unique_ptr<ScaleDocument>> docs;
    std::vector<double> pixels; // of the whole drawing
    bool bFarEndChecked = false;
    bool bFarEndExact = false;
    for (size_t s = 0; s < sizes.size(); ++s) {
        docs.push_back(std::make_unique<ScaleDocument>(sizes[s]));
        ScaleDocument& doc = *docs.back();
        nodes.push_back(doc.bd.pView->get_accChildCount());
        const CSize size = DrawingSize(doc.bd.pView);
        pixels.push_back(double(size.cx) * double(size.cy));
        std::printf("%d keys: %ld nodes, drawing %ld x %ld, %.1f MB resident\n", sizes[s], nodes.back(),
                    static_cast<long>(size.cx), static_cast<long>(size.cy), StatusKb("VmRSS") / 1024.0);
        for (Operation& op : ops) {
            if (op.bConstant)
                continue; // by turns, below
            if (op.name.find(only) == std::string::npos) {
                op.ms.push_back(-1);
                continue;
            }
            // The next size's time, predicted from the growth so far: the
            // step grows as the steps before it did on the whole (a cost of
            // the square of the keys a hundredfold), or as the keys when
            // that was less. One step's growth alone overshoots where a
            // size first outgrows a cache or a bound of the drawing's.
            double dPredicted = 0;
            if (s >= 1 && op.ms[s - 1] >= 0) {
                const double dGrowth = s >= 2 && op.ms[0] > 0
                                           ? std::pow(op.ms[s - 1] / op.ms[0], 1.0 / static_cast<double>(s - 1))
                                           : 10.0;
                dPredicted = op.ms[s - 1] * std::max(10.0, dGrowth);
            }
            if (s >= 1 && (op.ms[s - 1] < 0 || dPredicted > kMaxMs)) {
                op.ms.push_back(-1);
                std::printf("  %s: not run (%.0f s predicted)\n", op.name.c_str(), dPredicted / 1000);
                continue;
            }
            // The first run; a short one warms up (fonts, layouts, the heap)
            // and the figure is the median of those after it, at every size
            // alike.
            ResetPeakMemory();
            const long nBeforeKb = StatusKb("VmRSS");
            bool bOk = true;
            const double dFirst = TimeMs([&] { return op.run(doc); }, bOk);
            const long nPeakKb = StatusKb("VmHWM");
            std::vector<double> runs;
            // Runs of a few tens of milliseconds are many, for a moment's
            // load on the machine to fall on few of them.
            const int nRuns = dFirst >= kWarmUpMs ? 0 : dFirst >= 2000 ? 3 : dFirst >= 100 ? 5 : 21;
            for (int i = 0; i < nRuns && bOk; ++i)
                runs.push_back(TimeMs([&] { return op.run(doc); }, bOk));
            op.ms.push_back(!bOk ? -1 : runs.empty() ? dFirst : Median(runs));
            std::printf("  %s: %s", op.name.c_str(), bOk ? FormatUnit(op.ms.back(), "ms").c_str() : "FAILED");
            if (nRuns > 0)
                std::printf(" (median of %d after one of %s)", nRuns, FormatUnit(dFirst, "ms").c_str());
            const bool bPeak = op.bPeak && nBeforeKb > 0 && nPeakKb > 0;
            if (bPeak)
                std::printf(", peak %.1f MB resident from %.1f MB", nPeakKb / 1024.0, nBeforeKb / 1024.0);
            std::printf("\n");
            // The peak beyond the memory in use before the first run, the
            // heap's free memory given back: what the export itself takes.
            if (bPeak && sizes[s] == nLargest && sizes[s] >= 100000)
                PrintFigure("memory at the peak of the " + op.name + " beyond the process's resident " +
                                FormatUnit(nBeforeKb / 1024.0, "MB") + ", " + std::to_string(sizes[s]) + " keys",
                            FormatUnit((nPeakKb - nBeforeKb) / 1024.0, "MB"), "report", "-");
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

    // A cost that should stay the same, at every size by turns: each round
    // runs it once at each size (from the smallest and from the largest in
    // turn), after three runs at each that warm it up
    // (a repaint makes the images of its texts at their third drawing), and
    // each size's figure is its median over the rounds. One run of a
    // fraction of a millisecond, or one size timed after another, would
    // measure the machine's load more than the cost.
    for (Operation& op : ops) {
        if (!op.bConstant || op.name.find(only) == std::string::npos)
            continue;
        std::vector<std::vector<double>> samples(sizes.size());
        bool bOk = true;
        for (auto& pDoc : docs)
            for (int i = 0; i < 3; ++i)
                bOk = op.run(*pDoc) && bOk;
        for (int r = 0; r < kRepaintRounds && bOk; ++r)
            for (size_t i = 0; i < sizes.size(); ++i) {
                const size_t s = r % 2 == 0 ? i : sizes.size() - 1 - i; // up and down by turns
                samples[s].push_back(TimeMs([&] { return op.run(*docs[s]); }, bOk));
            }
        for (size_t s = 0; s < sizes.size(); ++s) {
            op.ms.push_back(bOk ? Median(samples[s]) : -1);
            std::printf("%d keys: %s: %s (median of %d by turns)\n", sizes[s], op.name.c_str(),
                        bOk ? FormatMs(op.ms.back() * 1e6).c_str() : "FAILED", kRepaintRounds);
        }
    }

    for (const Operation& op : ops) {
        if (op.name.find(only) == std::string::npos)
            continue;
        for (size_t s = 1; s < sizes.size(); ++s) {
            const double dWork = op.bConstant ? 1.0
                                 : op.budget.find("nodes") != std::string::npos
                                     ? double(nodes[s]) / double(nodes[s - 1])
                                 : op.budget.find("pixels") != std::string::npos
                                     ? pixels[s] / pixels[s - 1]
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
