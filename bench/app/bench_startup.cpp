// Start-up: process start to the end of the main window's first paint, of the
// program and of the smallest Qt 6 main window programs, started by turns in
// one run (offscreen, each with a fresh home folder), with the peak memory
// (maximum resident set, from wait4) of each. The yardstick is the smallest
// main window with a title, a menu and a status text, in Korean as the
// program is, at the program's size. The same window in English, which
// needs no Hangul face, and the empty one, which draws no text and so never
// loads a font, are reported beside it.
//
// Usage: bench_startup [runs] [program] [minimal program]
#include "figures.h"
#include "process_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Sample {
    bool bOk = false;
    double dStartMs = 0;
    double dPeakMb = 0;
};

Sample RunOnce(const std::string& program, const char* pszArg = nullptr)
{
    Sample s;
    std::vector<std::string> args;
    if (pszArg)
        args.push_back(pszArg);
    const ProcessRun run = RunProcess(program, args);
    const size_t at = run.out.find("first-paint ");
    if (!run.bStarted || run.nExitCode != 0 || at == std::string::npos)
        return s;
    const long long t1 = std::atoll(run.out.c_str() + at + 12);
    s.bOk = true;
    s.dStartMs = double(t1 - run.nStartNs) / 1e6;
    s.dPeakMb = run.dPeakMb;
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    const int nRuns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const std::string program = argc > 2 ? argv[2] : KORVALITH_PROGRAM;
    const std::string minimal = argc > 3 ? argv[3] : KORVALITH_MINIMAL_PROGRAM;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("KORVALITH_FIRST_PAINT_EXIT", "1", 1);

    struct Kind {
        const char* pszName;
        const std::string& program;
        const char* pszArg;
        std::vector<double> ms, mb;
    };
    Kind kinds[] = {{"program", program, nullptr, {}, {}},
                    {"minimal main window in Korean (menu, status)", minimal, "--korean", {}, {}},
                    {"the same in English (no Hangul face)", minimal, "--text", {}, {}},
                    {"empty QMainWindow (no text, no font loaded)", minimal, nullptr, {}, {}}};
    constexpr int nKinds = static_cast<int>(std::size(kinds));
    // One of each first, untimed: the files they read come into the cache.
    for (Kind& k : kinds)
        RunOnce(k.program, k.pszArg);
    for (int i = 0; i < nRuns; ++i) {
        for (int j = 0; j < nKinds; ++j) {
            Kind& k = kinds[(i + j) % nKinds]; // each goes first in turn
            const Sample s = RunOnce(k.program, k.pszArg);
            if (!s.bOk) {
                std::fprintf(stderr, "bench_startup: %s did not report its first paint\n", k.program.c_str());
                return 1;
            }
            k.ms.push_back(s.dStartMs);
            k.mb.push_back(s.dPeakMb);
        }
    }
    std::printf("start-up to the end of the first paint, and peak memory, medians of %d runs each:\n", nRuns);
    for (const Kind& k : kinds)
        std::printf("  %-46s %7.1f ms %7.1f MB\n", k.pszName, Median(k.ms), Median(k.mb));
    const double dProg = Median(kinds[0].ms), dMin = Median(kinds[1].ms);
    const double dProgMb = Median(kinds[0].mb), dMinMb = Median(kinds[1].mb);
    PrintFigure("start-up to first paint (minimal 800x600 main window in Korean " + FormatUnit(dMin, "ms") + ")",
                FormatUnit(dProg, "ms") + " (" + FormatRatio(dProg / dMin) + ")", "<= 1.15x", Holds(dProg <= 1.15 * dMin));
    PrintFigure("peak memory at first paint (minimal 800x600 main window in Korean " + FormatUnit(dMinMb, "MB") + ")",
                FormatUnit(dProgMb, "MB") + " (" + FormatRatio(dProgMb / dMinMb) + ")", "<= 1.2x", Holds(dProgMb <= 1.2 * dMinMb));
    const char* const pszAgainst[] = {nullptr, nullptr, "  against the same window in English, no Hangul face (",
                                      "  against the empty QMainWindow ("};
    for (int i = 2; i < nKinds; ++i) {
        const double dMs = Median(kinds[i].ms), dMb = Median(kinds[i].mb);
        PrintFigure(pszAgainst[i] + FormatUnit(dMs, "ms") + ", " + FormatUnit(dMb, "MB") + ")",
                    FormatRatio(dProg / dMs) + ", " + FormatRatio(dProgMb / dMb), "report", "-");
    }
    return 0;
}
