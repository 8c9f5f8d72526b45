// The drawing options without a window: the whole process of
// `korvalith --seed 20261222 --insert 6354 --dump` (1000 keys, the full tree
// of the other benchmarks) and of the same with `--render x.svg`, from the
// spawn to the exit, by turns with the program of before (built from the
// code of the day these budgets were set, when both options still started a
// whole GUI application): the budgets are ratios measured side by side in
// one run, and the two dumps must be the same text. Without a program of
// before, the fixed times it took when this benchmark was written stand in
// (kReference*, `bench_cli --reference 41` at a load average of about 5,
// median of 41 runs), and the figure says so.
//
// Usage: bench_cli [runs] [program] [program of before]
//        bench_cli --reference [runs] [program]   prints the medians only
#include "figures.h"
#include "process_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kReferenceDumpMs = 22.2;
constexpr double kReferenceRenderSvgMs = 27.9;

const std::vector<std::string> kTree = {"--seed", "20261222", "--insert", "6354"};

} // namespace

int main(int argc, char** argv)
{
    int nArg = 1;
    const bool bReference = argc > nArg && std::strcmp(argv[nArg], "--reference") == 0;
    if (bReference)
        ++nArg;
    const int nRuns = argc > nArg ? std::max(1, std::atoi(argv[nArg])) : 21;
    const std::string program = argc > nArg + 1 ? argv[nArg + 1] : KORVALITH_PROGRAM;
    const std::string before = argc > nArg + 2 ? argv[nArg + 2] : std::string();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir dir;
    const std::string svg = QDir(dir.path()).filePath("tree.svg").toStdString();

    std::vector<std::string> dump = kTree, render = kTree;
    dump.push_back("--dump");
    render.push_back("--render");
    render.push_back(svg);
    struct Kind {
        const std::string* pProgram;
        const std::vector<std::string>* pArgs;
        std::vector<double> ms;
    };
    std::vector<Kind> kinds = {{&program, &dump, {}}, {&program, &render, {}}};
    if (!before.empty()) {
        kinds.push_back({&before, &dump, {}});
        kinds.push_back({&before, &render, {}});
    }
    std::string out, outBefore;
    const int nKinds = static_cast<int>(kinds.size());
    for (int i = -1; i < nRuns; ++i) { // the first of each untimed: the files come into the cache
        for (int j = 0; j < nKinds; ++j) {
            Kind& k = kinds[static_cast<size_t>((i + 1 + j) % nKinds)]; // each goes first in turn
            const ProcessRun run = RunProcess(*k.pProgram, *k.pArgs);
            if (!run.bStarted || run.nExitCode != 0) {
                std::fprintf(stderr, "bench_cli: %s %s failed\n", k.pProgram->c_str(), k.pArgs->back().c_str());
                return 1;
            }
            if (k.pArgs == &dump && k.pProgram == &program)
                out = run.out;
            if (k.pArgs == &dump && k.pProgram == &before)
                outBefore = run.out;
            if (i >= 0)
                k.ms.push_back(run.dWallMs);
        }
    }
    if (!before.empty() && out != outBefore) {
        std::fprintf(stderr, "bench_cli: the two programs dump different trees\n");
        return 1;
    }
    const double dDump = Median(kinds[0].ms), dRender = Median(kinds[1].ms);
    const size_t nLines = static_cast<size_t>(std::count(out.begin(), out.end(), '\n'));
    std::printf("whole process, median of %d: --dump %.1f ms (%zu levels), --render x.svg %.1f ms\n", nRuns, dDump,
                nLines, dRender);
    if (bReference)
        return 0;
    double dDumpBefore = kReferenceDumpMs, dRenderBefore = kReferenceRenderSvgMs;
    std::string strBefore = "fixed reference";
    if (!before.empty()) {
        dDumpBefore = Median(kinds[2].ms);
        dRenderBefore = Median(kinds[3].ms);
        strBefore = "before, by turns";
    }
    // About twice what the runs measure: the dump 0.12x-0.16x (the start
    // without a GUI), the SVG 0.64x-0.75x (its glyph outlines cost what the
    // GUI-less start saves).
    PrintFigure("--dump, 1000 keys, whole process (" + strBefore + " " + FormatUnit(dDumpBefore, "ms") + ")",
                FormatUnit(dDump, "ms") + " (" + FormatRatio(dDump / dDumpBefore) + ")", "<= 0.3x",
                Holds(dDump <= 0.3 * dDumpBefore));
    PrintFigure("--render x.svg, 1000 keys, whole process (" + strBefore + " " + FormatUnit(dRenderBefore, "ms") +
                    ")",
                FormatUnit(dRender, "ms") + " (" + FormatRatio(dRender / dRenderBefore) + ")", "<= 0.7x",
                Holds(dRender <= 0.7 * dRenderBefore));
    return 0;
}
