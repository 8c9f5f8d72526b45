// The tree's memory and insert growth.
//
// Memory: heap bytes per entry of CBPTree<int, CString, 4> with 1000 keys and
// with 10^6 keys, against std::map<int, CString>, counted by the shared allocation
// counter (usable sizes of the blocks the heap hands out).
// The values are the program's sample names, shared as the program shares
// them, so the figure is the cost of the structure itself.
//
// Time: per insert while a tree of N distinct keys in random order is built,
// at N = 10, 100, 1000, 10^5 and 10^6, for the tree at order 4 (the
// program's) and at order 64, std::map and absl::btree_map, by turns in one
// run with the same keys and values: order 4 against std::map, the ordered
// container a careful programmer reaches for first, and order 64 against
// absl's B-tree, the strongest ordered map at hand, whose nodes hold about
// as many entries. Growth: each step against the work of an insert, the
// levels it descends.
//
// Deletion: per delete while every key of a tree of N random keys is
// deleted again in another random order, at N = 10^5 and 10^6, the same four
// containers by turns with the same keys (std::map and absl::btree_map by
// erase of the key): order 64 against absl's B-tree, order 4 against
// std::map.
//
// `bench_tree --sizes N,...` times the inserts and deletions at those key
// counts only, without the memory rows, for running one row again.
//
// Work: `bench_tree --work N` builds one tree of N random keys inside
// InsertWork and nothing else, for callgrind to count the instructions of
// exactly those inserts (scripts/bench.sh runs it with --toggle-collect). It
// prints the tree's levels; instruction counts repeat from run to run, where
// times on a shared machine do not.
#include "alloc_counter.h"
#include "bptree.h"
#include "figures.h"
#include "memstatus.h"
#include "cstring.h"

#include <absl/container/btree_map.h>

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

