// The drawing options without a window: the whole process of
// `korvalith --seed 20261222 --insert 6354 --dump` (1000 keys, the full tree
// of the other benchmarks) and of the same with `--render x.svg`, from the
// spawn to the exit, by turns, against the fixed times these took before the
// program learnt to start without a GUI for them (kReference*, measured on
// this machine when the benchmark was written, by `bench_cli --reference 41`
// on the program built from the code of that day, at a load average of
// about 5, median of 41 runs each).
//
// Usage: bench_cli [runs] [program] [program of before]
//        bench_cli --reference [runs] [program]   prints the medians only
// Given the program of before, it runs by turns with the others, and the
// ratios against it are reported beside the budgets.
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
    std::string out;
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
            if (i >= 0)
                k.ms.push_back(run.dWallMs);
        }
    }
    const double dDump = Median(kinds[0].ms), dRender = Median(kinds[1].ms);
    const size_t nLines = static_cast<size_t>(std::count(out.begin(), out.end(), '\n'));
    std::printf("whole process, median of %d: --dump %.1f ms (%zu levels), --render x.svg %.1f ms\n", nRuns, dDump,
                nLines, dRender);
    if (bReference)
        return 0;
    PrintFigure("--dump, 1000 keys, whole process (before " + FormatUnit(kReferenceDumpMs, "ms") + ")",
                FormatUnit(dDump, "ms") + " (" + FormatRatio(dDump / kReferenceDumpMs) + ")", "<= 0.5x",
                Holds(dDump <= 0.5 * kReferenceDumpMs));
    PrintFigure("--render x.svg, 1000 keys, whole process (before " + FormatUnit(kReferenceRenderSvgMs, "ms") + ")",
                FormatUnit(dRender, "ms") + " (" + FormatRatio(dRender / kReferenceRenderSvgMs) + ")", "<= 0.7x",
                Holds(dRender <= 0.7 * kReferenceRenderSvgMs));
    if (!before.empty()) {
        const double dDumpBefore = Median(kinds[2].ms), dRenderBefore = Median(kinds[3].ms);
        PrintFigure("  against the program of before run by turns (" + FormatUnit(dDumpBefore, "ms") + ", " +
                        FormatUnit(dRenderBefore, "ms") + ")",
                    FormatRatio(dDump / dDumpBefore) + ", " + FormatRatio(dRender / dRenderBefore), "report", "-");
    }
    return 0;
}
