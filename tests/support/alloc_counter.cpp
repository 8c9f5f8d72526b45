/*
 * Replaces the global operator new and delete of the program it is linked into, counts
 * allocations, live blocks and live bytes, and can make one chosen allocation fail. Each new form
 * here ends in TryAllocate, which asks FailsNow first and counts only blocks that malloc gave;
 * each delete form ends in Free, which takes the block off the live counts. FailAt and FailOwnAt
 * set a countdown in shared globals. For FailOwnAt, a stack walk decides whether the program or a
 * library asked, and only the program's requests count down.
 */
#include "alloc_counter.h"

#include <link.h>
#include <malloc.h>
#include <unwind.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

// The counter's own code lies in a section of its own, so that the frames of
// the replacement operators can be told from their caller's.
#define ALLOC_COUNTER_CODE __attribute__((section("alloc_counter_text"), noinline))
// The linker defines these two symbols around a section whose name is a valid C identifier, so
// they must keep matching the name in ALLOC_COUNTER_CODE.
extern "C" const char __start_alloc_counter_text[];
extern "C" const char __stop_alloc_counter_text[];

namespace {
std::size_t g_nAllocations = 0;
std::size_t g_nLive = 0;
std::size_t g_nLiveBytes = 0;
std::size_t g_nFailCountdown = 0;
bool g_bOwnOnly = false;

// Where the executable's code and the C++ library's lie in memory.
struct CRange {
    // The end is exclusive, so a range left at 0 and 0 holds no address and unused array slots
    // never match.
    std::uintptr_t nBegin = 0;
    std::uintptr_t nEnd = 0;
    bool Holds(std::uintptr_t a) const { return a >= nBegin && a < nEnd; }
};
struct CCodeRanges {
    CRange exe[4];
    CRange cxx[4];
    bool bKnown = false;
};
CCodeRanges g_ranges;

void AddSegments(const dl_phdr_info* pInfo, CRange* pRanges)
{
    int n = 0;
    for (int i = 0; i < pInfo->dlpi_phnum && n < 4; ++i) {
        const ElfW(Phdr)& ph = pInfo->dlpi_phdr[i];
        if (ph.p_type == PT_LOAD && (ph.p_flags & PF_X)) {
            // Program headers give addresses relative to where the object was loaded; dlpi_addr
            // turns them into addresses in this process.
            pRanges[n].nBegin = pInfo->dlpi_addr + ph.p_vaddr;
            pRanges[n].nEnd = pRanges[n].nBegin + ph.p_memsz;
            ++n;
        }
    }
}

int FindRanges(dl_phdr_info* pInfo, size_t, void* pData)
{
    auto* pRanges = static_cast<CCodeRanges*>(pData);
    const char* pszName = pInfo->dlpi_name;
    if (pszName == nullptr || pszName[0] == '\0')
        AddSegments(pInfo, pRanges->exe); // the executable comes first, nameless
    else if (std::strstr(pszName, "libstdc++") != nullptr)
        AddSegments(pInfo, pRanges->cxx);
    // Zero tells dl_iterate_phdr to go on to the next object.
    return 0;
}

bool InAny(const CRange* pRanges, std::uintptr_t a)
{
    for (int i = 0; i < 4; ++i)
        if (pRanges[i].Holds(a))
            return true;
    return false;
}

// 1: the program's own allocation; 0: a library's; -1: not decided yet.
struct CWalk {
    int nVerdict = -1;
};

// Called for each frame from the innermost outward; _URC_NO_REASON goes on to the next frame and
// any other code ends the walk. The first frame outside the counter and the C++ library settles
// the verdict.
_Unwind_Reason_Code ALLOC_COUNTER_CODE Visit(_Unwind_Context* pContext, void* pData)
{
    auto* pWalk = static_cast<CWalk*>(pData);
    const auto a = static_cast<std::uintptr_t>(_Unwind_GetIP(pContext));
    if (a >= reinterpret_cast<std::uintptr_t>(__start_alloc_counter_text) &&
        a < reinterpret_cast<std::uintptr_t>(__stop_alloc_counter_text))
        return _URC_NO_REASON; // the counter itself
    if (InAny(g_ranges.cxx, a))
        return _URC_NO_REASON; // the C++ library's out-of-line parts (std::string): their caller decides
    pWalk->nVerdict = InAny(g_ranges.exe, a) ? 1 : 0;
    return _URC_END_OF_STACK;
}

bool ALLOC_COUNTER_CODE MadeByTheProgram()
{
    // Looked up once, at the first walk, since the executable's code does not move afterwards.
    if (!g_ranges.bKnown) {
        dl_iterate_phdr(FindRanges, &g_ranges);
        g_ranges.bKnown = true;
    }
    CWalk walk;
    _Unwind_Backtrace(Visit, &walk);
    return walk.nVerdict == 1;
}

// Whether this allocation is the one made to fail.
bool ALLOC_COUNTER_CODE FailsNow()
{
    if (g_nFailCountdown == 0)
        return false;
    // The countdown is tested first, so the costly walk happens only while a failure is pending. A
    // library's allocation leaves the countdown as it was.
    if (g_bOwnOnly && !MadeByTheProgram())
        return false;
    // With a countdown of 3 the first two calls leave 2 and 1 and succeed, and the third reaches 0
    // and fails. At 0 the countdown is off, so one setting fails one allocation.
    return --g_nFailCountdown == 0;
}

// Null when the allocation is made to fail or the heap has no room.
void* ALLOC_COUNTER_CODE TryAllocate(std::size_t nSize) noexcept
{
    if (FailsNow())
        return nullptr;
    // malloc(0) may return null, which would look like a full heap, so an empty request takes one
    // byte.
    void* p = std::malloc(nSize == 0 ? 1 : nSize);
    if (p == nullptr)
        return nullptr;
    ++g_nAllocations;
    ++g_nLive;
    // Counts the size the heap really set aside, because Free can ask for the same number again
    // from the pointer alone.
    g_nLiveBytes += malloc_usable_size(p);
    return p;
}

void* ALLOC_COUNTER_CODE Allocate(std::size_t nSize)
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
    // Has to come before free, after which the block may no longer be asked for its size.
    g_nLiveBytes -= malloc_usable_size(p);
    std::free(p);
}
}  // namespace

namespace alloc_counter {
std::size_t Allocations() { return g_nAllocations; }
std::size_t Live() { return g_nLive; }
std::size_t LiveBytes() { return g_nLiveBytes; }
void FailAt(std::size_t nth)
{
    g_bOwnOnly = false;
    g_nFailCountdown = nth;
}
bool FailPending() { return g_nFailCountdown > 0; }
void FailOwnAt(std::size_t nth)
{
    // A zero nth switches the own-only mode off together with the countdown.
    g_bOwnOnly = nth > 0;
    g_nFailCountdown = nth;
}
std::size_t OwnCountdown() { return g_bOwnOnly ? g_nFailCountdown : 0; }
}  // namespace alloc_counter

// The operators lie in the counter's section too; outside it, Visit would take their frames for
// the program's own code and call every allocation the program's.
ALLOC_COUNTER_CODE void* operator new(std::size_t nSize) { return Allocate(nSize); }
ALLOC_COUNTER_CODE void* operator new[](std::size_t nSize) { return Allocate(nSize); }
ALLOC_COUNTER_CODE void* operator new(std::size_t nSize, const std::nothrow_t&) noexcept { return TryAllocate(nSize); }
ALLOC_COUNTER_CODE void* operator new[](std::size_t nSize, const std::nothrow_t&) noexcept { return TryAllocate(nSize); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
// The size the compiler passes is not needed, as Free asks the heap.
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }
