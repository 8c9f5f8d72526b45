// The tree drawn in its shape (--layout tree): placing the nodes, a full
// drawing into an SVG document (every box, line and text written out), and
// a repaint of an 800x600 area in the middle of the leaves' row, at 10^3,
// 10^4 and 10^5 random keys. Placing and the full drawing visit every node
// once; their growth from 10^4 to 10^5 keys is reported beside the nodes'
// (the larger tree no longer fits the caches, and each node and value is a
// miss to memory). The repaint looks its area up among the places and must
// cost about the same at 10^3 and 10^5 keys.
//
// Times are the medians of interleaved runs: the sizes alternate, so that a
// change of the machine's load falls on both.
#include "figures.h"
#include "recordingdc.h"
#include "svgdc.h"
#include "treeshape.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct CSized {
    int nKeys;
    CKorvalithTree tree;
    CTreeShape<4> shape;
    std::vector<double> place, draw, repaint;
};

double TimeNs(const std::function<void()>& fn)
{
    const auto t0 = Clock::now();
    fn();
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count());
}

} // namespace

int main()
{
    std::vector<CSized> sizes(3);
    sizes[0].nKeys = 1000;
    sizes[1].nKeys = 10000;
    sizes[2].nKeys = 100000;
    std::mt19937 gen(42);
    for (CSized& s : sizes) {
        std::vector<int> keys(static_cast<size_t>(s.nKeys));
        for (int i = 0; i < s.nKeys; ++i)
            keys[static_cast<size_t>(i)] = i;
        std::shuffle(keys.begin(), keys.end(), gen);
        for (int nKey : keys)
            s.tree.Insert(nKey, g_SampleValues[static_cast<size_t>(nKey) % kSampleValueCount], false);
        s.shape = PlaceTreeShape(s.tree);
    }
    const int nRuns = 15;
    for (int run = 0; run < nRuns; ++run) {
        for (CSized& s : sizes) {
            s.place.push_back(TimeNs([&s] { s.shape = PlaceTreeShape(s.tree); }));
            s.draw.push_back(TimeNs([&s] {
                CSvgDC dc(s.shape.size);
                DrawTreeShape(&dc, s.shape);
                if (dc.GetDocumentText().empty())
                    std::abort();
            }));
            s.repaint.push_back(TimeNs([&s] {
                CRecordingDC dc;
                const int x = s.shape.size.cx / 2;
                dc.SetDeviceClip(RECT{x, s.shape.size.cy - 600, x + 800, s.shape.size.cy});
                DrawTreeShape(&dc, s.shape);
                if (dc.Lines().empty())
                    std::abort();
            }));
        }
    }
    for (const CSized& s : sizes) {
        const std::string keys = s.nKeys == 1000 ? "10^3" : s.nKeys == 10000 ? "10^4" : "10^5";
        PrintFigure("shape layout: placing " + keys + " keys (" + std::to_string(s.shape.nodes.size()) + " nodes, " +
                        std::to_string(s.shape.size.cx) + " units wide)",
                    FormatMs(Median(s.place)), "report", "-");
        PrintFigure("shape layout: full drawing into SVG, " + keys + " keys", FormatMs(Median(s.draw)), "report", "-");
        PrintFigure("shape layout: repaint 800x600 amid the leaves, " + keys + " keys", FormatMs(Median(s.repaint)),
                    "report", "-");
    }
    const double dNodes = static_cast<double>(sizes[2].shape.nodes.size()) / static_cast<double>(sizes[1].shape.nodes.size());
    const double dDraw = Median(sizes[2].draw) / Median(sizes[1].draw);
    PrintFigure("growth, shape layout full drawing 10^4 -> 10^5 keys (nodes " + FormatRatio(dNodes) +
                    "; beyond the caches)",
                FormatRatio(dDraw), "report", "-");
    const double dPlace = Median(sizes[2].place) / Median(sizes[1].place);
    PrintFigure("growth, shape layout placing 10^4 -> 10^5 keys (nodes " + FormatRatio(dNodes) +
                    "; beyond the caches)",
                FormatRatio(dPlace), "report", "-");
    const double dRepaint = Median(sizes[2].repaint) / Median(sizes[0].repaint);
    PrintFigure("growth, shape layout repaint 10^3 -> 10^5 keys (same area)", FormatRatio(dRepaint), "<= 2x",
                Holds(dRepaint <= 2.0));
    return 0;
}
