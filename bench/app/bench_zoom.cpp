// Repaint of the real main window's view of a 10^6-key tree (the insert
// dialog's batch "1-1000000", values drawn as Ctrl+I draws them) at 25 %
// zoom against the same repaint at 100 %: viewport 784 x 527 at the top and
// in the middle of the drawing, update() to the end of the viewport's
// paint, by turns, median of N each (argument, default 60). At 25 % a
// viewport shows sixteen times the drawing's area. Nothing is a budget.
#include "bench_support.h"

#include "frame.h"
#include "korvalith.h"
#include "korvalithdoc.h"
#include "korvalithview.h"
#include "paint_counter.h"
#include "win32.h"
#include "wnd_p.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double RepaintMs(QAbstractScrollArea* pView, PaintCounter& counter)
{
    const int nBefore = counter.m_nPaints;
    QElapsedTimer timer;
    timer.start();
    pView->viewport()->update();
    while (counter.m_nPaints == nBefore)
        QCoreApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    PrepareHeadlessEnvironment();
    QApplication app(argc, argv);
    BenchWindow window;
    if (!StartBenchWindow("bench_zoom", window))
        return 1;
    CKorvalithView* pView = window.pView;
    QAbstractScrollArea* pArea = window.pArea;
    std::vector<CKeyToken> tokens;
    CKeyListError error;
    ParseKeyList(u"1-1000000", false, tokens, error);
    QElapsedTimer timer;
    timer.start();
    pView->InsertKeys(tokens, CValueChoice());
    std::printf("the 10^6-key tree through the view's insert: %.0f ms\n", double(timer.nsecsElapsed()) / 1e6);
    PaintCounter counter(pArea->viewport());
    QCoreApplication::processEvents();

    const int nTimes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    struct Place {
        const char* pszName;
        double dFraction; // of the scroll range
    };
    const Place places[] = {{"top", 0.0}, {"middle", 0.5}};
    for (const Place& place : places) {
        std::vector<double> at100, at25;
        for (int i = 0; i < nTimes; ++i) {
            for (int nZoom : {100, 25}) {
                pView->SetZoom(nZoom);
                QScrollBar* pBar = pArea->verticalScrollBar();
                pBar->setValue(static_cast<int>(pBar->maximum() * place.dFraction));
                pArea->horizontalScrollBar()->setValue(0);
                RepaintMs(pArea, counter); // the zoom's own repaint
                (nZoom == 100 ? at100 : at25).push_back(RepaintMs(pArea, counter));
            }
        }
        const double d100 = Median(at100);
        const double d25 = Median(at25);
        std::printf("repaint of the 10^6-key tree, viewport %dx%d at the %s, median of %d: 100 %% %.3f ms, "
                    "25 %% %.3f ms (%.2fx)\n",
                    pArea->viewport()->width(), pArea->viewport()->height(), place.pszName, nTimes, d100, d25,
                    d25 / d100);
        PrintFigure(std::string("repaint at 25 % zoom, 10^6 keys, view at the ") + place.pszName,
                    FormatMs(d25 * 1e6), "-", "-");
        PrintFigure(std::string("repaint at 100 %, 10^6 keys, view at the ") + place.pszName + " (baseline)",
                    FormatMs(d100 * 1e6), "-", "-");
        PrintFigure(std::string("repaint at 25 % against 100 %, view at the ") + place.pszName,
                    FormatRatio(d25 / d100), "-", "-");
    }
    theApp.ExitInstance();
    return 0;
}
