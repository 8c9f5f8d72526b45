// The rows every benchmark program hands to scripts/bench.sh's table:
//   FIGURE|name|value|budget|holds
// holds: "yes", "NO", or "-" for figures that are only reported.
#pragma once

#include <string>
#include <vector>

void PrintFigure(const std::string& name, const std::string& value, const std::string& budget, const char* holds);
const char* Holds(bool b);
std::string FormatMs(double ns);
std::string FormatRatio(double r);
// d with one decimal and a unit: "41.6 B", "26.7 ms".
std::string FormatUnit(double d, const char* unit);
// The middle of the samples in order (the upper one of an even count); 0
// for none.
double Median(std::vector<double> samples);
// A growth row: "name (before -> after)", after / before against dWork x1.25;
// a time below 0 did not run, and the row fails.
void PrintGrowth(const std::string& name, double dBeforeMs, double dAfterMs, double dWork, const std::string& budget);
