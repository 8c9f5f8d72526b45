#include "memstatus.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the process maps now: its whole address space (RLIMIT_AS counts it)
// or its data (the private writable mappings RLIMIT_DATA counts).
unsigned long long MappedBytes(int nResource)
{
    std::ifstream in("/proc/self/statm");
    unsigned long long nSize = 0, nResident = 0, nShared = 0, nText = 0, nLib = 0, nData = 0;
    in >> nSize >> nResident >> nShared >> nText >> nLib >> nData;
    return (nResource == RLIMIT_AS ? nSize : nData) * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
}

} // namespace

// Under an address-space or data limit the room left below it is all there
// is, however much the machine has; without one, some memory is there.
TEST(AvailableMemory, IsNoMoreThanTheRoomUnderTheProcesssLimits)
{
    EXPECT_GT(AfxGetAvailableMemory(), 0u);
    constexpr unsigned long long kRoom = 64ull << 20;
    for (int nResource : {RLIMIT_AS, RLIMIT_DATA}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child: what it maps now, and 64 MB more.
            const unsigned long long nUsed = MappedBytes(nResource);
            struct rlimit limit {};
            ::getrlimit(nResource, &limit);
            limit.rlim_cur = static_cast<rlim_t>(nUsed + kRoom);
            if (::setrlimit(nResource, &limit) != 0)
                ::_exit(3);
            const unsigned long long nAvailable = AfxGetAvailableMemory();
            ::_exit(nAvailable <= kRoom ? 0 : 1);
        }
        int nStatus = 0;
        ASSERT_EQ(::waitpid(pid, &nStatus, 0), pid);
        ASSERT_TRUE(WIFEXITED(nStatus));
        EXPECT_EQ(WEXITSTATUS(nStatus), 0) << (nResource == RLIMIT_AS ? "RLIMIT_AS" : "RLIMIT_DATA");
    }
}
