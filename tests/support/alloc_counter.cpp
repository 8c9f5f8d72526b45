#include "alloc_counter.h"

#include <cstdlib>
#include <new>

namespace {
std::size_t g_nAllocations = 0;
std::size_t g_nLive = 0;
std::size_t g_nFailCountdown = 0;

void* Allocate(std::size_t nSize)
{
    if (g_nFailCountdown > 0 && --g_nFailCountdown == 0)
        throw std::bad_alloc();
    void* p = std::malloc(nSize == 0 ? 1 : nSize);
    if (p == nullptr)
        throw std::bad_alloc();
    ++g_nAllocations;
    ++g_nLive;
    return p;
}

void Free(void* p) noexcept
{
    if (p == nullptr)
        return;
    --g_nLive;
    std::free(p);
}
}  // namespace

namespace alloc_counter {
std::size_t Allocations() { return g_nAllocations; }
std::size_t Live() { return g_nLive; }
void FailAt(std::size_t nth) { g_nFailCountdown = nth; }
bool FailPending() { return g_nFailCountdown > 0; }
}  // namespace alloc_counter

void* operator new(std::size_t nSize) { return Allocate(nSize); }
void* operator new[](std::size_t nSize) { return Allocate(nSize); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
