// The tree's memory and insert growth.
//
// Memory: heap bytes per entry of CBPTree<int, CString, 4> with 1000 keys and
// with 10^6 keys, against std::map<int, CString>, counted by a replacement of
// the global operator new (usable sizes of the blocks the heap hands out).
// The values are the program's sample names, shared as the program shares
// them, so the figure is the cost of the structure itself.
//
// Growth: time per insert while a tree of N distinct keys in random order is
// built, at N = 10, 100, 1000, 10^5 and 10^6, against the work of an insert:
// the levels it descends.
//
// Work: `bench_tree --work N` builds one tree of N random keys inside
// InsertWork and nothing else, for callgrind to count the instructions of
// exactly those inserts (scripts/bench.sh runs it with --toggle-collect). It
// prints the tree's levels; instruction counts repeat from run to run, where
// times on a shared machine do not.
#include "bptree.h"
#include "figures.h"
#include "cstring.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {
std::size_t g_nLiveBytes = 0;
std::size_t g_nLiveBlocks = 0;

void* CountedAlloc(std::size_t n)
{
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    g_nLiveBytes += malloc_usable_size(p);
    ++g_nLiveBlocks;
    return p;
}

void CountedFree(void* p) noexcept
{
    if (!p)
        return;
    g_nLiveBytes -= malloc_usable_size(p);
    --g_nLiveBlocks;
    std::free(p);
}
} // namespace

