// How much memory the process can still take, as far as the system tells.
#pragma once

// The bytes this process may still allocate before something refuses or
// ends it: the memory the system has available (MemAvailable of
// /proc/meminfo, the free pages without it), the room left under the
// process's address-space and data limits (RLIMIT_AS, RLIMIT_DATA, against
// what it maps now) and under its memory cgroup's limit; the least of
// those that can be read. A bound to refuse work by, not a promise: other
// processes take memory too.
unsigned long long AfxGetAvailableMemory();
