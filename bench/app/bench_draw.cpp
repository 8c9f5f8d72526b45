// The view's drawing as the user sees it.
//
// Repaint: OnDraw of a full tree (1000 keys) through the screen context into
// an 800x600 viewport at the top, the middle and the end of the drawing
// (the figures time the two sides by turns in blocks of ten repaints),
// beside a baseline that paints the same boxes and texts of that viewport
// straight with QPainter, its text layouts kept, culled by hand box by box
// and text by text.
// Full drawing: OnDraw into a recording context and into an image of the
// whole drawing.
// Growth: the full drawing and the viewport repaint at 10, 100 and 1000 keys.
#include "bench_support.h"

#include "dc.h"
#include "korvalithdoc.h"
#include "korvalithview.h"
#include "qtpainterdc_p.h"
#include "recordingdc.h"
#include "tree_colours.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QStaticText>
#include <QtMath>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <queue>

namespace {

constexpr DWORD kSeed = 20261222;
constexpr int kViewWidth = 800;
constexpr int kViewHeight = 600;

BenchDocument& DocumentOf(int nKeys)
{
    static std::map<int, std::unique_ptr<BenchDocument>> docs;
    auto& p = docs[nKeys];
    if (!p)
        p = std::make_unique<BenchDocument>(kSeed, nKeys);
    return *p;
}

// The drawing's size, as OnDraw sets it.
CSize DrawingSize(CKorvalithView* pView)
{
    CDC dc; // draws nothing
    pView->OnPrepareDC(&dc);
    pView->OnDraw(&dc);
    return pView->GetTotalSize();
}

// Beyond: below the end of the drawing, where nothing lies, so that a repaint
// costs only the walk over the tree.
enum class Where { Top, Middle, End, Beyond };

int ScrollY(CKorvalithView* pView, Where where)
{
    const int nMax = std::max(0, static_cast<int>(DrawingSize(pView).cy) - kViewHeight);
    switch (where) {
    case Where::Top:
        return 0;
    case Where::Middle:
        return nMax / 2;
    case Where::End:
        return nMax;
    case Where::Beyond:
        return nMax + 2 * kViewHeight;
    }
    return 0;
}


// The same picture with QPainter alone, as a careful Qt programmer would
// paint it: the same walk and places; a node's box is painted when its band
// of lines meets the viewport, and each of its texts when the text's own
// rectangle does. Every string is laid out once and kept (QStaticText, keys
// by number, values by their text), and painted over its background filled
// as an opaque text's is. Returns the boxes and texts painted.
struct BaselineText {
    QStaticText text;
    qreal dWidth = 0;
    // The cached-image baseline's: the text painted once, its background
    // rectangle with the glyphs on it, and where it goes from the text's
    // top-left corner; made when first blitted.
    QImage image;
    QPoint offset;
};

struct BaselineFont {
    QFont font;
    int nAscent = 0;
    qreal dAscent = 0;
    qreal dHeight = 0;
    QHash<int, BaselineText> keys;
    QHash<QString, BaselineText> values;

    explicit BaselineFont(QPaintDevice* pDevice) : font(QStringLiteral("굴림체"))
    {
        font.setPixelSize(13);
        nAscent = QFontMetrics(font, pDevice).ascent();
        const QFontMetricsF fm(font, pDevice);
        dAscent = fm.ascent();
        dHeight = fm.ascent() + fm.descent();
    }

