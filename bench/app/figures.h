// The rows every benchmark program hands to scripts/bench.sh's table:
//   FIGURE|name|value|budget|holds
// holds: "yes", "NO", or "-" for figures that are only reported.
#pragma once

#include <string>

void PrintFigure(const std::string& name, const std::string& value, const std::string& budget, const char* holds);
const char* Holds(bool b);
std::string FormatMs(double ns);
std::string FormatRatio(double r);
// d with one decimal and a unit: "41.6 B", "26.7 ms".
std::string FormatUnit(double d, const char* unit);
