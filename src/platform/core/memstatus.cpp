#include "memstatus.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr unsigned long long kUnknown = std::numeric_limits<unsigned long long>::max();

// The first number of a file such as memory.max ("max" and what cannot be
// read are kUnknown).
unsigned long long ReadNumberFile(const std::string& strPath)
{
    std::ifstream in(strPath);
    unsigned long long n = 0;
    if (!(in >> n))
        return kUnknown;
    return n;
}

unsigned long long MemAvailable()
{
    std::ifstream in("/proc/meminfo");
    std::string name;
    unsigned long long nKiB = 0;
    std::string unit;
    while (in >> name >> nKiB) {
        std::getline(in, unit);
        if (name == "MemAvailable:")
            return nKiB * 1024;
    }
    const long nPages = ::sysconf(_SC_AVPHYS_PAGES);
    const long nPageSize = ::sysconf(_SC_PAGESIZE);
    if (nPages > 0 && nPageSize > 0)
        return static_cast<unsigned long long>(nPages) * static_cast<unsigned long long>(nPageSize);
    return kUnknown;
}

// What the process maps now (its whole address space) and its data (the
// private writable mappings RLIMIT_DATA counts), in bytes, from statm.
void Mapped(unsigned long long& nSize, unsigned long long& nData)
{
    nSize = nData = 0;
    std::ifstream in("/proc/self/statm");
    unsigned long long nSizePages = 0, nResident = 0, nShared = 0, nText = 0, nLib = 0, nDataPages = 0;
    if (!(in >> nSizePages >> nResident >> nShared >> nText >> nLib >> nDataPages))
        return;
    const long nPageSize = ::sysconf(_SC_PAGESIZE);
    const unsigned long long nPage = nPageSize > 0 ? static_cast<unsigned long long>(nPageSize) : 4096;
    nSize = nSizePages * nPage;
    nData = nDataPages * nPage;
}

unsigned long long RoomUnder(int nResource, unsigned long long nUsed)
{
    struct rlimit limit {};
    if (::getrlimit(nResource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kUnknown;
    const auto nLimit = static_cast<unsigned long long>(limit.rlim_cur);
    return nLimit > nUsed ? nLimit - nUsed : 0;
}

// The memory cgroup's limit less its use: cgroup v2 (memory.max), else v1
// (memory.limit_in_bytes), at the process's own group or, in a container
// that shows its group as the root, at the root.
unsigned long long CgroupRoom()
{
    std::ifstream in("/proc/self/cgroup");
    std::string line, strV2, strV1;
    while (std::getline(in, line)) {
        if (line.rfind("0::", 0) == 0)
            strV2 = line.substr(3);
        const std::size_t nColon = line.find(':');
        const std::size_t nSecond = nColon == std::string::npos ? nColon : line.find(':', nColon + 1);
        if (nSecond != std::string::npos) {
            std::string controllers(1, ',');
            controllers.append(line, nColon + 1, nSecond - nColon - 1);
            controllers += ',';
            if (controllers.find(",memory,") != std::string::npos)
                strV1 = line.substr(nSecond + 1);
        }
    }
    const auto Room = [](const std::string& strLimit, const std::string& strUsage) {
        const unsigned long long nLimit = ReadNumberFile(strLimit);
        const unsigned long long nUsage = ReadNumberFile(strUsage);
        if (nLimit == kUnknown || nUsage == kUnknown)
            return kUnknown;
        return nLimit > nUsage ? nLimit - nUsage : 0;
    };
    unsigned long long nRoom = kUnknown;
    for (const std::string& strGroup : {strV2, std::string()}) {
        const std::string strDir = "/sys/fs/cgroup" + (strGroup == "/" ? std::string() : strGroup);
        nRoom = std::min(nRoom, Room(strDir + "/memory.max", strDir + "/memory.current"));
    }
    for (const std::string& strGroup : {strV1, std::string()}) {
        const std::string strDir = "/sys/fs/cgroup/memory" + (strGroup == "/" ? std::string() : strGroup);
        nRoom = std::min(nRoom, Room(strDir + "/memory.limit_in_bytes", strDir + "/memory.usage_in_bytes"));
    }
    return nRoom;
}

} // namespace

unsigned long long AfxGetAvailableMemory()
{
    unsigned long long nSize = 0, nData = 0;
    Mapped(nSize, nData);
    return std::min({MemAvailable(), RoomUnder(RLIMIT_AS, nSize), RoomUnder(RLIMIT_DATA, nData), CgroupRoom()});
}

void AfxAdviseHugePages(void* pBlock, std::size_t nBytes) noexcept
{
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    const auto nearest = [](std::uintptr_t n) { return (n + kHugePage / 2) & ~(kHugePage - 1); };
    const std::uintptr_t nBegin = nearest(reinterpret_cast<std::uintptr_t>(pBlock));
    const std::uintptr_t nEnd = nearest(reinterpret_cast<std::uintptr_t>(pBlock) + nBytes);
    // A refusal (a kernel without them, a mapping that cannot have them) is
    // no fault: the pages stay as they are.
    if (nEnd > nBegin)
        (void)::madvise(reinterpret_cast<void*>(nBegin), nEnd - nBegin, MADV_HUGEPAGE);
}