    BaselineText Make(const QString& s, QPaintDevice* pDevice) const
    {
        BaselineText t;
        t.text = QStaticText(s);
        t.text.setTextFormat(Qt::PlainText);
        t.text.setPerformanceHint(QStaticText::AggressiveCaching);
        t.text.prepare(QTransform(), font);
        t.dWidth = QFontMetricsF(font, pDevice).horizontalAdvance(s);
        return t;
    }
    const BaselineText& Key(int nKey, QPaintDevice* pDevice)
    {
        auto it = keys.find(nKey);
        if (it == keys.end())
            it = keys.insert(nKey, Make(QString::number(nKey), pDevice));
        return *it;
    }
    const BaselineText& Value(const CString& v, QPaintDevice* pDevice)
    {
        const QString raw = QString::fromRawData(reinterpret_cast<const QChar*>(v.GetString()), v.GetLength());
        auto it = values.find(raw);
        if (it == values.end()) {
            const QString owned(raw.constData(), raw.size());
            it = values.insert(owned, Make(owned, pDevice));
        }
        return *it;
    }
};

// The text's pixels, as the baseline paints them over a filled background,
// cut to what the painting changed.
void MakeBaselineImage(BaselineText& t, const BaselineFont& kept, const QImage& like)
{
    constexpr int kPad = 4;
    const QRgb kSentinel = qRgb(255, 0, 255);
    QImage scratch(qCeil(t.dWidth) + 2 * kPad, qCeil(kept.dHeight) + 2 * kPad, like.format());
    scratch.fill(kSentinel);
    {
        QPainter painter(&scratch);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setFont(kept.font);
        painter.setPen(QColor(0, 0, 0));
        const QRectF rc(kPad, kPad + kept.nAscent - kept.dAscent, t.dWidth, kept.dHeight);
        painter.fillRect(rc, QColor(255, 255, 255));
        painter.drawStaticText(rc.topLeft(), t.text);
    }
    QRect changed;
    for (int y = 0; y < scratch.height(); ++y)
        for (int x = 0; x < scratch.width(); ++x)
            if (scratch.pixel(x, y) != kSentinel)
                changed |= QRect(x, y, 1, 1);
    t.image = scratch.copy(changed);
    t.offset = changed.topLeft() - QPoint(kPad, kPad);
}

// bImages: the cached-image baseline, which blits each text's image instead
// of painting its background and glyphs.
int BaselineRepaint(CKorvalithDoc* pDoc, QImage& image, int nScrollY, bool bImages = false)
{
    using Node = CBPTreeNode<int, CString, 4>;
    using Index = CBPTreeIndex<int, CString, 4>;
    using Leaf = CBPTreeLeaf<int, CString, 4>;

    static BaselineFont kept(&image);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(kept.font);
    QPen leafPen(QtColour(kTreeLeafColour));
    QPen indexPen(QtColour(kTreeIndexColour));
    QPen textPen(QColor(0, 0, 0));
    leafPen.setCosmetic(true);
    indexPen.setCosmetic(true);
    painter.setBrush(QColor(255, 255, 255));
    const QColor background(255, 255, 255);
    const QRectF viewport(0, 0, kViewWidth, kViewHeight);
    const int nTop = nScrollY;
    const int nBottom = nScrollY + kViewHeight;

    int nPainted = 0;
    // One text at (x, y) of the drawing, when its rectangle meets the viewport.
    const auto text = [&](const BaselineText& constText, int x, int y) {
        const QRectF rc(x, y - nScrollY + kept.nAscent - kept.dAscent, constText.dWidth, kept.dHeight);
        if (!rc.intersects(viewport))
            return;
        BaselineText& t = const_cast<BaselineText&>(constText);
        if (bImages) {
            if (t.image.isNull())
                MakeBaselineImage(t, kept, image);
            painter.drawImage(QPoint(x, y - nScrollY) + t.offset, t.image);
            ++nPainted;
            return;
        }
        painter.fillRect(rc, background);
        painter.drawStaticText(rc.topLeft(), t.text);
        ++nPainted;
    };
    // The layout's numbers (korvalithtree.h), for the order-4 tree.
    constexpr int kBoxHeight = kTreeLinePitch * 4 + kTreeBoxBelowLines;
    Node* pRoot = pDoc->m_tree.GetRoot();
    Node* pNode = pRoot;
    std::queue<Node*> qNode;
    int col = 0;
    int row = 0;
    int nLastKey = -1;
    bool bFirstLeaf = true;
    for (;;) {
        if (pNode->IsLeaf()) {
            if (bFirstLeaf) {
                row = 0;
                ++col;
                bFirstLeaf = false;
            } else {
                row += 5;
            }
        } else if (pNode->m_Keys[0] < nLastKey) {
            row = 0;
            ++col;
        } else if (pNode != pRoot) {
            row += 5;
        }
        nLastKey = pNode->m_Keys[pNode->m_nCount - 1];
        // The box spans its node's lines and a little more; its texts end
        // above the box's bottom and a line of text (13 units).
        const int x = kTreeMargin + kTreeColumnPitch * col;
        const int nBoxTop = kTreeMargin + kTreeLinePitch * row;
        const bool bVisible = nBoxTop < nBottom && nBoxTop + kBoxHeight + 13 > nTop;
        if (pNode->IsLeaf()) {
            const Leaf* pLeaf = static_cast<const Leaf*>(pNode);
            if (bVisible) {
                painter.setPen(leafPen);
                painter.drawRect(QRect(x, nBoxTop - nScrollY, kTreeLeafBoxWidth - 1, kBoxHeight - 1));
                ++nPainted;
                painter.setPen(textPen);
                for (int i = 0; i < pLeaf->m_nCount; ++i) {
                    const int y = nBoxTop + kTreeTextY + kTreeLinePitch * i;
                    text(kept.Key(pLeaf->m_Keys[i], &image), x + kTreeLeafKeyX, y);
                    text(kept.Value(pLeaf->m_Values[i], &image), x + kTreeValueX, y);
                }
            }
        } else {
            const Index* pIndex = static_cast<const Index*>(pNode);
            if (bVisible) {
                painter.setPen(indexPen);
                painter.drawRect(QRect(x, nBoxTop - nScrollY, kTreeIndexBoxWidth - 1, kBoxHeight - 1));
                ++nPainted;
                painter.setPen(textPen);
                for (int i = 0; i < pIndex->m_nCount; ++i)
                    text(kept.Key(pIndex->m_Keys[i], &image), x + kTreeIndexKeyX,
                         nBoxTop + kTreeTextY + kTreeLinePitch * i);
            }
            for (int i = 0; i <= pIndex->m_nCount; ++i)
                qNode.push(pIndex->m_pChild[i]);
        }
        if (qNode.empty())
            break;
        pNode = qNode.front();
        qNode.pop();
    }
    return nPainted;
}

// Counts what a drawing hands its context.
class CCountingBackend : public CDCBackend {
public:
    void Rectangle(const RECT&) override { ++m_nCalls; }
    void TextOut(int, int, const CString&) override { ++m_nCalls; }
    int m_nCalls = 0;
};

int DrawingCalls(CKorvalithView* pView)
{
    CCountingBackend backend;
    CDC dc(&backend);
    pView->OnPrepareDC(&dc);
    pView->OnDraw(&dc);
    return backend.m_nCalls;
}

QImage ViewportImage()
{
    QImage image(kViewWidth, kViewHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

void BM_Repaint(benchmark::State& state, Where where)
{
    BenchDocument& bd = DocumentOf(static_cast<int>(state.range(0)));
    const int nScrollY = ScrollY(bd.pView, where);
    QImage image = ViewportImage();
    for (auto _ : state)
        ScreenRepaint(bd.pView, image, nScrollY);
    benchmark::DoNotOptimize(image.constBits());
}

void BM_Baseline(benchmark::State& state, Where where)
{
    BenchDocument& bd = DocumentOf(static_cast<int>(state.range(0)));
    const int nScrollY = ScrollY(bd.pView, where);
    QImage image = ViewportImage();
    int nPainted = 0;
    for (auto _ : state)
        nPainted = BaselineRepaint(bd.pDoc, image, nScrollY);
    state.counters["painted"] = nPainted;
    benchmark::DoNotOptimize(image.constBits());
}

void BM_FullRecording(benchmark::State& state)
{
    BenchDocument& bd = DocumentOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CRecordingDC dc;
        bd.pView->OnPrepareDC(&dc);
        bd.pView->OnDraw(&dc);
        benchmark::DoNotOptimize(dc.Lines().size());
    }
}

QImage DrawingImage(CKorvalithView* pView)
{
    const CSize size = DrawingSize(pView);
    QImage image(size.cx, size.cy, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

void DrawFull(BenchDocument& bd, QImage& image)
{
    QPainter painter(&image);
    CQtPainterBackend backend(&painter);
    CDC dc(&backend);
    bd.pView->OnPrepareDC(&dc);
    bd.pView->OnDraw(&dc);
}

void BM_FullImage(benchmark::State& state)
{
    BenchDocument& bd = DocumentOf(static_cast<int>(state.range(0)));
    QImage image = DrawingImage(bd.pView);
    for (auto _ : state)
        DrawFull(bd, image);
    state.counters["calls"] = DrawingCalls(bd.pView);
    benchmark::DoNotOptimize(image.constBits());
}

const char* WhereName(Where where)
{
    return where == Where::Top ? "top" : where == Where::Middle ? "middle" : where == Where::End ? "end" : "beyond";
}

// The boxes and texts that lie in the viewport.
int VisibleItems(BenchDocument& bd, Where where)
{
    QImage image = ViewportImage();
    return BaselineRepaint(bd.pDoc, image, ScrollY(bd.pView, where));
}

// Whether the screen context and the baseline paint the same pixels.
bool SamePixels(BenchDocument& bd, Where where, bool bImages = false)
{
    const int nScrollY = ScrollY(bd.pView, where);
    QImage a = ViewportImage();
    QImage b = ViewportImage();
    ScreenRepaint(bd.pView, a, nScrollY);
    BaselineRepaint(bd.pDoc, b, nScrollY, bImages);
    return a == b;
}

// The same at every scroll position of the drawing, a line pitch apart: the
// positions where the two differ.
int DifferingPositions(BenchDocument& bd, bool bImages, int& nPositions)
{
    const int nMax = std::max(0, static_cast<int>(DrawingSize(bd.pView).cy) - kViewHeight);
    int nDiffer = 0;
    nPositions = 0;
    QImage a = ViewportImage();
    QImage b = ViewportImage();
    for (int y = 0; y <= nMax; y += 12 * 5 - 5) {
        a.fill(Qt::white);
        b.fill(Qt::white);
        ScreenRepaint(bd.pView, a, y);
        BaselineRepaint(bd.pDoc, b, y, bImages);
        ++nPositions;
        nDiffer += a == b ? 0 : 1;
    }
    return nDiffer;
}

constexpr int kRepetitions = 15;
constexpr double kMinTime = 0.05;

void Register()
{
    for (Where where : {Where::Top, Where::Middle, Where::End}) {
        const std::string w = WhereName(where);
        benchmark::RegisterBenchmark(("Repaint/screen/" + w).c_str(), BM_Repaint, where)
            ->Arg(1000)->Unit(benchmark::kMicrosecond)->MinTime(kMinTime)->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark(("Repaint/baseline/" + w).c_str(), BM_Baseline, where)
            ->Arg(1000)->Unit(benchmark::kMicrosecond)->MinTime(kMinTime)->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true);
    }
    for (int n : {10, 100}) {
        benchmark::RegisterBenchmark("Repaint/screen/middle", BM_Repaint, Where::Middle)
            ->Arg(n)->Unit(benchmark::kMicrosecond)->MinTime(kMinTime)->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true);
    }
    for (int n : {10, 100, 1000}) {
        benchmark::RegisterBenchmark("Repaint/screen/beyond", BM_Repaint, Where::Beyond)
            ->Arg(n)->Unit(benchmark::kMicrosecond)->MinTime(kMinTime)->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true);
    }
    for (int n : {10, 100, 1000}) {
        benchmark::RegisterBenchmark("Full/image", BM_FullImage)
            ->Arg(n)->Unit(benchmark::kMicrosecond)->MinTime(kMinTime)->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true);
    }
    benchmark::RegisterBenchmark("Full/recording", BM_FullRecording)
        ->Arg(1000)->Unit(benchmark::kMicrosecond)->MinTime(kMinTime)->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);
}

