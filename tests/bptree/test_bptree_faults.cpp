// Insertion and deletion under failing allocations and failing value
// copies, and the allocations an insertion makes.
#include "tree_support.h"

#include "alloc_counter.h"

#include <new>
#include <random>

namespace {

template <class T>
class BPTreeFaults : public ::testing::Test {};
TYPED_TEST_SUITE(BPTreeFaults, TestedOrders);

// Long enough that copying it allocates.
std::string LongValue(int n) { return "a value too long for the small-string buffer #" + std::to_string(n); }

// Keys that split often: ascending and descending runs with random keys
// between them, some repeated.
std::vector<int> SplitHeavyKeys(int nCount)
{
    std::mt19937 rng(7);
    std::vector<int> keys;
    for (int i = 0; static_cast<int>(keys.size()) < nCount; ++i) {
        keys.push_back(i % 3 == 0 ? 1000 + i : i % 3 == 1 ? -i : static_cast<int>(rng() % 2000) - 1000);
    }
    return keys;
}

template <class Tree>
bool Holds(Tree& tree, int nKey)
{
    auto* pLeaf = LeafFor(tree, nKey);
    const int pos = pLeaf->FindPos(nKey);
    return pos < pLeaf->m_nCount && pLeaf->m_Keys[pos] == nKey;
}

// Fails the 1st, 2nd, ... allocation of every insertion until the insertion
// succeeds: a block of node storage when the pools need one, the value's
// copy. After each failure the tree must be as before: valid, unchanged,
// and with no block left behind but the storage the tree holds for its
// nodes (a block taken before a later allocation failed stays the tree's,
// and the next attempt takes none). Between the insertions, deletions of
// present keys with the next allocation armed to fail: a deletion makes
// none, so it succeeds, and gives back the removed value; the nodes it
// merged away go back to the tree's storage.
TYPED_TEST(BPTreeFaults, FailedAllocationLeavesTreeUnchanged)
{
    using Tree = CBPTree<int, std::string, TypeParam::value>;
    Tree tree;
    auto* pFirst = tree.m_pFirstLeaf;
    std::map<int, std::string> model;
    std::mt19937 rng(3);
    int nFailures = 0;
    int nFirstFailures = 0;
    int nMerges = 0;
    const auto deleteRandomKey = [&] {
        const int nVictim = std::next(model.begin(), static_cast<long>(rng() % model.size()))->first;
        const std::size_t nLive = alloc_counter::Live();
        const std::size_t nBlocks = tree.CountStorageBlocks();
        const int nNodes = CountNodes(tree);
        typename Tree::CDeletion deletion;
        alloc_counter::FailAt(1);
        ASSERT_TRUE(tree.Delete(nVictim, &deletion)) << "key " << nVictim;
        ASSERT_TRUE(alloc_counter::FailPending()) << "key " << nVictim;
        alloc_counter::FailAt(0);
        const int nFreed = nNodes - CountNodes(tree);
        nMerges += nFreed;
        // The value's own block; the storage stays.
        ASSERT_EQ(nLive - alloc_counter::Live(), 1u) << "key " << nVictim;
        ASSERT_EQ(tree.CountStorageBlocks(), nBlocks) << "key " << nVictim;
        model.erase(nVictim);
        ASSERT_EQ(tree.Verify(), "");
        ASSERT_EQ(ChainEntries(tree), (std::vector<std::pair<int, std::string>>(model.begin(), model.end())));
    };
    for (int nKey : SplitHeavyKeys(400)) {
        if (rng() % 3 == 0 && !model.empty())
            deleteRandomKey();
        const std::string strValue = LongValue(nKey);
        const std::string strShape = Shape(tree);
        const auto entries = ChainEntries(tree);
        for (std::size_t nth = 1;; ++nth) {
            const std::size_t nLive = alloc_counter::Live();
            const std::size_t nBlocks = tree.CountStorageBlocks();
            bool bThrew = false;
            alloc_counter::FailAt(nth);
            try {
                tree.Insert(nKey, strValue, false);
            } catch (const std::bad_alloc&) {
                bThrew = true;
            }
            const bool bPending = alloc_counter::FailPending();
            alloc_counter::FailAt(0);
            if (!bThrew) {
                ASSERT_TRUE(bPending);
                break;
            }
            ++nFailures;
            if (tree.CountStorageBlocks() == nBlocks && nth == 1)
                ++nFirstFailures;
            ASSERT_EQ(alloc_counter::Live() - nLive, tree.CountStorageBlocks() - nBlocks)
                << "key " << nKey << ", allocation " << nth;
            ASSERT_EQ(tree.Verify(), "") << "key " << nKey << ", allocation " << nth;
            ASSERT_EQ(Shape(tree), strShape) << "key " << nKey << ", allocation " << nth;
            ASSERT_EQ(ChainEntries(tree), entries);
        }
        model.emplace(nKey, strValue);
        ASSERT_EQ(tree.Verify(), "");
        ASSERT_EQ(tree.m_pFirstLeaf, pFirst);
        ASSERT_EQ(ChainEntries(tree), (std::vector<std::pair<int, std::string>>(model.begin(), model.end())));
    }
    // Every new key fails at least once, in the copy of its value; the
    // storage grew, each block refused first.
    EXPECT_GE(nFailures, static_cast<int>(model.size()));
    EXPECT_GE(tree.CountStorageBlocks(), 3u);
    EXPECT_GE(nFirstFailures, static_cast<int>(model.size()));
    while (!model.empty() && !::testing::Test::HasFatalFailure())
        deleteRandomKey();
    EXPECT_GT(nMerges, 0);
    EXPECT_EQ(tree.GetRoot(), pFirst);
}

// Inserting 17 after 1..16 at order 4 splits a leaf and the root and grows a
// new root: three nodes from the tree's storage, and the value's copy. Each
// allocation it makes fails in turn, from a tree whose storage has no free
// slot of either kind (the slots of every block handed out: a leaf block,
// an index block and the copy) and from one whose storage has enough (the
// copy alone): failing any of them changes nothing, the nodes taken go back,
// and the next attempt succeeds.
TEST(BPTreeFaultsOrder4, RootSplitFailsAtEachAllocation)
{
    using Tree = CBPTree<int, std::string, 4>;
    const std::string strBefore = "[4 7 10 13] / [1 2 3] [4 5 6] [7 8 9] [10 11 12] [13 14 15 16]";
    const std::string strAfter = "[10] / [4 7] [13 16] / [1 2 3] [4 5 6] [7 8 9] [10 11 12] [13 14 15] [16 17]";
    const std::string strValue = LongValue(17);
    const auto build = [](Tree& tree, bool bStorageFull) {
        for (int nKey = 1; nKey <= 16; ++nKey)
            tree.Insert(nKey, LongValue(nKey), false);
        if (!bStorageFull)
            return;
        FillStorage(tree);
    };
    for (const bool bStorageFull : {true, false}) {
        SCOPED_TRACE(bStorageFull ? "storage full" : "storage to spare");
        std::size_t nAllocations = 0;
        {
            Tree counted;
            build(counted, bStorageFull);
            alloc_counter::CScope scope;
            counted.Insert(17, strValue, false);
            nAllocations = scope.Allocations();
            EXPECT_EQ(Shape(counted), strAfter);
        }
        // The value's copy, and a leaf block and an index block when the
        // storage is full.
        EXPECT_EQ(nAllocations, bStorageFull ? 3u : 1u);
        // Each allocation made to fail in a tree of its own, built alike.
        for (std::size_t nth = 1; nth <= nAllocations; ++nth) {
            SCOPED_TRACE(nth);
            Tree tree;
            build(tree, bStorageFull);
            ASSERT_EQ(Shape(tree), strBefore);
            const std::size_t nBlocks = tree.CountStorageBlocks();
            const std::size_t nInUse = tree.m_leafPool.CountInUse() + tree.m_indexPool.CountInUse();
            alloc_counter::CScope scope;
            alloc_counter::FailAt(nth);
            EXPECT_THROW(tree.Insert(17, strValue, false), std::bad_alloc);
            alloc_counter::FailAt(0);
            // A block taken before the failure stays the tree's, its slots
            // free again.
            EXPECT_EQ(scope.LiveDelta(), static_cast<long long>(tree.CountStorageBlocks() - nBlocks));
            EXPECT_EQ(tree.CountStorageBlocks() - nBlocks, nth - 1);
            EXPECT_EQ(tree.m_leafPool.CountInUse() + tree.m_indexPool.CountInUse(), nInUse);
            EXPECT_EQ(tree.Verify(), "");
            EXPECT_EQ(Shape(tree), strBefore);
            // The next attempt needs only what the failed one did not get.
            alloc_counter::CScope again;
            EXPECT_TRUE(tree.Insert(17, strValue, false));
            EXPECT_EQ(again.Allocations(), nAllocations - (nth - 1));
            EXPECT_EQ(tree.Verify(), "");
            EXPECT_EQ(Shape(tree), strAfter);
        }
    }
}

// A failing value copy leaves the tree unchanged, including when the leaf
// was about to split and the new nodes were already made.
TYPED_TEST(BPTreeFaults, FailedValueCopyLeavesTreeUnchanged)
{
    using Tree = CBPTree<int, CCountedValue, TypeParam::value>;
    {
        Tree tree;
        for (int nKey : SplitHeavyKeys(300)) {
            const std::string strShape = Shape(tree);
            const bool bPresent = Holds(tree, nKey);
            const std::size_t nLive = alloc_counter::Live();
            const std::size_t nBlocks = tree.CountStorageBlocks();
            CCountedValue::s_nCopyFailCountdown = 1;
            bool bThrew = false;
            try {
                tree.Insert(nKey, CCountedValue(nKey), bPresent && nKey % 2 == 0);
            } catch (const std::runtime_error&) {
                bThrew = true;
            }
            CCountedValue::s_nCopyFailCountdown = 0;
            // A present key without overwrite copies nothing.
            ASSERT_EQ(bThrew, !bPresent || nKey % 2 == 0) << "key " << nKey;
            // A block of storage taken before the copy failed stays the
            // tree's.
            ASSERT_EQ(alloc_counter::Live() - nLive, tree.CountStorageBlocks() - nBlocks);
            ASSERT_EQ(tree.Verify(), "");
            ASSERT_EQ(Shape(tree), strShape);
            tree.Insert(nKey, CCountedValue(nKey), false);
            ASSERT_EQ(tree.Verify(), "");
            // A deletion moves values and copies none.
            if (nKey % 4 == 0) {
                CCountedValue::s_nCopyFailCountdown = 1;
                const int nVictim = -nKey / 2;
                const bool bVictimPresent = Holds(tree, nVictim);
                ASSERT_EQ(tree.Delete(nVictim), bVictimPresent);
                ASSERT_EQ(CCountedValue::s_nCopyFailCountdown, 1);
                CCountedValue::s_nCopyFailCountdown = 0;
                ASSERT_EQ(tree.Verify(), "");
                ASSERT_FALSE(Holds(tree, nVictim));
            }
        }
        for (auto* pLeaf = tree.m_pFirstLeaf; pLeaf != nullptr; pLeaf = pLeaf->m_pNext)
            for (int i = 0; i < pLeaf->m_nCount; ++i)
                EXPECT_EQ(pLeaf->m_Values[i].Get(), pLeaf->m_Keys[i]);
    }
    EXPECT_EQ(CCountedValue::s_nLive, 0);
}

// An insertion allocates, for a new key, what copying the value needs, and
// a block of node storage when the nodes it makes find no free slot; nothing
// for its path. The blocks grow with the tree, so that few are made.
template <int Order, class Value>
void CheckAllocationsPerInsert(const Value& value, std::size_t nCopyAllocations)
{
    CBPTree<int, Value, Order> tree;
    std::mt19937 rng(11);
    int nQuiet = 0;
    for (int i = 0; i < 1500; ++i) {
        const int nKey = static_cast<int>(rng() % 2000);
        const bool bPresent = Holds(tree, nKey);
        const int nNodesBefore = CountNodes(tree);
        const std::size_t nBlocksBefore = tree.CountStorageBlocks();
        alloc_counter::CScope scope;
        tree.Insert(nKey, value, false);
        const std::size_t nAllocations = scope.Allocations();
        const int nNewNodes = CountNodes(tree) - nNodesBefore;
        const std::size_t nNewBlocks = tree.CountStorageBlocks() - nBlocksBefore;
        ASSERT_LE(nNewBlocks, static_cast<std::size_t>(nNewNodes)) << "insert " << i;
        ASSERT_EQ(nAllocations, nNewBlocks + (bPresent ? 0 : nCopyAllocations)) << "insert " << i;
        if (nNewNodes == 0)
            ++nQuiet;
    }
    EXPECT_GT(nQuiet, 500);
    // Each block a quarter of those before it together, after the first
    // few: their count grows as the logarithm of the nodes (1.25 to the
    // blocks of each kind).
    std::size_t nBound = 2 * 5;
    for (double dSlots = 4 * 4; dSlots < CountNodes(tree); dSlots *= 1.25)
        nBound += 2;
    EXPECT_LE(tree.CountStorageBlocks(), nBound);
}

TYPED_TEST(BPTreeFaults, InsertWithoutSplitAllocatesNothingButTheValueCopy)
{
    constexpr int Order = TypeParam::value;
    CheckAllocationsPerInsert<Order>(42, 0);
    CheckAllocationsPerInsert<Order>(std::string("short"), 0);
    CheckAllocationsPerInsert<Order>(LongValue(1), 1);
}

}  // namespace
