// Number of heap allocations the program has made, counted by a replacement
// of the global operator new.
#pragma once

#include <cstddef>

std::size_t BenchAllocations();
