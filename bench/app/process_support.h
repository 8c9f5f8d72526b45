// Runs a program as a benchmark runs it: with a fresh home folder, its
// standard output collected, timed from just before posix_spawn to its exit.
#pragma once

#include <string>
#include <vector>

struct ProcessRun {
    bool bStarted = false;
    int nExitCode = -1;         // -1 when it did not exit normally
    long long nStartNs = 0;     // CLOCK_MONOTONIC just before the spawn
    double dWallMs = 0;         // spawn to exit
    double dPeakMb = 0;         // maximum resident set
    std::string out;            // standard output
};

long long MonotonicNs();

// Standard error goes to /dev/null.
ProcessRun RunProcess(const std::string& program, const std::vector<std::string>& args);

