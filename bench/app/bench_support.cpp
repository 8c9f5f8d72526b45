/*
 * Supplies the drawing benchmarks with something to measure and drives the view's drawing code
 * directly. The document comes either windowless from BenchDocument or from StartBenchWindow,
 * which goes through the application's own InitInstance. Repainting, sizing and exporting share
 * one sequence, OnPrepareDC and then OnDraw, and differ in the device context that receives the
 * drawing. MedianReporter collects medians while results are printed, so MedianNs has answers only
 * after the benchmarks ran.
 */
#include "bench_support.h"

#include "app_fixture.h"
#include "dc.h"
#include "frame.h"
#include "korvalith.h"
#include "korvalithdoc.h"
#include "korvalithview.h"
#include "win32.h"
#include "wnd_p.h"
#include "qtpainterdc_p.h"
#include "toolkitrenderfile.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QTest>

#include <cstdio>

#include <QDir>
#include <QTemporaryDir>


bool StartBenchWindow(const char* pszProgram, BenchWindow& window)
{
    static WCHAR szCmdLine[] = u"";
    AfxWinInit(nullptr, nullptr, szCmdLine, SW_SHOWNORMAL);
    // Must precede InitInstance, or the seed would differ from run to run.
    AfxFixTickCount(20261222);
    if (!theApp.InitInstance()) {
        std::fprintf(stderr, "%s: the program did not start\n", pszProgram);
        return false;
    }
    AfxResetTickCount();
    window.pFrame = static_cast<CFrameWnd*>(theApp.m_pMainWnd);
    window.pWindow = static_cast<QMainWindow*>(AfxWidgetOf(window.pFrame));
    window.pDoc = static_cast<CKorvalithDoc*>(window.pFrame->GetActiveDocument());
    window.pView = static_cast<CKorvalithView*>(window.pFrame->GetActiveView());
    window.pArea = static_cast<QAbstractScrollArea*>(AfxWidgetOf(window.pView));
    if (!QTest::qWaitForWindowExposed(window.pWindow)) {
        std::fprintf(stderr, "%s: the window was not shown\n", pszProgram);
        return false;
    }
    return true;
}

BenchDocument::BenchDocument(DWORD dwSeed, int nKeys) : pMade(std::make_unique<DocAndView>(dwSeed))
{
    pDoc = pMade->pDoc;
    pView = pMade->pView;
    // The tree is recounted after each command, so nInserts counts commands, not keys.
    while (CountKeys(pDoc) < nKeys) {
        pDoc->OnInsertRandom();
        ++nInserts;
    }
}

BenchDocument::~BenchDocument() = default;

int CountKeys(CKorvalithDoc* pDoc)
{
    // The entries of the leaves (an index node's count includes its separators).
    int nKeys = 0;
    for (auto* pLeaf = pDoc->m_tree.m_pFirstLeaf; pLeaf; pLeaf = pLeaf->m_pNext)
        nKeys += pLeaf->m_nCount;
    return nKeys;
}

void ScreenRepaint(CKorvalithView* pView, QImage& image, int nScrollY)
{
    QPainter painter(&image);
    CQtPainterBackend backend(&painter);
    backend.SetRepaintArea(QRect(0, 0, image.width(), image.height()));
    CDC dc(&backend);
    pView->OnPrepareDC(&dc);
    // Set after OnPrepareDC, so the preparation cannot replace it. At one unit per pixel, nScrollY
    // 300 brings the drawing's y 300 to the image's top row.
    dc.SetViewportOrg(0, -nScrollY); // what the scroll bar gives on the screen
    pView->OnDraw(&dc);
    dc.AttachBackend(nullptr);
}

CSize ViewDrawingSize(CKorvalithView* pView)
{
    CDC dc; // draws nothing
    pView->OnPrepareDC(&dc);
    pView->OnDraw(&dc);
    return pView->GetTotalSize();
}

bool ExportPicture(CKorvalithView* pView, const std::string& path)
{
    CString strError;
    // The size argument costs a complete OnDraw of its own before the lambda draws into the
    // picture.
    const BOOL bOk = AfxRenderPicture(CString::FromUtf8(path), ViewDrawingSize(pView),
                                      [pView](CDC& dc) {
                                          pView->OnPrepareDC(&dc);
                                          pView->OnDraw(&dc);
                                      },
                                      strError);
    if (!bOk)
        std::fprintf(stderr, "%s: %s\n", path.c_str(), strError.ToUtf8().c_str());
    return bOk;
}

void MedianReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        // Single repetitions and other aggregates are skipped; without repetitions no median
        // arrives and nothing is stored.
        if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median")
            continue;
        // GetAdjustedRealTime is in the run's own unit.
        const double dScale = run.time_unit == benchmark::kMicrosecond   ? 1e3
                              : run.time_unit == benchmark::kMillisecond ? 1e6
                              : run.time_unit == benchmark::kSecond      ? 1e9
                                                                         : 1.0;
        // The key joins function name and arguments, as in "Name/1000"; a benchmark without
        // arguments keeps the trailing slash. A median of 2.5 microseconds is stored as 2500.
        m_medians[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime() * dScale;
    }
    ConsoleReporter::ReportRuns(runs);
}

double MedianReporter::MedianNs(const std::string& name) const
{
    const auto it = m_medians.find(name);
    return it == m_medians.end() ? 0.0 : it->second;
}

std::string PrepareHeadlessEnvironment()
{
    // Static, because the destructor deletes the folder: a plain local would remove it on return,
    // while the variables still point there.
    static QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    // A platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return home.path().toStdString();
}