// The program's repaint and the baseline's, timed by turns in short blocks
// (a few milliseconds each), so that a change of the machine's load falls on
// both alike: the medians of each side's blocks, nanoseconds per repaint.
std::pair<double, double> PairedRepaintNs(BenchDocument& bd, Where where, bool bImages)
{
    constexpr int kBlocks = 301;
    constexpr int kPerBlock = 10;
    const int nScrollY = ScrollY(bd.pView, where);
    QImage image = ViewportImage();
    std::vector<double> screen, base;
    for (int b = 0; b < kBlocks; ++b) {
        for (int side = 0; side < 2; ++side) {
            const bool bScreen = (b + side) % 2 == 0; // each goes first in turn
            const auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < kPerBlock; ++i) {
                if (bScreen)
                    ScreenRepaint(bd.pView, image, nScrollY);
                else
                    BaselineRepaint(bd.pDoc, image, nScrollY, bImages);
            }
            const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
            (bScreen ? screen : base).push_back(ns / kPerBlock);
        }
    }
    std::sort(screen.begin(), screen.end());
    std::sort(base.begin(), base.end());
    return {screen[screen.size() / 2], base[base.size() / 2]};
}

void PrintFigures(const MedianReporter& rep)
{
    BenchDocument& full = DocumentOf(1000);
    const CSize size = DrawingSize(full.pView);
    std::printf("\nFull tree: %d keys after %d random inserts, drawing %ld x %ld, %d boxes and texts\n",
                CountKeys(full.pDoc), full.nInserts, static_cast<long>(size.cx), static_cast<long>(size.cy),
                DrawingCalls(full.pView));

    for (Where where : {Where::Top, Where::Middle, Where::End}) {
        const std::string w = WhereName(where);
        // About twice what the runs measure (top 0.20 ms, where the viewport
        // is fullest; middle and end 0.09 ms), loaded machine or not.
        const double dBudgetNs = where == Where::Top ? 0.4e6 : 0.2e6;
        const std::string budget = "<= " + FormatMs(dBudgetNs);
        if (rep.MedianNs("Repaint/screen/" + w + "/1000") == 0) {
            PrintFigure("repaint 800x600, " + w + " (1000 keys)", "did not run", budget, "NO");
            continue;
        }
        const auto [screen, base] = PairedRepaintNs(full, where, false);
        const bool bSame = SamePixels(full, where);
        PrintFigure("repaint 800x600, " + w + " (1000 keys)", FormatMs(screen), budget, Holds(screen <= dBudgetNs));
        PrintFigure("  against hand-culled QPainter, kept layouts, culled text by text (" + FormatMs(base) +
                        (bSame ? ", same pixels)" : ", PIXELS DIFFER)"),
                    FormatRatio(screen / base), "<= 0.8x", Holds(bSame && screen <= 0.8 * base));
        const auto [screen2, images] = PairedRepaintNs(full, where, true);
        const bool bSameImages = SamePixels(full, where, true);
        PrintFigure("  against the same with each distinct text painted once into an image and blitted (" +
                        FormatMs(images) + (bSameImages ? ", same pixels)" : ", PIXELS DIFFER)"),
                    FormatRatio(screen2 / images), "<= 1.1x", Holds(bSameImages && screen2 <= 1.1 * images));
    }
    {
        int nPositions = 0;
        const int nDiffer = DifferingPositions(full, true, nPositions);
        PrintFigure("  scroll positions where the program and the cached-image baseline differ (of " +
                        std::to_string(nPositions) + ")",
                    std::to_string(nDiffer), "0", Holds(nDiffer == 0));
        PrintFigure("  memory of the texts' images the program keeps (1000 keys, all positions drawn)",
                    FormatUnit(AfxKeptTextImageBytes() / 1024.0, "kB"), "report", "-");
    }

    const double rec = rep.MedianNs("Full/recording/1000");
    const double img = rep.MedianNs("Full/image/1000");
    if (rec > 0)
        PrintFigure("full drawing, recording context (1000 keys)", FormatMs(rec), "report", "-");
    if (img > 0)
        PrintFigure("full drawing, image " + std::to_string(size.cx) + "x" + std::to_string(size.cy) + " (1000 keys)",
                    FormatMs(img), "report", "-");

    // Growth: the work of a full drawing is its boxes and texts; a culled
    // viewport's painting stays the same once the drawing fills it.
    const int nCalls10 = DrawingCalls(DocumentOf(10).pView);
    const int nCalls100 = DrawingCalls(DocumentOf(100).pView);
    const int nCalls1000 = DrawingCalls(full.pView);
    const double f10 = rep.MedianNs("Full/image/10");
    const double f100 = rep.MedianNs("Full/image/100");
    if (f10 > 0 && f100 > 0 && img > 0) {
        const double w1 = double(nCalls100) / nCalls10;
        const double w2 = double(nCalls1000) / nCalls100;
        std::printf("full drawing: %s, %s, %s at 10, 100, 1000 keys; work %d, %d, %d calls\n", FormatMs(f10).c_str(),
                    FormatMs(f100).c_str(), FormatMs(img).c_str(), nCalls10, nCalls100, nCalls1000);
        PrintFigure("growth, full drawing 10 -> 100 keys (work " + FormatRatio(w1) + ")", FormatRatio(f100 / f10),
                    "<= work x1.25", Holds(f100 / f10 <= 1.25 * w1));
        // At 1000 keys the image is 35 MB, more than the L3 cache holds, and
        // the time grows beyond the work with it; the budget is on the work
        // itself (instructions, counted by scripts/bench.sh with callgrind).
        PrintFigure("growth, full drawing time 100 -> 1000 keys (work " + FormatRatio(w2) + "; image beyond the caches)",
                    FormatRatio(img / f100), "report", "-");
    }
    // A culled viewport's painting is what lies in it, whatever the tree's
    // size; on top of it, OnDraw looks for the nodes in the area (the
    // repaint of an empty viewport below the drawing), which visits only
    // those that fall in it and so costs the same at every size.
    const double v10 = rep.MedianNs("Repaint/screen/middle/10");
    const double v100 = rep.MedianNs("Repaint/screen/middle/100");
    const double v1000 = rep.MedianNs("Repaint/screen/middle/1000");
    const double e10 = rep.MedianNs("Repaint/screen/beyond/10");
    const double e100 = rep.MedianNs("Repaint/screen/beyond/100");
    const double e1000 = rep.MedianNs("Repaint/screen/beyond/1000");
    if (v10 > 0 && v100 > 0 && v1000 > 0 && e10 > 0 && e100 > 0 && e1000 > 0) {
        const int nIn10 = VisibleItems(DocumentOf(10), Where::Middle);
        const int nIn100 = VisibleItems(DocumentOf(100), Where::Middle);
        const int nIn1000 = VisibleItems(full, Where::Middle);
        std::printf("viewport repaint (middle): %s, %s, %s at 10, 100, 1000 keys; %d, %d, %d boxes and texts in it\n",
                    FormatMs(v10).c_str(), FormatMs(v100).c_str(), FormatMs(v1000).c_str(), nIn10, nIn100, nIn1000);
        std::printf("walk alone (empty viewport): %s, %s, %s at 10, 100, 1000 keys\n", FormatMs(e10).c_str(),
                    FormatMs(e100).c_str(), FormatMs(e1000).c_str());
        PrintFigure("growth, walk alone 100 -> 1000 keys (an empty viewport; work of a full drawing " +
                        FormatRatio(double(nCalls1000) / nCalls100) + ")",
                    FormatRatio(e1000 / e100), "<= 1.25x", Holds(e1000 / e100 <= 1.25));
        const double p10 = v10 - e10;
        const double p100 = v100 - e100;
        const double p1000 = v1000 - e1000;
        const double w1 = double(nIn100) / nIn10;
        const double w2 = double(nIn1000) / nIn100;
        PrintFigure("growth, viewport painting 10 -> 100 keys (in view " + FormatRatio(w1) + ")",
                    FormatRatio(p100 / p10), "<= in view x1.25", Holds(p100 / p10 <= 1.25 * w1));
        PrintFigure("growth, viewport painting 100 -> 1000 keys (in view " + FormatRatio(w2) + ")",
                    FormatRatio(p1000 / p100), "<= in view x1.25", Holds(p1000 / p100 <= 1.25 * w2));
        PrintFigure("growth, viewport repaint with walk 100 -> 1000 keys", FormatRatio(v1000 / v100), "report", "-");
    }
}

