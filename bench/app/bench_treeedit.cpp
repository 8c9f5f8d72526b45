// Chosen keys at 10^6: a batch insert, a find and a step of the history.
//
// Batch: the insert dialog's batch (CKeyBatch through the history, a value
// drawn for each key as Ctrl+I draws it) of 10^6 keys into an empty tree,
// in slices of 65536 as the window runs it, against absl::btree_map
// inserting the same keys with the same values (the strongest ordered map
// at hand; it records no history). Two lists: "1-1000000" (one range,
// ascending) and 10^6 distinct keys in a random order, written out.
//
// Find: FindKey (the path with each node's keys, as the window and --find
// take it) of random present and absent keys in the 10^6-key tree, against
// absl::btree_map::find and the tree's own descent (the leaf only).
//
// Step: in a history of 10^6 insertions (random keys), the step window's
// Left and Right (one insertion undone or redone on the step tree) at the
// end, in the middle and near the start, and the jump to the middle from
// the end (Home and End of a long history cost at most half of it); the
// first showing of the last step builds the step tree from the empty tree.
// Memory of the history's records beside them.
//
// Times are medians of interleaved repetitions; nothing here is a budget.
#include "figures.h"
#include "treeedit.h"

#include <absl/container/btree_map.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double NsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

constexpr int kKeys = 1000000;

std::vector<int> RandomDistinctKeys(int n)
{
    std::vector<int> keys(static_cast<std::size_t>(n));
    std::mt19937 random(20261226);
    for (int i = 0; i < n; ++i)
        keys[static_cast<std::size_t>(i)] = i * 2;
    std::shuffle(keys.begin(), keys.end(), random);
    return keys;
}

