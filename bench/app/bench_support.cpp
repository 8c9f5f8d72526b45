#include "bench_support.h"

#include "app_fixture.h"

#include <QDir>
#include <QTemporaryDir>


BenchDocument::BenchDocument(DWORD dwSeed, int nKeys) : pMade(std::make_unique<DocAndView>(dwSeed))
{
    pDoc = pMade->pDoc;
    pView = pMade->pView;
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

void MedianReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median")
            continue;
        // GetAdjustedRealTime is in the run's own unit.
        const double dScale = run.time_unit == benchmark::kMicrosecond   ? 1e3
                              : run.time_unit == benchmark::kMillisecond ? 1e6
                              : run.time_unit == benchmark::kSecond      ? 1e9
                                                                         : 1.0;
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
    static QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return home.path().toStdString();
}