// For a profile (valgrind --tool=callgrind --toggle-collect='*Profile*'):
// the same repaints, many times over, after a first one that loads the fonts.
__attribute__((noinline)) void ProfileScreen(BenchDocument& bd, QImage& image, int nScrollY, int nTimes)
{
    for (int i = 0; i < nTimes; ++i)
        ScreenRepaint(bd.pView, image, nScrollY);
}

__attribute__((noinline)) void ProfileBaseline(BenchDocument& bd, QImage& image, int nScrollY, int nTimes)
{
    for (int i = 0; i < nTimes; ++i)
        BaselineRepaint(bd.pDoc, image, nScrollY);
}

// One full drawing into the image of the whole drawing, alone counted by
// callgrind (--toggle-collect='*FullDrawingWork*'): the work of a full
// drawing, which repeats from run to run. Not inlined, so that its name stays.
[[gnu::noinline]] void FullDrawingWork(BenchDocument& bd, QImage& image)
{
    DrawFull(bd, image);
}

// bench_draw --work N: the full drawing of N keys once as the benchmark's
// warm-up does (the texts laid out and kept), then once counted.
int RunWork(int nKeys)
{
    BenchDocument& bd = DocumentOf(nKeys);
    QImage image = DrawingImage(bd.pView);
    DrawFull(bd, image);
    FullDrawingWork(bd, image);
    std::printf("work %d keys %d calls\n", nKeys, DrawingCalls(bd.pView));
    return 0;
}

int RunProfile()
{
    BenchDocument& bd = DocumentOf(1000);
    const int nScrollY = ScrollY(bd.pView, Where::Middle);
    QImage image = ViewportImage();
    ScreenRepaint(bd.pView, image, nScrollY);
    BaselineRepaint(bd.pDoc, image, nScrollY);
    ProfileScreen(bd, image, nScrollY, 100);
    ProfileBaseline(bd, image, nScrollY, 100);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    PrepareHeadlessEnvironment();
    QGuiApplication app(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "--profile")
        return RunProfile();
    if (argc > 2 && std::string(argv[1]) == "--work")
        return RunWork(std::max(1, std::atoi(argv[2])));
    benchmark::Initialize(&argc, argv);
    Register();
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintFigures(reporter);
    benchmark::Shutdown();
    return 0;
}