std::vector<CKeyToken> TokensOf(const std::vector<int>& keys)
{
    std::vector<CKeyToken> tokens(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        tokens[i].nFirst = tokens[i].nLast = keys[i];
    return tokens;
}

void BenchBatch(const char* pszName, const std::vector<CKeyToken>& tokens, const std::vector<int>& keys, int nRuns)
{
    std::vector<double> batch;
    std::vector<double> absl;
    for (int run = 0; run < nRuns; ++run) {
        {
            std::srand(1);
            CKorvalithTree tree;
            CTreeHistory history;
            CKeyBatch insert(tokens, CValueChoice());
            const auto start = Clock::now();
            while (insert.Run(tree, history, 65536))
                ;
            batch.push_back(NsSince(start));
            if (insert.GetNew() != kKeys)
                std::printf("batch inserted %lld keys, not %d\n", insert.GetNew(), kKeys);
        }
        {
            std::srand(1);
            absl::btree_map<int, CString> map;
            const auto start = Clock::now();
            for (int nKey : keys)
                map.emplace(nKey, g_SampleValues[DrawRandomValueIndex()]);
            absl.push_back(NsSince(start));
        }
    }
    const double nBatch = Median(batch);
    const double nAbsl = Median(absl);
    PrintFigure(std::string("batch insert of 10^6 keys, ") + pszName, FormatMs(nBatch), "-", "-");
    PrintFigure(std::string("absl::btree_map inserts of the same, ") + pszName, FormatMs(nAbsl), "-", "-");
    PrintFigure(std::string("batch against absl::btree_map, ") + pszName, FormatRatio(nBatch / nAbsl), "-", "-");
}

void BenchFind(int nRuns)
{
    const std::vector<int> keys = RandomDistinctKeys(kKeys);
    CKorvalithTree tree;
    CTreeHistory history;
    absl::btree_map<int, CString> map;
    for (int nKey : keys) {
        history.Insert(tree, nKey, g_SampleValues[0]);
        map.emplace(nKey, g_SampleValues[0]);
    }
    std::mt19937 random(7);
    std::vector<int> probes(100000);
    for (int& nProbe : probes)
        nProbe = std::uniform_int_distribution<int>(0, 2 * kKeys)(random);  // half present
    std::vector<double> find;
    std::vector<double> absl;
    std::vector<double> descent;
    long long nFound = 0;
    for (int run = 0; run < nRuns; ++run) {
        auto start = Clock::now();
        for (int nProbe : probes)
            nFound += FindKey(tree, nProbe).bFound;
        find.push_back(NsSince(start) / static_cast<double>(probes.size()));
        start = Clock::now();
        for (int nProbe : probes)
            nFound += map.find(nProbe) != map.end();
        absl.push_back(NsSince(start) / static_cast<double>(probes.size()));
        start = Clock::now();
        for (int nProbe : probes) {
            CBPTreeNode<int, CString, 4>* pNode = tree.GetRoot();
            for (int nLevel = 0; nLevel < tree.m_nIndexLevels; ++nLevel) {
                auto* pIndex = static_cast<CBPTreeIndex<int, CString, 4>*>(pNode);
                pNode = pIndex->m_pChild[pIndex->FindChild(nProbe)];
            }
            const int nPos = pNode->FindPos(nProbe);
            nFound += nPos < pNode->m_nCount && pNode->m_Keys[nPos] == nProbe;
        }
        descent.push_back(NsSince(start) / static_cast<double>(probes.size()));
    }
    std::printf("(%lld found)\n", nFound);
    PrintFigure("find in a 10^6-key tree (path and keys)", FormatUnit(Median(find), "ns"), "-", "-");
    PrintFigure("absl::btree_map::find, the same keys", FormatUnit(Median(absl), "ns"), "-", "-");
    PrintFigure("the tree's own descent to the leaf", FormatUnit(Median(descent), "ns"), "-", "-");
}

void BenchSteps(int nRuns)
{
    std::mt19937 random(11);
    CKorvalithTree tree;
    CTreeHistory history;
    for (int i = 0; i < kKeys; ++i)
        history.Insert(tree, std::uniform_int_distribution<int>(0, 4 * kKeys)(random), g_SampleValues[0]);
    const long long nSteps = history.GetCount();
    auto start = Clock::now();
    history.TreeAfter(nSteps);
    PrintFigure("first showing of step 10^6 (the step tree built)", FormatMs(NsSince(start)), "-", "-");
    PrintFigure("history records of 10^6 steps", FormatUnit(static_cast<double>(history.GetRecordBytes()) / 1e6, "MB"),
                "-", "-");
    const struct {
        const char* pszWhere;
        long long nAt;
    } places[] = {{"at the end", nSteps}, {"in the middle", nSteps / 2}, {"near the start", 1000}};
    for (const auto& place : places) {
        history.TreeAfter(place.nAt);
        std::vector<double> left;
        std::vector<double> right;
        for (int run = 0; run < nRuns * 100; ++run) {
            start = Clock::now();
            history.StepHighlight(place.nAt - 1);  // Left, with its highlight
            left.push_back(NsSince(start));
            start = Clock::now();
            history.StepHighlight(place.nAt);  // Right
            right.push_back(NsSince(start));
        }
        PrintFigure(std::string("step back (Left) ") + place.pszWhere + " of 10^6 steps", FormatUnit(Median(left), "ns"),
                    "-", "-");
        PrintFigure(std::string("step forward (Right) ") + place.pszWhere + " of 10^6 steps",
                    FormatUnit(Median(right), "ns"), "-", "-");
    }
    std::vector<double> jump;
    for (int run = 0; run < nRuns; ++run) {
        history.TreeAfter(nSteps);
        start = Clock::now();
        history.TreeAfter(nSteps / 2);
        jump.push_back(NsSince(start));
    }
    PrintFigure("jump from step 10^6 to 5x10^5 (5x10^5 undone)", FormatMs(Median(jump)), "-", "-");
}

} // namespace

int main(int argc, char** argv)
{
    const int nRuns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<int> ascending(kKeys);
    for (int i = 0; i < kKeys; ++i)
        ascending[static_cast<std::size_t>(i)] = i + 1;
    BenchBatch("\"1-1000000\"", {CKeyToken{1, kKeys, false, CString()}}, ascending, nRuns);
    const std::vector<int> shuffled = RandomDistinctKeys(kKeys);
    BenchBatch("random order", TokensOf(shuffled), shuffled, nRuns);
    BenchFind(nRuns);
    BenchSteps(nRuns);
    return 0;
}
