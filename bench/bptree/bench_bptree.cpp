// Time per insert of N random keys into the tree at orders 4 and 64, into
// std::map and into absl::btree_map, for int and short string values; then a
// table of each against std::map, and the allocations an insert makes. Time
// per delete of every key of such a container, in another random order
// (Delete/..., erase by key for the maps).
#include "alloc_counter.h"
#include "bptree.h"

#include <absl/container/btree_map.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Makes the keys for a count once and hands out the same list afterwards, so each container is
// measured on equal input; the fixed seed repeats it from run to run. References stay valid as the
// cache grows, since std::map does not move its elements. The keys are not made distinct: among
// 10^6 draws of 32 bits about 116 equal pairs are to be expected.
const std::vector<int>& RandomKeys(std::size_t nCount)
{
    static std::map<std::size_t, std::vector<int>> cache;
    auto& keys = cache[nCount];
    if (keys.empty()) {
        std::mt19937 rng(20261222);
        keys.resize(nCount);
        for (int& nKey : keys)
            nKey = static_cast<int>(rng());
    }
    return keys;
}

// Declared without a body, so a value type lacking a specialization fails at link time.
template <class V>
V ValueOf(int n);
template <>
int ValueOf<int>(int n)
{
    return n;
}
template <>
std::string ValueOf<std::string>(int n)
{
    return "Name " + std::to_string(n % 1000);  // short: fits the string's own buffer
}

// The three adapters give their containers the same static Insert and Erase, so one benchmark
// template serves them all and the calls are bound at compile time.
template <class V, int Order>
struct BPTree {
    using Map = CBPTree<int, V, Order>;
    static void Insert(Map& map, int nKey, const V& value) { map.Insert(nKey, value, false); }
    static bool Erase(Map& map, int nKey) { return map.Delete(nKey); }
};
template <class V>
struct StdMap {
    using Map = std::map<int, V>;
    // For a repeated key emplace keeps the first value, so the map can end up with fewer entries
    // than there were inserts.
    static void Insert(Map& map, int nKey, const V& value) { map.emplace(nKey, value); }
    static bool Erase(Map& map, int nKey) { return map.erase(nKey) == 1; }
};
template <class V>
struct AbslBtree {
    using Map = absl::btree_map<int, V>;
    static void Insert(Map& map, int nKey, const V& value) { map.emplace(nKey, value); }
    static bool Erase(Map& map, int nKey) { return map.erase(nKey) == 1; }
};