using Tree = CBPTree<int, CString, 4>;
using Tree64 = CBPTree<int, CString, 64>;
using Map = std::map<int, CString>;
using AbslMap = absl::btree_map<int, CString>;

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
    const alloc_counter::CScope scope;
    Footprint f{};
    fill(keys, [&] {
        f.dBytesPerEntry = double(scope.LiveBytesDelta()) / n;
        f.dBlocksPerEntry = double(scope.LiveDelta()) / n;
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

int Levels(const Tree& tree)
{
    return tree.m_nIndexLevels + 1;
}

// Median nanoseconds per insert while trees of n keys are built (several
// trees per timing when n is small, so that each timing covers enough
// inserts), and the levels of such a tree.
template <class Container, class Insert>
double InsertSampleNs(const std::vector<int>& keys, Insert insert)
{
    const auto& values = SampleValues();
    const int n = static_cast<int>(keys.size());
    const int nTrees = std::max(1, 200000 / n);
    std::vector<std::unique_ptr<Container>> trees;
    for (int t = 0; t < nTrees; ++t)
        trees.push_back(std::make_unique<Container>());
    const auto t0 = std::chrono::steady_clock::now();
    for (auto& pTree : trees)
        for (int k : keys)
            insert(*pTree, k, values[static_cast<std::size_t>(k) % values.size()]);
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / (double(nTrees) * n);
}

// Nanoseconds per delete while every key of a container built from keys is
// deleted in the order of victims; building is not timed.
template <class Container, class Insert, class Erase>
double DeleteSampleNs(const std::vector<int>& keys, const std::vector<int>& victims, Insert insert, Erase erase)
{
    const auto& values = SampleValues();
    auto pContainer = std::make_unique<Container>();
    for (int k : keys)
        insert(*pContainer, k, values[static_cast<std::size_t>(k) % values.size()]);
    std::size_t nErased = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int k : victims)
        nErased += erase(*pContainer, k) ? 1 : 0;
    const auto t1 = std::chrono::steady_clock::now();
    if (nErased != victims.size()) {
        std::fprintf(stderr, "a deletion missed its key\n");
        std::exit(1);
    }
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / double(victims.size());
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
    // The tree's storage as the program has it: large blocks of nodes backed
    // by huge pages where the system gives them.
    g_pfnBPTreeBlockHint = AfxAdviseHugePages;
    if (argc > 2 && std::string(argv[1]) == "--work")
        return RunWork(std::max(1, std::atoi(argv[2])));
    std::vector<int> insertSizes = {10, 100, 1000, 100000, 1000000};
    std::vector<int> deleteSizes = {100000, 1000000};
    const bool bSizes = argc > 2 && std::string(argv[1]) == "--sizes";
    if (bSizes) {
        insertSizes.clear();
        for (const char* p = argv[2]; *p != '\0';) {
            char* pEnd = nullptr;
            const long n = std::strtol(p, &pEnd, 10);
            if (pEnd == p || n < 1 || n > 100000000) {
                std::fprintf(stderr, "--sizes takes key counts separated by commas\n");
                return 2;
            }
            insertSizes.push_back(static_cast<int>(n));
            p = *pEnd == ',' ? pEnd + 1 : pEnd;
        }
        deleteSizes = insertSizes;
    }
    SampleValues(); // allocated before anything is counted
    if (!bSizes) {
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
    }

    std::printf("\nInsert time (median ns per insert while building a tree of N random keys, CString values)\n");
    std::printf("%10s %8s %12s %12s %12s %12s\n", "keys", "levels", "CBPTree<4>", "CBPTree<64>", "std::map",
                "absl::btree");
    struct Row {
        int n;
        int nLevels;
        double dTree;
        double dTree64;
        double dMap;
        double dAbsl;
    };
    std::vector<Row> rows;
    for (int n : insertSizes) {
        const int nRep = n >= 100000 ? 7 : 15;
        Row row{n, 0, 0, 0, 0, 0};
        {
            Tree tree;
            for (int k : ShuffledKeys(n, 11))
                tree.Insert(k, CString(), false);
            row.nLevels = Levels(tree);
        }
        // The four by turns, each repetition in another order, so that a
        // change of the machine's load falls on all of them alike.
        const std::vector<int> keys = ShuffledKeys(n, 11);
        std::vector<double> samples[4];
        for (int r = 0; r < nRep; ++r) {
            for (int j = 0; j < 4; ++j) {
                switch ((r + j) % 4) {
                case 0:
                    samples[0].push_back(InsertSampleNs<Tree>(
                        keys, [](Tree& t, int k, const CString& v) { t.Insert(k, v, false); }));
                    break;
                case 1:
                    samples[1].push_back(InsertSampleNs<Tree64>(
                        keys, [](Tree64& t, int k, const CString& v) { t.Insert(k, v, false); }));
                    break;
                case 2:
                    samples[2].push_back(
                        InsertSampleNs<Map>(keys, [](Map& m, int k, const CString& v) { m.emplace(k, v); }));
                    break;
                default:
                    samples[3].push_back(
                        InsertSampleNs<AbslMap>(keys, [](AbslMap& m, int k, const CString& v) { m.emplace(k, v); }));
                    break;
                }
            }
        }
        row.dTree = Median(samples[0]);
        row.dTree64 = Median(samples[1]);
        row.dMap = Median(samples[2]);
        row.dAbsl = Median(samples[3]);
        std::printf("%10d %8d %9.1f ns %9.1f ns %9.1f ns %9.1f ns\n", n, row.nLevels, row.dTree, row.dTree64, row.dMap,
                    row.dAbsl);
        rows.push_back(row);
    }
    for (const Row& row : rows) {
        const std::string keys = row.n == 1000000 ? "10^6" : row.n == 100000 ? "10^5" : std::to_string(row.n);
        const bool bBudget = row.n == 1000000;
        char name[200];
        std::snprintf(name, sizeof name, "insert, %s random keys: order 4 against std::map (%.0f ns, %.0f ns)",
                      keys.c_str(), row.dTree, row.dMap);
        PrintFigure(name, FormatRatio(row.dTree / row.dMap), bBudget ? "<= 0.5x" : "report",
                    bBudget ? Holds(row.dTree <= 0.5 * row.dMap) : "-");
        std::snprintf(name, sizeof name, "insert, %s random keys: order 64 against absl::btree_map (%.0f ns, %.0f ns)",
                      keys.c_str(), row.dTree64, row.dAbsl);
        PrintFigure(name, FormatRatio(row.dTree64 / row.dAbsl), bBudget ? "<= 0.6x" : "report",
                    bBudget ? Holds(row.dTree64 <= 0.6 * row.dAbsl) : "-");
    }
    // Each step against the one before. While the tree stays in the caches
    // (1000 keys: 41 kB) the time per insert may grow as the levels an insert
    // descends do, with some room. Beyond them (10^5 keys: 4 MB, 10^6: 41 MB,
    // against a 32 MB L3) every level is a miss to memory, so the time follows
    // the memory's latency rather than the work; those steps are reported
    // beside std::map's and absl's over the same step, and the budget is put
    // on the work itself (instructions per insert, counted by
    // scripts/bench.sh with callgrind).
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const Row& a = rows[i - 1];
        const Row& b = rows[i];
        const double dTime = b.dTree / a.dTree;
        const double dWork = double(b.nLevels) / a.nLevels;
        const bool bInCache = b.n <= 1000;
        char name[240];
        std::snprintf(name, sizeof name,
                      "growth, insert time %d -> %d keys (levels %.2fx, std::map %.2fx, absl %.2fx%s)", a.n, b.n, dWork,
                      b.dMap / a.dMap, b.dAbsl / a.dAbsl, bInCache ? "" : "; beyond the caches");
        if (bInCache)
            PrintFigure(name, FormatRatio(dTime), "<= levels x1.25", Holds(dTime <= 1.25 * dWork));
        else
            PrintFigure(name, FormatRatio(dTime), "report", "-");
    }
    std::printf("\nDelete time (median ns per delete while every key of a tree of N random keys is deleted in "
                "another random order)\n");
    std::printf("%10s %12s %12s %12s %12s\n", "keys", "CBPTree<4>", "CBPTree<64>", "std::map", "absl::btree");
    for (int n : deleteSizes) {
        const int nRep = 7;
        const std::vector<int> keys = ShuffledKeys(n, 11);
        const std::vector<int> victims = ShuffledKeys(n, 13);
        std::vector<double> samples[4];
        for (int r = 0; r < nRep; ++r) {
            for (int j = 0; j < 4; ++j) {
                switch ((r + j) % 4) {
                case 0:
                    samples[0].push_back(DeleteSampleNs<Tree>(
                        keys, victims, [](Tree& t, int k, const CString& v) { t.Insert(k, v, false); },
                        [](Tree& t, int k) { return t.Delete(k); }));
                    break;
                case 1:
                    samples[1].push_back(DeleteSampleNs<Tree64>(
                        keys, victims, [](Tree64& t, int k, const CString& v) { t.Insert(k, v, false); },
                        [](Tree64& t, int k) { return t.Delete(k); }));
                    break;
                case 2:
                    samples[2].push_back(DeleteSampleNs<Map>(
                        keys, victims, [](Map& m, int k, const CString& v) { m.emplace(k, v); },
                        [](Map& m, int k) { return m.erase(k) == 1; }));
                    break;
                default:
                    samples[3].push_back(DeleteSampleNs<AbslMap>(
                        keys, victims, [](AbslMap& m, int k, const CString& v) { m.emplace(k, v); },
                        [](AbslMap& m, int k) { return m.erase(k) == 1; }));
                    break;
                }
            }
        }
        const double dTree = Median(samples[0]);
        const double dTree64 = Median(samples[1]);
        const double dMap = Median(samples[2]);
        const double dAbsl = Median(samples[3]);
        std::printf("%10d %9.1f ns %9.1f ns %9.1f ns %9.1f ns\n", n, dTree, dTree64, dMap, dAbsl);
        const std::string strKeys = n == 1000000 ? "10^6" : n == 100000 ? "10^5" : std::to_string(n);
        char name[200];
        std::snprintf(name, sizeof name,
                      "delete, %s random keys: order 64 against absl::btree_map erase (%.0f ns, %.0f ns; %.1f M/s)",
                      strKeys.c_str(), dTree64, dAbsl, 1e3 / dTree64);
        PrintFigure(name, FormatRatio(dTree64 / dAbsl), "report", "-");
        std::snprintf(name, sizeof name,
                      "delete, %s random keys: order 4 against std::map erase (%.0f ns, %.0f ns; %.1f M/s)",
                      strKeys.c_str(), dTree, dMap, 1e3 / dTree);
        PrintFigure(name, FormatRatio(dTree / dMap), "report", "-");
    }
    return 0;
}
