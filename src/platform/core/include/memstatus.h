// How much memory the process can still take, as far as the system tells;
// and how it would have a large block backed.
#pragma once

#include <cstddef>

// The bytes this process may still allocate before something refuses or
// ends it: the memory the system has available (MemAvailable of
// /proc/meminfo, the free pages without it), the room left under the
// process's address-space and data limits (RLIMIT_AS, RLIMIT_DATA, against
// what it maps now) and under its memory cgroup's limit; the least of
// those that can be read. A bound to refuse work by, not a promise: other
// processes take memory too.
unsigned long long AfxGetAvailableMemory();

// Asks the system to back the block of nBytes at pBlock by huge pages: the
// huge pages at least half of whose bytes are the block's. A hint for memory
// a program walks far and wide (a large tree's nodes: fewer TLB misses); a
// system that declines changes nothing but the speed, and the memory holds
// what it held. Never throws.
void AfxAdviseHugePages(void* pBlock, std::size_t nBytes) noexcept;