template <class Container, class V>
void BM_Insert(benchmark::State& state)
{
    const auto& keys = RandomKeys(static_cast<std::size_t>(state.range(0)));
    // Built before the timed loop, so that making the strings is not measured, only storing them
    // in the container.
    std::vector<V> values(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        values[i] = ValueOf<V>(static_cast<int>(i));
    for (auto _ : state) {
        // A new container for each iteration, or later ones would insert keys that are already
        // there. Its creation is part of the measured time.
        auto pMap = std::make_unique<typename Container::Map>();
        for (std::size_t i = 0; i < keys.size(); ++i)
            Container::Insert(*pMap, keys[i], values[i]);
        benchmark::DoNotOptimize(pMap.get());
        // Freeing up to 10^6 entries would otherwise count as insert time.
        state.PauseTiming();
        pMap.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * keys.size()));
    // Seconds per insert; the console shows it with an SI prefix (n = ns).
    state.counters["per_insert"] = benchmark::Counter(static_cast<double>(state.iterations() * keys.size()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same keys deleted in another order, the container built untimed.
template <class Container, class V>
void BM_Delete(benchmark::State& state)
{
    const auto& keys = RandomKeys(static_cast<std::size_t>(state.range(0)));
    std::vector<int> victims(keys);
    // The generator is seeded anew on each call, so all containers lose their keys in the same
    // order.
    std::shuffle(victims.begin(), victims.end(), std::mt19937(13));
    const V value = ValueOf<V>(1);
    for (auto _ : state) {
        state.PauseTiming();
        auto pMap = std::make_unique<typename Container::Map>();
        for (int nKey : keys)
            Container::Insert(*pMap, nKey, value);
        state.ResumeTiming();
        std::size_t nErased = 0;
        // The second of two equal keys finds nothing to erase, so the sum may stay below the
        // number of keys. Passing it to DoNotOptimize keeps the results in use.
        for (int nKey : victims)
            nErased += Container::Erase(*pMap, nKey) ? 1 : 0;
        benchmark::DoNotOptimize(nErased);
        state.PauseTiming();
        pMap.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * keys.size()));
}

// The library appends each argument to the name, which gives "std::map/int/1000" for inserts; the
// summary reporter takes that form apart again. The deletions set no per_insert counter and so
// stay out of its table.
template <class Container, class V>
void Register(const std::string& strName)
{
    benchmark::RegisterBenchmark(("Delete/" + strName).c_str(), &BM_Delete<Container, V>)
        ->Arg(1000)
        ->Arg(1000000)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(strName.c_str(), &BM_Insert<Container, V>)
        ->Arg(1000)
        ->Arg(100000)
        ->Arg(1000000)
        ->Unit(benchmark::kMillisecond);
}

// These names must match the containers and value names listed in PrintTable, which looks the
// results up by text.
template <class V>
void RegisterAll(const std::string& strValue)
{
    Register<BPTree<V, 4>, V>("CBPTree<4>/" + strValue);
    Register<BPTree<V, 64>, V>("CBPTree<64>/" + strValue);
    Register<StdMap<V>, V>("std::map/" + strValue);
    Register<AbslBtree<V>, V>("absl::btree_map/" + strValue);
}

// Keeps each run's time per insert, keyed by "container/value" and N.
class CSummaryReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::map<std::int64_t, double>> m_nsPerInsert;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // With --benchmark_repetitions the median, reported last, is kept.
            const bool bMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // Other aggregates, such as mean and standard deviation, are skipped, as they would
            // overwrite the time kept for the same N.
            if (run.error_occurred || (run.run_type != Run::RT_Iteration && !bMedian))
                continue;
            const std::string strName = run.benchmark_name();
            // The last slash parts the row from N: "CBPTree<4>/int/1000" becomes "CBPTree<4>/int"
            // and 1000. For a median the name ends in "1000_median", and stoll stops at the
            // underscore.
            const auto nSlash = strName.rfind('/');
            const auto it = run.counters.find("per_insert");
            if (nSlash == std::string::npos || it == run.counters.end())
                continue;
            // The counter is in seconds: 2e-7 is stored as 200 ns.
            m_nsPerInsert[strName.substr(0, nSlash)][std::stoll(strName.substr(nSlash + 1))] = it->second.value * 1e9;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintTable() const
    {
        const char* apszContainers[] = {"CBPTree<4>", "CBPTree<64>", "std::map", "absl::btree_map"};
        std::printf("\nTime per insert of N random int keys (ns), and its ratio to std::map\n");
        std::printf("%-7s %-8s", "value", "N");
        for (const char* pszContainer : apszContainers)
            std::printf(" | %15s %6s", pszContainer, "ratio");
        std::printf("\n");
        for (const char* pszValue : {"int", "string"}) {
            // std::map's results decide which rows appear, since each ratio needs them; a value
            // type or N it was not run with is left out.
            const auto itMap = m_nsPerInsert.find(std::string("std::map/") + pszValue);
            if (itMap == m_nsPerInsert.end())
                continue;
            for (const auto& [nCount, nsMap] : itMap->second) {
                std::printf("%-7s %-8lld", pszValue, static_cast<long long>(nCount));
                for (const char* pszContainer : apszContainers) {
                    const auto itRow = m_nsPerInsert.find(std::string(pszContainer) + "/" + pszValue);
                    // A benchmark that was filtered out or failed leaves a dash of the same width,
                    // so the columns stay aligned.
                    if (itRow == m_nsPerInsert.end() || itRow->second.count(nCount) == 0) {
                        std::printf(" | %15s %6s", "-", "-");
                        continue;
                    }
                    const double ns = itRow->second.at(nCount);
                    // At 150 ns against 300 ns for std::map the ratio reads 0.50x, so below 1 is
                    // faster.
                    std::printf(" | %15.1f %5.2fx", ns, ns / nsMap);
                }
                std::printf("\n");
            }
        }
    }
};

// Allocations made by inserts into a tree of Order: in all, for the nodes
// the splits made, and beyond those (what copying the value needs).
template <class V, int Order>
void PrintAllocations(const char* pszName, std::size_t nCount)
{
    CBPTree<int, V, Order> tree;
    const auto& keys = RandomKeys(nCount);
    std::vector<V> values(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        values[i] = ValueOf<V>(static_cast<int>(i));
    std::size_t nQuiet = 0;
    std::size_t nQuietAllocations = 0;
    std::size_t nAllocations = 0;
    int nNodes = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // A non-splitting insert is one into a leaf with room.
        auto* pNode = tree.GetRoot();
        // Walks down to the key's leaf before the insert changes the tree. A key equal to a
        // separator goes to the child on its right: with separators 10 and 20, key 10 found at
        // position 0 takes child 1.
        while (!pNode->IsLeaf()) {
            auto* pIndex = static_cast<CBPTreeIndex<int, V, Order>*>(pNode);
            int pos = pIndex->FindPos(keys[i]);
            if (pos < pIndex->m_nCount && pIndex->m_Keys[pos] == keys[i])
                ++pos;
            pNode = pIndex->m_pChild[pos];
        }
        // Must be read before Insert, which may split the leaf and change its count. A leaf
        // already holding Order keys counts as full.
        const bool bRoom = pNode->m_nCount < Order;
        // The counter is read right around Insert, so the keys, values and the walk above add
        // nothing to the difference.
        const std::size_t nBefore = alloc_counter::Allocations();
        tree.Insert(keys[i], values[i], false);
        const std::size_t nMade = alloc_counter::Allocations() - nBefore;
        nAllocations += nMade;
        if (bRoom) {
            ++nQuiet;
            nQuietAllocations += nMade;
        }
    }
    // Runs after the last measurement, so anything the level walk allocates is not counted.
    tree.ForEachLevel([&](int, const auto& level) { nNodes += static_cast<int>(level.size()); });
    const int nMadeByInserts = nNodes - 1;  // the first leaf came with the tree
    const double nPerQuiet = nQuiet > 0 ? double(nQuietAllocations) / double(nQuiet) : 0.0;
    std::printf("%-20s N=%-8zu allocations %8zu, nodes made %8d, per non-splitting insert %.3f (%zu inserts)\n",
                pszName, nCount, nAllocations, nMadeByInserts, nPerQuiet, nQuiet);
}

}  // namespace

int main(int argc, char** argv)
{
    RegisterAll<int>("int");
    RegisterAll<std::string>("string");
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv; whatever is left is unknown and ends the
    // program before the long runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CSummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The table needs the results collected during the run, so it comes after
    // RunSpecifiedBenchmarks.
    reporter.PrintTable();

    std::printf("\nAllocations of CBPTree::Insert (random keys; strings fit their own buffer)\n");
    // Not registered as benchmarks, so these four counts run whatever filter is given.
    PrintAllocations<int, 4>("CBPTree<4>/int", 1000000);
    PrintAllocations<std::string, 4>("CBPTree<4>/string", 1000000);
    PrintAllocations<int, 64>("CBPTree<64>/int", 1000000);
    PrintAllocations<std::string, 64>("CBPTree<64>/string", 1000000);
    return 0;
}
