// Start-up: process start to the end of the main window's first paint, of the
// program and of the smallest Qt 6 main window programs, started by turns in
// one run (offscreen, each with a fresh home folder), with the peak memory
// (maximum resident set, from wait4) of each. The yardstick is the smallest
// main window with a menu and a status text, at the program's size; the
// empty one, which draws no text and so never loads a font, is reported
// beside it.
//
// Usage: bench_startup [runs] [program] [minimal program]
#include "figures.h"

#include <QDir>
#include <QTemporaryDir>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

namespace {

long long MonotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

struct Sample {
    bool bOk = false;
    double dStartMs = 0;
    double dPeakMb = 0;
};

Sample RunOnce(const std::string& program, const char* pszArg = nullptr)
{
    Sample s;
    QTemporaryDir home;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit().constData(), 1);
    setenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit().constData(), 1);
    int fds[2];
    if (pipe(fds) != 0)
        return s;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    if (pszArg)
        argv.push_back(const_cast<char*>(pszArg));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const long long t0 = MonotonicNs();
    const int nErr = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (nErr != 0) {
        close(fds[0]);
        return s;
    }
    std::string out;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int nStatus = 0;
    rusage usage{};
    wait4(pid, &nStatus, 0, &usage);
    const size_t at = out.find("first-paint ");
    if (at == std::string::npos || !WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0)
        return s;
    const long long t1 = std::atoll(out.c_str() + at + 12);
    s.bOk = true;
    s.dStartMs = double(t1 - t0) / 1e6;
    s.dPeakMb = double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    return s;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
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
                    {"minimal main window (menu, status text)", minimal, "--text", {}, {}},
                    {"empty QMainWindow (no text, no font loaded)", minimal, nullptr, {}, {}}};
    // One of each first, untimed: the files they read come into the cache.
    for (Kind& k : kinds)
        RunOnce(k.program, k.pszArg);
    for (int i = 0; i < nRuns; ++i) {
        for (int j = 0; j < 3; ++j) {
            Kind& k = kinds[(i + j) % 3]; // each goes first in turn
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
    const double dProg = Median(kinds[0].ms), dMin = Median(kinds[1].ms), dBare = Median(kinds[2].ms);
    const double dProgMb = Median(kinds[0].mb), dMinMb = Median(kinds[1].mb), dBareMb = Median(kinds[2].mb);
    PrintFigure("start-up to first paint (minimal 800x600 main window " + FormatUnit(dMin, "ms") + ")",
                FormatUnit(dProg, "ms") + " (" + FormatRatio(dProg / dMin) + ")", "<= 1.3x", Holds(dProg <= 1.3 * dMin));
    PrintFigure("peak memory at first paint (minimal 800x600 main window " + FormatUnit(dMinMb, "MB") + ")",
                FormatUnit(dProgMb, "MB") + " (" + FormatRatio(dProgMb / dMinMb) + ")", "<= 1.3x", Holds(dProgMb <= 1.3 * dMinMb));
    PrintFigure("  against the empty QMainWindow (" + FormatUnit(dBare, "ms") + ", " + FormatUnit(dBareMb, "MB") + ")",
                FormatRatio(dProg / dBare) + ", " + FormatRatio(dProgMb / dBareMb), "report", "-");
    return 0;
}
