// Counts the program's heap allocations through a replacement of the global
// operator new, and can make the n-th allocation from now fail.
#pragma once

#include <cstddef>

namespace alloc_counter {

// Allocations made since the program started.
std::size_t Allocations();
// Blocks allocated and not yet freed.
std::size_t Live();
// The nth allocation from now (1 = the next one) throws std::bad_alloc;
// 0 turns failing off.
void FailAt(std::size_t nth);
// Whether a failure is still pending.
bool FailPending();

// Allocations and live blocks between construction and the moment asked.
class CScope {
public:
    CScope() : m_nStartAllocations(alloc_counter::Allocations()), m_nStartLive(alloc_counter::Live()) {}
    std::size_t Allocations() const { return alloc_counter::Allocations() - m_nStartAllocations; }
    long long LiveDelta() const
    {
        return static_cast<long long>(alloc_counter::Live()) - static_cast<long long>(m_nStartLive);
    }

private:
    std::size_t m_nStartAllocations;
    std::size_t m_nStartLive;
};

}  // namespace alloc_counter
