/*
 * Turns nanosecond timings and ratios into short text and prints them as one-line rows on standard
 * output. Callers take the median of their samples, format it with a helper and print the result,
 * while the growth row does its own formatting and judging.
 */
#include "figures.h"

#include <algorithm>
#include <cstdio>

void PrintFigure(const std::string& name, const std::string& value, const std::string& budget, const char* holds)
{
    std::printf("FIGURE|%s|%s|%s|%s\n", name.c_str(), value.c_str(), budget.c_str(), holds);
    // Flushed per row, as piped output is block-buffered and rows would be lost if the program
    // died later.
    std::fflush(stdout);
}

const char* Holds(bool b)
{
    return b ? "yes" : "NO";
}

std::string FormatMs(double ns)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f ms", ns / 1e6);
    return buf;
}

std::string FormatRatio(double r)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2fx", r);
    return buf;
}

std::string FormatUnit(double d, const char* unit)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.1f %s", d, unit);
    return buf;
}

double Median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[samples.size() / 2];
}

void PrintGrowth(const std::string& name, double dBeforeMs, double dAfterMs, double dWork, const std::string& budget)
{
    if (dBeforeMs < 0 || dAfterMs < 0) {
        PrintFigure(name, "did not run", budget, "NO");
        return;
    }
    const double r = dAfterMs / dBeforeMs;
    // Times of a few milliseconds or less to the microsecond.
    const auto time = [](double dMs) { return dMs < 10 ? FormatMs(dMs * 1e6) : FormatUnit(dMs, "ms"); };
    // With dWork 2 the limit is 2.5: 10 ms -> 24 ms gives 2.4 and "yes", 10 ms -> 26 ms gives
    // "NO".
    PrintFigure(name + " (" + time(dBeforeMs) + " -> " + time(dAfterMs) + ")", FormatRatio(r), budget,
                Holds(r <= 1.25 * dWork));
}