void* operator new(std::size_t n)
{
    return CountedAlloc(n);
}
void* operator new[](std::size_t n)
{
    return CountedAlloc(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    try {
        return CountedAlloc(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    try {
        return CountedAlloc(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept
{
    CountedFree(p);
}
void operator delete[](void* p) noexcept
{
    CountedFree(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    CountedFree(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    CountedFree(p);
}

namespace {

using Tree = CBPTree<int, CString, 4>;
using Map = std::map<int, CString>;

const std::vector<CString>& SampleValues()
{
    static const std::vector<CString> values = {
        CString(u"Hyundai"), CString(u"GM Daewoo"), CString(u"Renault Samsung"), CString(u"Ssangyong"),
        CString(u"Lamborgini"), CString(u"Ford"), CString(u"Peugeot"), CString(u"Ferrari"),
        CString(u"Porsche"), CString(u"Volvo"), CString(u"BMW"), CString(u"Audi"),
    };
    return values;
}

// 0 .. n-1 in a random order, the same on every run.
std::vector<int> ShuffledKeys(int n, unsigned nSeed)
{
    std::vector<int> keys(static_cast<std::size_t>(n));
    std::iota(keys.begin(), keys.end(), 0);
    std::mt19937 rng(nSeed);
    std::shuffle(keys.begin(), keys.end(), rng);
    return keys;
}

struct Footprint {
    double dBytesPerEntry;
    double dBlocksPerEntry;
};

template <class Fill>
Footprint Measure(int n, Fill fill)
{
    const std::vector<int> keys = ShuffledKeys(n, 7);
    const std::size_t nBytes0 = g_nLiveBytes;
    const std::size_t nBlocks0 = g_nLiveBlocks;
    Footprint f{};
    fill(keys, [&] {
        f.dBytesPerEntry = double(g_nLiveBytes - nBytes0) / n;
        f.dBlocksPerEntry = double(g_nLiveBlocks - nBlocks0) / n;
    });
    return f;
}

Footprint TreeFootprint(int n)
{
    return Measure(n, [](const std::vector<int>& keys, auto done) {
        const auto& values = SampleValues();
        Tree tree;
        for (int k : keys)
            tree.Insert(k, values[static_cast<std::size_t>(k) % values.size()], false);
        done();
    });
}

Footprint MapFootprint(int n)
{
    return Measure(n, [](const std::vector<int>& keys, auto done) {
        const auto& values = SampleValues();
        Map map;
        for (int k : keys)
            map.emplace(k, values[static_cast<std::size_t>(k) % values.size()]);
        done();
    });
}

int Levels(Tree& tree)
{
    int nLevels = 1;
    for (auto* p = tree.GetRoot(); !p->IsLeaf(); p = static_cast<CBPTreeIndex<int, CString, 4>*>(p)->m_pChild[0])
        ++nLevels;
    return nLevels;
}

// Median nanoseconds per insert while trees of n keys are built (several
// trees per timing when n is small, so that each timing covers enough
// inserts), and the levels of such a tree.
template <class Container, class Insert>
double InsertNs(int n, int nRepetitions, Insert insert)
{
    const auto& values = SampleValues();
    const std::vector<int> keys = ShuffledKeys(n, 11);
    const int nTrees = std::max(1, 200000 / n);
    std::vector<double> samples;
    for (int r = 0; r < nRepetitions; ++r) {
        std::vector<std::unique_ptr<Container>> trees;
        for (int t = 0; t < nTrees; ++t)
            trees.push_back(std::make_unique<Container>());
        const auto t0 = std::chrono::steady_clock::now();
        for (auto& pTree : trees)
            for (int k : keys)
                insert(*pTree, k, values[static_cast<std::size_t>(k) % values.size()]);
        const auto t1 = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / (double(nTrees) * n));
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// The inserts alone, for callgrind's --toggle-collect; not inlined, so that
// its name stays in the program.
[[gnu::noinline]] void InsertWork(Tree& tree, const std::vector<int>& keys)
{
    const auto& values = SampleValues();
    for (int k : keys)
        tree.Insert(k, values[static_cast<std::size_t>(k) % values.size()], false);
}

int RunWork(int n)
{
    const std::vector<int> keys = ShuffledKeys(n, 11);
    Tree tree;
    InsertWork(tree, keys);
    std::printf("work %d keys %d levels\n", n, Levels(tree));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::string(argv[1]) == "--work")
        return RunWork(std::max(1, std::atoi(argv[2])));
    SampleValues(); // allocated before anything is counted
    std::printf("Memory (usable heap bytes of the blocks, per entry; values shared)\n");
    std::printf("%10s %22s %22s %8s\n", "keys", "CBPTree<int,CString,4>", "std::map<int,CString>", "ratio");
    for (int n : {1000, 1000000}) {
        const Footprint t = TreeFootprint(n);
        const Footprint m = MapFootprint(n);
        std::printf("%10d %12.1f B %5.2f blk %12.1f B %5.2f blk %7.2fx\n", n, t.dBytesPerEntry, t.dBlocksPerEntry,
                    m.dBytesPerEntry, m.dBlocksPerEntry, t.dBytesPerEntry / m.dBytesPerEntry);
        const std::string keys = n == 1000 ? "1000" : "10^6";
        PrintFigure("tree bytes per entry, " + keys + " keys (std::map " + FormatUnit(m.dBytesPerEntry, "B") + ")",
                    FormatUnit(t.dBytesPerEntry, "B") + " (" + FormatRatio(t.dBytesPerEntry / m.dBytesPerEntry) + ")", "report",
                    "-");
    }

    std::printf("\nInsert growth (median ns per insert while building a tree of N random keys)\n");
    std::printf("%10s %8s %12s %12s\n", "keys", "levels", "CBPTree", "std::map");
    struct Row {
        int n;
        int nLevels;
        double dTree;
        double dMap;
    };
    std::vector<Row> rows;
    for (int n : {10, 100, 1000, 100000, 1000000}) {
        const int nRep = n >= 100000 ? 5 : 15;
        Row row{n, 0, 0, 0};
        {
            Tree tree;
            for (int k : ShuffledKeys(n, 11))
                tree.Insert(k, CString(), false);
            row.nLevels = Levels(tree);
        }
        row.dTree = InsertNs<Tree>(n, nRep, [](Tree& t, int k, const CString& v) { t.Insert(k, v, false); });
        row.dMap = InsertNs<Map>(n, nRep, [](Map& m, int k, const CString& v) { m.emplace(k, v); });
        std::printf("%10d %8d %9.1f ns %9.1f ns\n", n, row.nLevels, row.dTree, row.dMap);
        rows.push_back(row);
    }
    // Each step against the one before. While the tree stays in the caches
    // (1000 keys: 41 kB) the time per insert may grow as the levels an insert
    // descends do, with some room. Beyond them (10^5 keys: 4 MB, 10^6: 41 MB,
    // against a 32 MB L3) every level is a miss to memory, so the time follows
    // the memory's latency rather than the work; those steps are reported
    // beside std::map's, and the budget is put on the work itself
    // (instructions per insert, counted by scripts/bench.sh with callgrind).
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const Row& a = rows[i - 1];
        const Row& b = rows[i];
        const double dTime = b.dTree / a.dTree;
        const double dWork = double(b.nLevels) / a.nLevels;
        const double dMapRatio = b.dMap / a.dMap;
        const bool bInCache = b.n <= 1000;
        char name[200];
        std::snprintf(name, sizeof name, "growth, insert time %d -> %d keys (levels %.2fx, std::map %.2fx%s)", a.n, b.n,
                      dWork, dMapRatio, bInCache ? "" : "; beyond the caches");
        if (bInCache)
            PrintFigure(name, FormatRatio(dTime), "<= levels x1.5", Holds(dTime <= 1.5 * dWork));
        else
            PrintFigure(name, FormatRatio(dTime), "report", "-");
    }
    return 0;
}
