/*
 * Counts calls of the global operator new, which array new also reaches by default.
 */
#include "alloc_count.h"

#include <cstdlib>
#include <new>

namespace {
std::size_t g_nAllocations = 0;
}

std::size_t BenchAllocations() { return g_nAllocations; }

void* operator new(std::size_t nSize)
{
    ++g_nAllocations;
    // malloc(0) may return null, which would throw here.
    if (void* p = std::malloc(nSize == 0 ? 1 : nSize))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
