// Counts the program's heap allocations through a replacement of the global
// operator new: how many were made, how many blocks and usable bytes are
// live; and can make the n-th allocation from now fail. Linking the test
// support library puts the replacement into a program.
#pragma once

#include <cstddef>

namespace alloc_counter {

// Allocations made since the program started.
std::size_t Allocations();
// Blocks allocated and not yet freed.
std::size_t Live();
// Usable bytes of those blocks, as the heap hands them out.
std::size_t LiveBytes();
// The nth allocation from now (1 = the next one) fails: operator new throws
// std::bad_alloc, its nothrow form returns null; 0 turns failing off.
void FailAt(std::size_t nth);
// Whether a failure is still pending.
bool FailPending();

// As FailAt, but only the program's own allocations count and fail: those
// made by code linked into this executable (the platform, the program, the
// templates they instantiate, through the C++ library's out-of-line parts).
// An allocation made inside a shared library such as Qt never fails: Qt is
// built without exceptions, so an exception thrown inside it skips its
// clean-up (its locks stay held). Qt's own checks of its allocations (a null
// image) stand for memory running out there.
void FailOwnAt(std::size_t nth);
// How many of the program's own allocations are still to be made before the
// armed one fails: arm with a large nth to count a run's own allocations.
std::size_t OwnCountdown();

// Allocations, live blocks and live bytes between construction and the
// moment asked.
class CScope {
public:
    CScope()
        : m_nStartAllocations(alloc_counter::Allocations()), m_nStartLive(alloc_counter::Live()),
          m_nStartBytes(alloc_counter::LiveBytes())
    {
    }
    std::size_t Allocations() const { return alloc_counter::Allocations() - m_nStartAllocations; }
    long long LiveDelta() const
    {
        return static_cast<long long>(alloc_counter::Live()) - static_cast<long long>(m_nStartLive);
    }
    long long LiveBytesDelta() const
    {
        return static_cast<long long>(alloc_counter::LiveBytes()) - static_cast<long long>(m_nStartBytes);
    }

private:
    std::size_t m_nStartAllocations;
    std::size_t m_nStartLive;
    std::size_t m_nStartBytes;
};

}  // namespace alloc_counter
