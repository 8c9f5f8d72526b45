#include "alloc_counter.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace {
std::size_t g_nAllocations = 0;
std::size_t g_nLive = 0;
std::size_t g_nLiveBytes = 0;
std::size_t g_nFailCountdown = 0;

// Null when the allocation is made to fail or the heap has no room.
void* TryAllocate(std::size_t nSize) noexcept
{
    if (g_nFailCountdown > 0 && --g_nFailCountdown == 0)
        return nullptr;
    void* p = std::malloc(nSize == 0 ? 1 : nSize);
    if (p == nullptr)
        return nullptr;
    ++g_nAllocations;
    ++g_nLive;
    g_nLiveBytes += malloc_usable_size(p);
    return p;
}

void* Allocate(std::size_t nSize)
{
    if (void* p = TryAllocate(nSize))
        return p;
    throw std::bad_alloc();
}

void Free(void* p) noexcept
{
    if (p == nullptr)
        return;
    --g_nLive;
    g_nLiveBytes -= malloc_usable_size(p);
    std::free(p);
}
}  // namespace

namespace alloc_counter {
std::size_t Allocations() { return g_nAllocations; }
std::size_t Live() { return g_nLive; }
std::size_t LiveBytes() { return g_nLiveBytes; }
void FailAt(std::size_t nth) { g_nFailCountdown = nth; }
bool FailPending() { return g_nFailCountdown > 0; }
}  // namespace alloc_counter

void* operator new(std::size_t nSize) { return Allocate(nSize); }
void* operator new[](std::size_t nSize) { return Allocate(nSize); }
void* operator new(std::size_t nSize, const std::nothrow_t&) noexcept { return TryAllocate(nSize); }
void* operator new[](std::size_t nSize, const std::nothrow_t&) noexcept { return TryAllocate(nSize); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }
