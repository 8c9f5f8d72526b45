// The tree at order 4 (shapes after known sequences) and at several orders
// (random sequences against std::map, destruction).
#include "tree_support.h"

#include "alloc_counter.h"

#include <gmock/gmock.h>

#include <climits>
#include <functional>
#include <memory>
#include <random>
#include <set>

namespace {

using Tree4 = CBPTree<int, std::string, 4>;

// Inserts keys in turn, checking the invariants after each.
template <class Tree>
void InsertAll(Tree& tree, const std::vector<int>& keys)
{
    auto* pFirst = tree.m_pFirstLeaf;
    for (int nKey : keys) {
        ASSERT_TRUE(tree.Insert(nKey, "v" + std::to_string(nKey), false));
        ASSERT_EQ(tree.Verify(), "") << "after inserting " << nKey;
        ASSERT_EQ(tree.m_pFirstLeaf, pFirst);
    }
}

std::vector<int> Range(int nFrom, int nTo)
{
    std::vector<int> keys;
    const long long nStep = nFrom <= nTo ? 1 : -1;
    for (long long n = nFrom; n != static_cast<long long>(nTo) + nStep; n += nStep)
        keys.push_back(static_cast<int>(n));
    return keys;
}

TEST(BPTree, NewTreeIsOneEmptyLeaf)
{
    Tree4 tree;
    CBPTreeNode<int, std::string, 4>* pRoot = tree.GetRoot();
    EXPECT_TRUE(pRoot->IsLeaf());
    EXPECT_EQ(pRoot->m_nCount, 0);
    EXPECT_EQ(pRoot, tree.m_pFirstLeaf);
    EXPECT_EQ(tree.m_posBegin.pLeaf, tree.m_pFirstLeaf);
    EXPECT_EQ(tree.m_posBegin.nSlot, 0);
    EXPECT_EQ(tree.m_posEnd.pLeaf, nullptr);
    EXPECT_EQ(tree.m_posEnd.nSlot, 0);
    EXPECT_EQ(tree.Verify(), "");
    EXPECT_EQ(Shape(tree), "[]");
}

TEST(BPTree, ShapesAfterSequences)
{
    const struct {
        const char* pszName;
        std::vector<int> keys;
        const char* pszShape;
        int nCountKeys;
    } cases[] = {
        {"four keys", {10, 20, 30, 40}, "[10 20 30 40]", 4},
        {"first split", {10, 20, 30, 40, 50}, "[40] / [10 20 30] [40 50]", 6},
        {"key equal to separator", {10, 20, 30, 40, 50, 40}, "[40] / [10 20 30] [40 50]", 6},
        {"left of separator", {10, 20, 30, 40, 50, 40, 35, 40}, "[40] / [10 20 30 35] [40 50]", 7},
        {"ascending to 5", Range(1, 5), "[4] / [1 2 3] [4 5]", 6},
        {"ascending to 8", Range(1, 8), "[4 7] / [1 2 3] [4 5 6] [7 8]", 10},
        {"ascending to 17", Range(1, 17),
         "[10] / [4 7] [13 16] / [1 2 3] [4 5 6] [7 8 9] [10 11 12] [13 14 15] [16 17]", 22},
        {"descending from 17", Range(17, 1),
         "[12] / [4 6 8 10] [14 16] / [1 2 3] [4 5] [6 7] [8 9] [10 11] [12 13] [14 15] [16 17]", 24},
        {"32-bit extremes", {3, -5, 0, INT_MIN, INT_MAX}, "[3] / [-2147483648 -5 0] [3 2147483647]", 6},
        {"repeats only", {7, 7, 7, 7, 7, 7}, "[7]", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        Tree4 tree;
        auto* pFirst = tree.m_pFirstLeaf;
        InsertAll(tree, c.keys);
        EXPECT_EQ(Shape(tree), c.pszShape);
        EXPECT_EQ(tree.GetRoot()->CountKeys(), c.nCountKeys);
        EXPECT_EQ(tree.m_pFirstLeaf, pFirst);
    }
}

// The verification must notice each kind of damage.
TEST(BPTree, VerifyReportsEachBrokenInvariant)
{
    using Index = CBPTreeIndex<int, std::string, 4>;
    using Leaf = CBPTreeLeaf<int, std::string, 4>;
    // [10] / [4 7] [13 16] / [1 2 3] [4 5 6] [7 8 9] [10 11 12] [13 14 15] [16 17]
    const auto leafAt = [](Tree4& tree, int n) {
        Leaf* pLeaf = tree.m_pFirstLeaf;
        while (n-- > 0)
            pLeaf = pLeaf->m_pNext;
        return pLeaf;
    };
    const struct {
        const char* pszName;
        std::function<void(Tree4&)> damage;
        const char* pszReport;
    } cases[] = {
        {"separator above smallest key on its right",
         [](Tree4& tree) { static_cast<Index*>(tree.m_pRoot)->m_Keys[0] = 9; }, "separator"},
        {"keys out of order", [&](Tree4& tree) { std::swap(leafAt(tree, 0)->m_Keys[0], leafAt(tree, 0)->m_Keys[1]); },
         "ascending"},
        {"leaf too empty", [&](Tree4& tree) { leafAt(tree, 5)->m_nCount = 1; }, "key count"},
        {"chain skips a leaf", [&](Tree4& tree) { leafAt(tree, 0)->m_pNext = leafAt(tree, 2); }, "leaf chain"},
        {"chain runs on", [&](Tree4& tree) { leafAt(tree, 5)->m_pNext = leafAt(tree, 0); }, "leaf chain"},
        {"mark on an empty slot", [&](Tree4& tree) { leafAt(tree, 5)->m_bDeleted[3] = true; }, "deletion mark"},
        {"begin elsewhere", [&](Tree4& tree) { tree.m_posBegin.nSlot = 1; }, "begin position"},
        {"level count short", [](Tree4& tree) { tree.m_nIndexLevels = 1; }, "index levels"},
        {"level count long", [](Tree4& tree) { tree.m_nIndexLevels = 3; }, "index levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        Tree4 tree;
        InsertAll(tree, Range(1, 17));
        c.damage(tree);
        EXPECT_THAT(tree.Verify(), ::testing::HasSubstr(c.pszReport));
    }
}

TEST(BPTree, FirstSplitLinksLeavesUnderNewRoot)
{
    Tree4 tree;
    InsertAll(tree, {10, 20, 30, 40, 50});
    auto* pRoot = tree.GetRoot();
    ASSERT_FALSE(pRoot->IsLeaf());
    auto* pIndex = static_cast<CBPTreeIndex<int, std::string, 4>*>(pRoot);
    EXPECT_EQ(pIndex->m_pChild[0], tree.m_pFirstLeaf);
    EXPECT_EQ(tree.m_pFirstLeaf->GetNext(), pIndex->m_pChild[1]);
    EXPECT_EQ(tree.m_pFirstLeaf->GetNext()->GetNext(), nullptr);
}

TEST(BPTree, PresentKeyKeepsValueUnlessOverwritten)
{
    Tree4 tree;
    InsertAll(tree, {10, 20, 30, 40, 50});
    const std::string strBefore = Shape(tree);
    EXPECT_TRUE(tree.Insert(40, "second", false));
    EXPECT_EQ(Shape(tree), strBefore);
    EXPECT_EQ(ChainEntries(tree)[3].second, "v40");

    EXPECT_TRUE(tree.Insert(40, "third", true));
    EXPECT_EQ(Shape(tree), strBefore);
    auto entries = ChainEntries(tree);
    for (const auto& [nKey, strValue] : entries)
        EXPECT_EQ(strValue, nKey == 40 ? "third" : "v" + std::to_string(nKey));
}

TEST(BPTree, InsertIntoFullLeafOfPresentKeyDoesNotSplit)
{
    Tree4 tree;
    InsertAll(tree, {10, 20, 30, 40});
    alloc_counter::CScope scope;
    EXPECT_TRUE(tree.Insert(30, "again", true));
    EXPECT_EQ(scope.Allocations(), 0u);
    EXPECT_EQ(Shape(tree), "[10 20 30 40]");
    EXPECT_EQ(ChainEntries(tree)[2].second, "again");
}

TEST(BPTree, WideStringValues)
{
    CBPTree<int, std::u16string, 4> tree;
    for (int n = 0; n < 50; ++n)
        tree.Insert(n * 7 % 50, u"이름 " + std::u16string(1, char16_t(u'A' + n % 26)), false);
    EXPECT_EQ(tree.Verify(), "");
    auto entries = ChainEntries(tree);
    ASSERT_EQ(entries.size(), 50u);
    EXPECT_EQ(entries[7].first, 7);
    EXPECT_EQ(entries[7].second, u"이름 B");
}

TEST(BPTree, PathStackBoundCoversEveryReachableHeight)
{
    // Order 4, 32-bit keys: at least 2 * 3^(h-1) leaves of 2 keys under h
    // index levels, and 2^32 distinct keys at most.
    EXPECT_EQ(Tree4::nMaxIndexLevels, 19);
    EXPECT_GE((CBPTree<int, int, 3>::nMaxIndexLevels), 30);
    EXPECT_LE((CBPTree<int, int, 64>::nMaxIndexLevels), 6);
}

template <class T>
class BPTreeOrders : public ::testing::Test {};
TYPED_TEST_SUITE(BPTreeOrders, TestedOrders);

// Random keys with repetitions, random overwrites and deletion marks set on
// random entries, compared with a model after every step.
template <int Order>
void RunAgainstModel(unsigned nSeed, int nInserts, int nKeyRange, int nCheckEvery)
{
    using Tree = CBPTree<int, std::string, Order>;
    SCOPED_TRACE("seed " + std::to_string(nSeed));
    std::mt19937 rng(nSeed);
    std::uniform_int_distribution<int> keyOf(-nKeyRange, nKeyRange);
    std::uniform_int_distribution<int> percent(0, 99);
    Tree tree;
    auto* pFirst = tree.m_pFirstLeaf;
    std::map<int, std::string> model;
    std::set<int> marked;
    for (int i = 1; i <= nInserts; ++i) {
        const int nKey = keyOf(rng);
        const bool bOverwrite = percent(rng) < 10;
        const std::string strValue = std::to_string(i);
        tree.Insert(nKey, strValue, bOverwrite);
        auto [it, bAdded] = model.emplace(nKey, strValue);
        if (!bAdded && (bOverwrite || marked.count(nKey) > 0))
            it->second = strValue;

        if (percent(rng) < 5) {  // mark a random present entry
            const int nVictim = keyOf(rng);
            auto found = model.lower_bound(nVictim);
            if (found != model.end()) {
                ASSERT_EQ(LeafFor(tree, found->first)->MarkDeleted(found->first), BPT_OK);
                marked.insert(found->first);
            }
        }

        if (i % nCheckEvery != 0 && i != nInserts)
            continue;
        ASSERT_EQ(tree.Verify(), "") << "after insert " << i;
        ASSERT_EQ(tree.m_pFirstLeaf, pFirst);
        auto itModel = model.begin();
        std::size_t nEntries = 0;
        for (auto* pLeaf = tree.m_pFirstLeaf; pLeaf != nullptr; pLeaf = pLeaf->m_pNext) {
            for (int j = 0; j < pLeaf->m_nCount; ++j, ++itModel, ++nEntries) {
                ASSERT_NE(itModel, model.end());
                ASSERT_EQ(pLeaf->m_Keys[j], itModel->first);
                ASSERT_EQ(pLeaf->m_Values[j], itModel->second) << "key " << itModel->first;
                ASSERT_EQ(pLeaf->m_bDeleted[j], marked.count(itModel->first) > 0) << "key " << itModel->first;
            }
        }
        ASSERT_EQ(nEntries, model.size());
    }
}

TYPED_TEST(BPTreeOrders, RandomSequencesMatchMapAfterEveryInsert)
{
    for (unsigned nSeed = 1; nSeed <= 10; ++nSeed)
        RunAgainstModel<TypeParam::value>(nSeed, 700, 250, 1);
}

TYPED_TEST(BPTreeOrders, HundredThousandInsertsMatchMap)
{
    RunAgainstModel<TypeParam::value>(20261222, 100000, 60000, 25000);
}

TYPED_TEST(BPTreeOrders, AscendingAndDescendingRunsKeepInvariants)
{
    const std::vector<int> runs[] = {Range(1, 600), Range(600, 1), Range(INT_MAX - 300, INT_MAX),
                                     Range(INT_MIN + 300, INT_MIN)};
    for (const auto& keys : runs) {
        CBPTree<int, std::string, TypeParam::value> tree;
        InsertAll(tree, keys);
        EXPECT_EQ(ChainKeys(tree).size(), keys.size());
    }
}

TYPED_TEST(BPTreeOrders, DestructionFreesEveryNodeAndValueOnce)
{
    constexpr int Order = TypeParam::value;
    for (int nKeys : {0, 1, Order, Order + 1, 1000}) {
        SCOPED_TRACE(nKeys);
        alloc_counter::CScope scope;
        int nNodes = 0;
        {
            auto pTree = std::make_unique<CBPTree<int, CCountedValue, Order>>();
            for (int n = 0; n < nKeys; ++n)
                pTree->Insert((n * 7919) % 100003, CCountedValue(n), false);
            const std::size_t nAllocations = scope.Allocations();
            ASSERT_EQ(pTree->Verify(), "");
            nNodes = CountNodes(*pTree);
            // The tree object itself, and each node one block.
            EXPECT_EQ(nAllocations, static_cast<std::size_t>(nNodes) + 1);
            EXPECT_EQ(scope.LiveDelta(), nNodes + 1);
        }
        EXPECT_EQ(scope.LiveDelta(), 0);
        EXPECT_EQ(CCountedValue::s_nLive, 0);
    }
}

}  // namespace
