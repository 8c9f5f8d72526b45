// Growth from 10^3 to 10^6 keys of what a person does to a big tree in the
// real main window on the offscreen platform, each to the end of the
// viewport's repaint it brings: a find of a present key (the view's find,
// as the find dialog's OK calls it: the path highlighted, the leaf scrolled
// into sight and the reader put on it), and the insert dialog's list of 20
// new keys (the view's insert, as the dialog's OK calls it, values drawn
// as Ctrl+I draws them, the last new key's leaf shown).
//
// The window's tree holds N distinct even keys (the first N of a random
// order of 0, 2, .. 2 * 10^6 - 2, put in through the document's history as
// an insert batch puts them) besides the document's first key; a find is of
// a present key drawn at random, and a list is of odd keys drawn at random,
// new every time. Each step of tenfold keys against a tenfold cost, with
// room (x1.25). A figure whose time at the next size is predicted beyond
// 60 s is not run, and its row fails.
#include "bench_support.h"

#include "korvalith.h"
#include "korvalithdoc.h"
#include "korvalithview.h"
#include "paint_counter.h"
#include "treeedit.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kListKeys = 20;
constexpr double kMaxMs = 60000;

// Milliseconds from the call to the end of the viewport's paint it causes.
double ToPixelsMs(const std::function<void()>& act, PaintCounter& counter)
{
    QCoreApplication::processEvents(); // nothing pending before the act
    const int nBefore = counter.m_nPaints;
    QElapsedTimer timer;
    timer.start();
    act();
    while (counter.m_nPaints == nBefore)
        QCoreApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e6;
}

struct Operation {
    std::string name;
    std::function<void(std::mt19937&)> act;
    std::vector<double> ms; // by size; < 0: not run
};

} // namespace

int main(int argc, char** argv)
{
    PrepareHeadlessEnvironment();
    QApplication app(argc, argv);
    BenchWindow window;
    if (!StartBenchWindow("bench_edit_scale", window))
        return 1;
    CKorvalithView* pView = window.pView;
    CKorvalithDoc* pDoc = window.pDoc;
    PaintCounter counter(window.pArea->viewport());

    const int nLargest = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 1000000;
    std::vector<int> sizes;
    for (int n = 1000; n <= nLargest; n *= 10)
        sizes.push_back(n);
    std::vector<int> order(static_cast<std::size_t>(sizes.back()));
    std::iota(order.begin(), order.end(), 0);
    std::mt19937 rng(20261222);
    std::shuffle(order.begin(), order.end(), rng);

    int nPresent = 0; // keys 2 * order[0 .. nPresent - 1] are in the tree
    std::vector<Operation> ops = {
        {"find of a present key and the repaint it brings",
         [&](std::mt19937& r) { pView->FindAndShow(2 * order[r() % static_cast<unsigned>(nPresent)]); }},
        {"insert dialog's list of 20 new keys and the repaint it brings",
         [&](std::mt19937& r) {
             std::vector<CKeyToken> tokens;
             for (int i = 0; i < kListKeys; ++i) {
                 CKeyToken token;
                 token.nFirst = token.nLast = 2 * static_cast<int>(r() % static_cast<unsigned>(sizes.back())) + 1;
                 tokens.push_back(token);
             }
             pView->InsertKeys(std::move(tokens), CValueChoice());
         }},
    };

    for (std::size_t s = 0; s < sizes.size(); ++s) {
        {
            std::vector<CKeyToken> tokens;
            for (; nPresent < sizes[s]; ++nPresent) {
                CKeyToken token;
                token.nFirst = token.nLast = 2 * order[static_cast<std::size_t>(nPresent)];
                tokens.push_back(token);
            }
            CKeyBatch batch(std::move(tokens), CValueChoice());
            batch.RunAll(pDoc->m_tree, pDoc->m_history);
            pDoc->UpdateAllViews(nullptr);
        }
        std::printf("%d keys\n", sizes[s]);
        for (Operation& op : ops) {
            // Predicted from the growth so far, as bench_scale predicts it.
            double dPredicted = 0;
            if (s >= 1 && op.ms[s - 1] >= 0) {
                const double dGrowth = s >= 2 && op.ms[s - 2] > 0 ? op.ms[s - 1] / op.ms[s - 2] : 10.0;
                dPredicted = op.ms[s - 1] * std::max(1.0, dGrowth) * std::max(1.0, dGrowth / 10.0);
            }
            if (s >= 1 && (op.ms[s - 1] < 0 || dPredicted * 7 > kMaxMs)) {
                op.ms.push_back(-1);
                std::printf("  %s: not run (%.0f s predicted)\n", op.name.c_str(), dPredicted * 7 / 1000);
                continue;
            }
            std::mt19937 r(static_cast<unsigned>(sizes[s]));
            ToPixelsMs([&] { op.act(r); }, counter); // warm-up
            std::vector<double> runs;
            const int nRuns = sizes[s] >= 100000 ? 5 : 11;
            for (int i = 0; i < nRuns; ++i)
                runs.push_back(ToPixelsMs([&] { op.act(r); }, counter));
            op.ms.push_back(Median(runs));
            std::printf("  %s: median of %d %s\n", op.name.c_str(), nRuns, FormatUnit(op.ms.back(), "ms").c_str());
        }
    }

    for (const Operation& op : ops) {
        for (std::size_t s = 1; s < sizes.size(); ++s) {
            const double dWork = double(sizes[s]) / double(sizes[s - 1]);
            const std::string name = "growth, " + op.name + " " + std::to_string(sizes[s - 1]) + " -> " +
                                     std::to_string(sizes[s]) + " keys";
            const std::string budget = "<= keys x1.25 (" + FormatRatio(dWork) + ")";
            PrintGrowth(name, op.ms[s - 1], op.ms[s], dWork, budget);
        }
    }
    theApp.ExitInstance();
    return 0;
}
