// Shared by the drawing and window benchmarks: a document grown as the
// program grows it, and the figures each program hands to the table.
#pragma once

#include "figures.h"
#include "geometry.h"
#include "wintypes.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

class CFrameWnd;
class CKorvalithDoc;
class QAbstractScrollArea;
class QImage;
class QMainWindow;
class CKorvalithView;
struct DocAndView;

// The program's document and view, without a window, seeded with dwSeed and
// grown with the random-insert command until the tree holds nKeys keys.
struct BenchDocument {
    BenchDocument(DWORD dwSeed, int nKeys);
    ~BenchDocument();
    BenchDocument(const BenchDocument&) = delete;
    BenchDocument& operator=(const BenchDocument&) = delete;

    std::unique_ptr<DocAndView> pMade; // made as the program's tests make them
    CKorvalithDoc* pDoc = nullptr;
    CKorvalithView* pView = nullptr;
    int nInserts = 0; // commands it took
};

int CountKeys(CKorvalithDoc* pDoc);

// What the scroll view's paint does: a painter on the window (here an image
// of the viewport's size), the backend told the repainted area, the view's
// preparation, then OnDraw, with the drawing scrolled down by nScrollY.
void ScreenRepaint(CKorvalithView* pView, QImage& image, int nScrollY);

// The drawing's size, as OnDraw sets it.
CSize ViewDrawingSize(CKorvalithView* pView);

// The program's export of the view's drawing into a picture file (the
// format by its extension), as --render writes it; a failure is told on
// standard error.
bool ExportPicture(CKorvalithView* pView, const std::string& path);

// The program's main window, started as the program starts it (the tick
// count that seeds its keys fixed) and shown.
struct BenchWindow {
    CFrameWnd* pFrame = nullptr;
    QMainWindow* pWindow = nullptr;
    CKorvalithDoc* pDoc = nullptr;
    CKorvalithView* pView = nullptr;
    QAbstractScrollArea* pArea = nullptr; // the view's widget
};
// Needs the application object; tells why on standard error, naming
// pszProgram, when the window did not start or show.
bool StartBenchWindow(const char* pszProgram, BenchWindow& window);

// A console reporter that also keeps the median of every benchmark run with
// repetitions (real time, in nanoseconds per iteration), by run name.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    // 0 when the benchmark did not run (filtered out).
    double MedianNs(const std::string& name) const;

private:
    std::map<std::string, double> m_medians;
};

// Sets up the environment of a headless Qt run (offscreen, temporary home)
// before the application object exists. Returns the temporary folder to keep.
std::string PrepareHeadlessEnvironment();
