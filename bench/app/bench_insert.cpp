// Insert to pixels: the time from a Ctrl+I key event to the end of the
// repaint it causes, in the real main window on the offscreen platform: while
// a tree is being built from the program's first key up to 500 keys, counting
// only the presses that did insert a key (the tree changes, splits included);
// and with a full tree (1000 keys, so every insert finds its key and the
// whole view is repainted all the same), with the view at the top and in the
// middle.
#include "bench_support.h"

#include "frame.h"
#include "view.h"
#include "korvalith.h"
#include "korvalithdoc.h"
#include "paint_counter.h"
#include "win32.h"
#include "winapp.h"
#include "wnd_p.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Milliseconds from the key event to the end of the paint it causes.
double OneInsertToPixelsMs(QMainWindow* pWindow, PaintCounter& counter)
{
    QElapsedTimer timer;
    QCoreApplication::processEvents(); // nothing pending before the key
    const int nBefore = counter.m_nPaints;
    timer.start();
    QTest::keyClick(pWindow, Qt::Key_I, Qt::ControlModifier);
    // processEvents returns once the paint it delivered is over.
    while (counter.m_nPaints == nBefore)
        QCoreApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Median of nTimes presses.
double InsertToPixelsMs(QMainWindow* pWindow, PaintCounter& counter, int nTimes)
{
    std::vector<double> samples;
    for (int i = 0; i < nTimes; ++i)
        samples.push_back(OneInsertToPixelsMs(pWindow, counter));
    return Median(samples);
}

} // namespace

int main(int argc, char** argv)
{
    PrepareHeadlessEnvironment();
    QApplication app(argc, argv);
    BenchWindow window;
    if (!StartBenchWindow("bench_insert", window))
        return 1;
    QMainWindow* pWindow = window.pWindow;
    CKorvalithDoc* pDoc = window.pDoc;
    QAbstractScrollArea* pView = window.pArea;
    PaintCounter counter(pView->viewport());
    QCoreApplication::processEvents();

    // A tree being built: the presses that inserted a key, up to 500 keys.
    std::vector<double> building;
    int nPresses = 0;
    for (int nKeys = CountKeys(pDoc); nKeys < 500; ++nPresses) {
        const double ms = OneInsertToPixelsMs(pWindow, counter);
        const int nNow = CountKeys(pDoc);
        if (nNow > nKeys)
            building.push_back(ms);
        nKeys = nNow;
    }
    const double dBuilding = Median(building);
    std::printf("insert to pixels while building: %zu inserts of %d presses up to 500 keys, median %.3f ms\n",
                building.size(), nPresses, dBuilding);

    while (CountKeys(pDoc) < 1000)
        pDoc->OnInsertRandom();
    QCoreApplication::processEvents();

    const int nTimes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const double dTop = InsertToPixelsMs(pWindow, counter, nTimes);
    pView->verticalScrollBar()->setValue(pView->verticalScrollBar()->maximum() / 2);
    const double dMiddle = InsertToPixelsMs(pWindow, counter, nTimes);
    std::printf("insert to pixels, window %dx%d, viewport %dx%d, %d keys, median of %d: top %.3f ms, middle %.3f ms\n",
                pWindow->width(), pWindow->height(), pView->viewport()->width(), pView->viewport()->height(),
                CountKeys(pDoc), nTimes, dTop, dMiddle);
    // About twice what the runs measure, idle or loaded (0.38-0.51 ms while
    // the tree is built, 0.34-0.68 ms at the top, 0.23-0.34 ms in the
    // middle); a frame at 120 Hz is 8 ms.
    PrintFigure("insert to pixels, Ctrl+I that inserts, tree being built to 500 keys (" +
                    std::to_string(building.size()) + " inserts)",
                FormatMs(dBuilding * 1e6), "<= 0.8 ms", Holds(dBuilding <= 0.8));
    PrintFigure("insert to pixels, Ctrl+I to end of repaint, full tree, view at top", FormatMs(dTop * 1e6), "<= 0.8 ms",
                Holds(dTop <= 0.8));
    PrintFigure("insert to pixels, Ctrl+I to end of repaint, full tree, view in middle", FormatMs(dMiddle * 1e6),
                "<= 0.5 ms", Holds(dMiddle <= 0.5));
    theApp.ExitInstance();
    return 0;
}
