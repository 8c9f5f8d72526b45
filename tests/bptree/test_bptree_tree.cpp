// The tree at order 4 (shapes after known sequences of inserts and deletes,
// the steps of each deletion) and at several orders (random sequences
// against std::map and std::set, destruction).
#include "tree_support.h"

#include "alloc_counter.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <set>

namespace {

using Tree4 = CBPTree<int, std::string, 4>;

// Inserts keys in turn, checking the invariants after each.
template <class Tree>
void InsertAll(Tree& tree, const std::vector<int>& keys)
{
    // A split moves the upper entries to a new leaf on the right, so the leftmost leaf is the same
    // object for the life of the tree. The tests compare this pointer after each change.
    auto* pFirst = tree.m_pFirstLeaf;
    for (int nKey : keys) {
        // Insert returns true for a key that is already present too, so lists with repeated keys
        // pass. A failed ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(tree.Insert(nKey, std::string("v").append(std::to_string(nKey)), false));
        ASSERT_EQ(tree.Verify(), "") << "after inserting " << nKey;
        ASSERT_EQ(tree.m_pFirstLeaf, pFirst);
    }
}

// Both ends are included, in either direction: Range(3, 1) gives 3 2 1, and equal ends give one
// key.
std::vector<int> Range(int nFrom, int nTo)
{
    std::vector<int> keys;
    // The loop stops one step past nTo, which for INT_MAX or INT_MIN does not fit an int, so it
    // counts in long long.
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
    // The begin position names the first leaf even while that leaf is empty, and the end position
    // is a null leaf with slot 0. Verify checks the begin position as well.
    EXPECT_EQ(tree.m_posBegin.pLeaf, tree.m_pFirstLeaf);
    EXPECT_EQ(tree.m_posBegin.nSlot, 0);
    EXPECT_EQ(tree.m_posEnd.pLeaf, nullptr);
    EXPECT_EQ(tree.m_posEnd.nSlot, 0);
    EXPECT_EQ(tree.Verify(), "");
    EXPECT_EQ(Shape(tree), "[]");
}

TEST(BPTree, ShapesAfterSequences)
{
    // pszShape lists the levels from the root down, parted by slashes. nCountKeys adds entries and
    // separators: 17 ascending keys under 5 separators give 22, while the descending run leaves 7
    // separators and gives 24, since its right halves stay at two entries.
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
    // Integer keys, and keys that take the paths of strings and user types.
    const auto run = [&]<class Key>(std::type_identity<Key>) {
        // std::type_identity carries the key type as an ordinary argument, so that the call can
        // deduce Key. Each case gets a tree of its own.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.pszName);
            CBPTree<Key, std::string, 4> tree;
            auto* pFirst = tree.m_pFirstLeaf;
            InsertAll(tree, c.keys);
            EXPECT_EQ(Shape(tree), c.pszShape);
            EXPECT_EQ(tree.GetRoot()->CountKeys(), c.nCountKeys);
            EXPECT_EQ(tree.m_pFirstLeaf, pFirst);
        }
    };
    // Both key types are held to the same expected texts, so CStringKey has to sort and print as
    // the integer it is made from, negative numbers included.
    run(std::type_identity<int>());
    run(std::type_identity<CStringKey>());
}

// Each case deletes keys in turn from the tree its keys build, checking the
// invariants after each; the shape and the steps of the last deletion.
TEST(BPTree, DeletionShapesAndSteps)
{
    const std::vector<int> keysTo20 = Range(1, 20);
    // [130 190 250] / [50 70 90 110] [150 170] [210 230 237] [270 290] / ...
    std::vector<int> keysBothSpare;
    // Inserting 300 down to 10 leaves each leaf but the first with two entries. The three keys
    // added after the loop overflow the leaf [230 240], whose split gives its parent a third
    // separator, 237. The index node [150 170] then has a sibling with keys to spare on both
    // sides.
    for (int nKey : Range(30, 1))
        keysBothSpare.push_back(10 * nKey);
    keysBothSpare.insert(keysBothSpare.end(), {235, 236, 237});
    // pszSteps describes the last deletion from the leaves upward; a number is the height of an
    // index level, 1 being just above the leaves. Deleting 17 and then 16 leaves [15], which
    // merges into [13 14]. Its parent keeps one separator, the sibling [4 7] has none to spare, so
    // they merge around 10, and the root, now without a key, gives way.
    const struct {
        const char* pszName;
        std::vector<int> keys;
        std::vector<int> deleted;
        bool bLastFound;
        const char* pszShape;
        const char* pszSteps;
    } cases[] = {
        {"entry inside a leaf", Range(1, 17), {5}, true,
         "[10] / [4 7] [13 16] / [1 2 3] [4 6] [7 8 9] [10 11 12] [13 14 15] [16 17]", ""},
        {"first entry: the separator above takes the next", Range(1, 17), {4}, true,
         "[10] / [5 7] [13 16] / [1 2 3] [5 6] [7 8 9] [10 11 12] [13 14 15] [16 17]", ""},
        {"first entry: the separator in the root takes the next", Range(1, 17), {10}, true,
         "[11] / [4 7] [13 16] / [1 2 3] [4 5 6] [7 8 9] [11 12] [13 14 15] [16 17]", ""},
        {"absent key", Range(1, 17), {18}, false,
         "[10] / [4 7] [13 16] / [1 2 3] [4 5 6] [7 8 9] [10 11 12] [13 14 15] [16 17]", ""},
        {"leaf borrows from the left", Range(1, 17), {17}, true,
         "[10] / [4 7] [13 15] / [1 2 3] [4 5 6] [7 8 9] [10 11 12] [13 14] [15 16]", "borrowed leaf left"},
        {"leaf borrows from the left where both siblings could lend", Range(1, 17), {5, 6}, true,
         "[10] / [3 7] [13 16] / [1 2] [3 4] [7 8 9] [10 11 12] [13 14 15] [16 17]", "borrowed leaf left"},
        {"index node borrows from the left where both siblings could lend", keysBothSpare, {160}, true,
         "[110 190 250] / [50 70 90] [130 170] [210 230 237] [270 290] / [10 20 30 40] [50 60] [70 80] [90 100] "
         "[110 120] [130 140 150] [170 180] [190 200] [210 220] [230 235 236] [237 240] [250 260] [270 280] [290 300]",
         "merged leaf left, borrowed 1 left"},
        {"leftmost leaf borrows from the right", Range(1, 17), {1, 2}, true,
         "[10] / [5 7] [13 16] / [3 4] [5 6] [7 8 9] [10 11 12] [13 14 15] [16 17]", "borrowed leaf right"},
        {"merges to the left up to the root", Range(1, 17), {17, 16}, true,
         "[4 7 10 13] / [1 2 3] [4 5 6] [7 8 9] [10 11 12] [13 14 15]",
         "merged leaf left, merged 1 left, root shrank to 1"},
        {"leftmost merges to the right up to the root", Range(1, 17), {1, 2, 3}, true,
         "[7 10 13 16] / [4 5 6] [7 8 9] [10 11 12] [13 14 15] [16 17]",
         "merged leaf right, merged 1 right, root shrank to 1"},
        {"index node borrows from the left through the root", Range(17, 1), {16}, true,
         "[10] / [4 6 8] [12 14] / [1 2 3] [4 5] [6 7] [8 9] [10 11] [12 13] [14 15 17]",
         "merged leaf left, borrowed 1 left"},
        {"index node borrows from the right through the root", keysTo20, {1, 2, 3}, true,
         "[13] / [7 10] [16 19] / [4 5 6] [7 8 9] [10 11 12] [13 14 15] [16 17 18] [19 20]",
         "merged leaf right, borrowed 1 right"},
        {"root index gives way to a leaf", Range(1, 5), {1, 5}, true, "[2 3 4]", "merged leaf left, root shrank to leaf"},
        {"the last key leaves an empty root leaf", Range(1, 17), Range(1, 17), true, "[]", ""},
        {"an empty tree", {}, {7}, false, "[]", ""},
    };
    const auto run = [&]<class Key>(std::type_identity<Key>) {
      for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        using Tree = CBPTree<Key, std::string, 4>;
        Tree tree;
        auto* pFirst = tree.m_pFirstLeaf;
        InsertAll(tree, c.keys);
        // A set, because repeated keys are stored once in the tree.
        std::set<int> model(c.keys.begin(), c.keys.end());
        typename Tree::CDeletion deletion;
        for (std::size_t i = 0; i < c.deleted.size(); ++i) {
            // The same deletion object serves each call, so Delete has to clear the steps of the
            // call before. Deleting all 17 keys merges on the way, yet the last deletion must
            // report none.
            const bool bFound = tree.Delete(c.deleted[i], &deletion);
            EXPECT_EQ(bFound, model.erase(c.deleted[i]) == 1) << "deleting " << c.deleted[i];
            ASSERT_EQ(tree.Verify(), "") << "after deleting " << c.deleted[i];
            ASSERT_EQ(tree.m_pFirstLeaf, pFirst);
            if (i + 1 == c.deleted.size()) {
                EXPECT_EQ(bFound, c.bLastFound);
            }
        }
        EXPECT_EQ(Shape(tree), c.pszShape);
        EXPECT_EQ(StepsOf(deletion), c.pszSteps);
        EXPECT_EQ(ChainKeys(tree), std::vector<int>(model.begin(), model.end()));
        EXPECT_EQ(tree.GetRoot()->IsLeaf(), tree.m_nIndexLevels == 0);
      }
    };
    run(std::type_identity<int>());
    run(std::type_identity<CStringKey>());
}

// The nodes a deletion names are those it changed, alive in the tree.
TEST(BPTree, DeletionStepsNameTheNodesTheyChanged)
{
    using Index = CBPTreeIndex<int, std::string, 4>;
    Tree4 tree;
    InsertAll(tree, Range(17, 1));
    // The pointers are taken before the deletion, so the checks below compare the identity of the
    // nodes and not just their contents. The shape is [12] / [4 6 8 10] [14 16], and child 1 of
    // the right node is [14 15].
    auto* pRoot = static_cast<Index*>(tree.GetRoot());
    auto* pLeftIndex = static_cast<Index*>(pRoot->m_pChild[0]);
    auto* pRightIndex = static_cast<Index*>(pRoot->m_pChild[1]);
    auto* pLeaf1415 = pRightIndex->m_pChild[1];
    Tree4::CDeletion deletion;
    ASSERT_TRUE(tree.Delete(16, &deletion));
    ASSERT_EQ(deletion.nSteps, 2);
    // [14 15] took in what was left of [16 17] ...
    EXPECT_EQ(deletion.aSteps[0].pNode, pLeaf1415);
    // The leaf that held 16 and 17 is gone after the merge, so the step has no sibling to name. A
    // borrowing step does name one, because both nodes live on.
    EXPECT_EQ(deletion.aSteps[0].pSibling, nullptr);
    EXPECT_EQ(deletion.aSteps[0].pParent, pRightIndex);
    // ... and its parent, one separator short, borrowed through the root.
    EXPECT_EQ(deletion.aSteps[1].pNode, pRightIndex);
    EXPECT_EQ(deletion.aSteps[1].pSibling, pLeftIndex);
    EXPECT_EQ(deletion.aSteps[1].pParent, pRoot);

    // A merge under a root that then gives way names no parent.
    Tree4 small;
    InsertAll(small, Range(1, 5));
    auto* pFirst = small.m_pFirstLeaf;
    // From [4] / [1 2 3] [4 5], this leaves [2 3] [4 5] without a step. Deleting 5 then leaves
    // [4], which merges into the first leaf and takes the root's only separator.
    ASSERT_TRUE(small.Delete(1, &deletion));
    ASSERT_TRUE(small.Delete(5, &deletion));
    ASSERT_EQ(deletion.nSteps, 2);
    EXPECT_EQ(deletion.aSteps[0].pNode, pFirst);
    // The parent was the old root, which the second step removed. Naming it would hand out a node
    // that is no longer in the tree.
    EXPECT_EQ(deletion.aSteps[0].pParent, nullptr);
    EXPECT_EQ(deletion.aSteps[1].pNode, pFirst);
    EXPECT_EQ(small.GetRoot(), pFirst);
    // A deletion that finds nothing reports no step.
    EXPECT_FALSE(small.Delete(5, &deletion));
    // The object still held two steps from the deletion before, so this also checks that a failed
    // one clears them.
    EXPECT_EQ(deletion.nSteps, 0);
}

// The verification must notice each kind of damage.
TEST(BPTree, VerifyReportsEachBrokenInvariant)
{
    using Index = CBPTreeIndex<int, std::string, 4>;
    using Leaf = CBPTreeLeaf<int, std::string, 4>;
    // [10] / [4 7] [13 16] / [1 2 3] [4 5 6] [7 8 9] [10 11 12] [13 14 15] [16 17]
    const auto leafAt = [](Tree4& tree, int n) {
        // Follows n links from the first leaf without a check for the end, so n must be 0 to 5 in
        // the tree of 17 keys.
        Leaf* pLeaf = tree.m_pFirstLeaf;
        while (n-- > 0)
            pLeaf = pLeaf->m_pNext;
        return pLeaf;
    };
    // Each damage breaks a tree that was valid, and the report needs to contain only pszReport.
    // Some of the functions capture leafAt by reference, so it has to outlive the table.
    const struct {
        const char* pszName;
        std::function<void(Tree4&)> damage;
        const char* pszReport;
    } cases[] = {
        {"separator above smallest key on its right",
         [](Tree4& tree) { static_cast<Index*>(tree.m_pRoot)->m_Keys[0] = 9; }, "separator"},
        {"separator in order but no longer a key on its right",
         [&](Tree4& tree) {
             // [10 11 12] loses its first entry and the root keeps 10.
             Leaf* pLeaf = leafAt(tree, 3);
             // The two entries left are the least a leaf may have, and both are above the
             // separator 10. Fill and order therefore still hold, and only the rule that a
             // separator equals the smallest key on its right is broken.
             pLeaf->m_Keys[0] = 11;
             pLeaf->m_Keys[1] = 12;
             pLeaf->m_nCount = 2;
         },
         "separator is not the smallest key on its right at node [11 12]"},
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
        // No damage touches a child pointer, so the whole tree can still be reached from its root
        // when it is destroyed at the end of the pass. Keep this in mind when adding a case.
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
    // The cast is valid only because the ASSERT above has ruled out a leaf; an EXPECT would let
    // the test run on into it.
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
    // The result is true although nothing is stored: it does not tell whether the key was new. The
    // chain must still show the first value, in the fourth entry.
    EXPECT_TRUE(tree.Insert(40, "second", false));
    EXPECT_EQ(Shape(tree), strBefore);
    EXPECT_EQ(ChainEntries(tree)[3].second, "v40");

    EXPECT_TRUE(tree.Insert(40, "third", true));
    EXPECT_EQ(Shape(tree), strBefore);
    auto entries = ChainEntries(tree);
    // Checks the other entries too, so that an overwrite that hit a wrong slot is noticed.
    for (const auto& [nKey, strValue] : entries)
        EXPECT_EQ(strValue, nKey == 40 ? "third" : std::string("v").append(std::to_string(nKey)));
}

TEST(BPTree, InsertIntoFullLeafOfPresentKeyDoesNotSplit)
{
    Tree4 tree;
    InsertAll(tree, {10, 20, 30, 40});
    // The leaf is full, so a tree that split before looking for the key would change its shape.
    // The value is short enough for the string's own buffer, so the count is exactly zero.
    alloc_counter::CScope scope;
    EXPECT_TRUE(tree.Insert(30, "again", true));
    EXPECT_EQ(scope.Allocations(), 0u);
    EXPECT_EQ(Shape(tree), "[10 20 30 40]");
    EXPECT_EQ(ChainEntries(tree)[2].second, "again");
}

TEST(BPTree, WideStringValues)
{
    CBPTree<int, std::u16string, 4> tree;
    // 7 and 50 have no common factor, so the 50 products give each key from 0 to 49 once, in mixed
    // order. Key 7 comes from n = 1, and its value therefore ends in B.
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
    // With at least 33 children per index node and 32 keys per leaf, 64 * 33^(h-1) may be at most
    // 2^32. 33^5 is about 39 million, below the limit of 67 million, so h is 6.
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
    // The trace names the seed, and the generator gives the same numbers for it each time. The
    // distributions may turn them into other keys with another standard library.
    SCOPED_TRACE("seed " + std::to_string(nSeed));
    std::mt19937 rng(nSeed);
    // The range includes both signs and is narrow against the number of insertions: 700 draws from
    // 501 keys repeat many of them, which exercises duplicates and overwrites.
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
        // emplace leaves a present key alone, as Insert does without overwrite. The model then
        // takes the new value in the two cases where the tree does: overwrite, or an entry marked
        // as deleted.
        auto [it, bAdded] = model.emplace(nKey, strValue);
        if (!bAdded && (bOverwrite || marked.count(nKey) > 0))
            it->second = strValue;

        if (percent(rng) < 5) {  // mark a random present entry
            const int nVictim = keyOf(rng);
            // Takes the first present key at or above the drawn one. When there is none, no entry
            // is marked in this round.
            auto found = model.lower_bound(nVictim);
            if (found != model.end()) {
                ASSERT_EQ(LeafFor(tree, found->first)->MarkDeleted(found->first), BPT_OK);
                marked.insert(found->first);
            }
        }

        // The comparison walks the whole tree, so long runs do it only now and then, and after the
        // last insertion in any case.
        if (i % nCheckEvery != 0 && i != nInserts)
            continue;
        ASSERT_EQ(tree.Verify(), "") << "after insert " << i;
        ASSERT_EQ(tree.m_pFirstLeaf, pFirst);
        auto itModel = model.begin();
        std::size_t nEntries = 0;
        for (auto* pLeaf = tree.m_pFirstLeaf; pLeaf != nullptr; pLeaf = pLeaf->m_pNext) {
            // Chain and model advance together. The ASSERT_NE has to come first, since a tree with
            // an entry too many would otherwise read past the end of the model; the count below
            // catches entries that are missing.
            for (int j = 0; j < pLeaf->m_nCount; ++j, ++itModel, ++nEntries) {
                ASSERT_NE(itModel, model.end());
                ASSERT_EQ(pLeaf->m_Keys[j], itModel->first);
                ASSERT_EQ(pLeaf->m_Values[j], itModel->second) << "key " << itModel->first;
                // Insertions do not clear a mark, and nothing is deleted in this run, so a key
                // once marked stays in the set.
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
    // The last two runs end at the limits of int, where a comparison done by subtracting keys
    // would overflow.
    const std::vector<int> runs[] = {Range(1, 600), Range(600, 1), Range(INT_MAX - 300, INT_MAX),
                                     Range(INT_MIN + 300, INT_MIN)};
    for (const auto& keys : runs) {
        CBPTree<int, std::string, TypeParam::value> tree;
        InsertAll(tree, keys);
        EXPECT_EQ(ChainKeys(tree).size(), keys.size());
    }
}

template <class T>
class BPTreeDeletion : public ::testing::Test {};
TYPED_TEST_SUITE(BPTreeDeletion, DeletionOrders);

// Checks the tree's shape without Verify: every leaf at one depth, found by
// asking the nodes what they are, and every node but the root at least as
// full as the smaller half of a split, which is worked out here from the
// order: a leaf of Order + 1 entries splits into halves of which the smaller
// has (Order + 1) / 2; an index node of Order + 1 keys sends one up and
// keeps Order / 2 on its smaller side.
template <class Tree>
void CheckDepthAndFill(const Tree& tree, int nOrder)
{
    using Index = typename Tree::Index;
    // -1 means that no leaf was reached yet. The first leaf sets the depth and each later one must
    // match it.
    int nLeafDepth = -1;
    // A std::function, so that the lambda can call itself. A failed ASSERT ends only the visit it
    // stands in, and the visits of the other children go on.
    std::function<void(typename Tree::Node*, int)> visit = [&](typename Tree::Node* pNode, int nDepth) {
        const bool bRoot = nDepth == 0;
        if (pNode->IsLeaf()) {
            if (nLeafDepth < 0)
                nLeafDepth = nDepth;
            ASSERT_EQ(nDepth, nLeafDepth) << "leaf starting " << pNode->m_Keys[0];
            if (!bRoot) {
                ASSERT_GE(pNode->m_nCount, (nOrder + 1) / 2) << "leaf starting " << pNode->m_Keys[0];
            }
            return;
        }
        // A root index node may go down to one key, which still has two children. At order 4 other
        // index nodes need 2 keys and leaves need 2 entries.
        ASSERT_GE(pNode->m_nCount, bRoot ? 1 : nOrder / 2) << "index node starting " << pNode->m_Keys[0];
        auto* pIndex = static_cast<Index*>(pNode);
        for (int i = 0; i <= pIndex->m_nCount; ++i)
            visit(pIndex->m_pChild[i], nDepth + 1);
    };
    visit(tree.m_pRoot, 0);
}

// The nodes each step names are in the tree at the height it says, the
// sibling beside the node and the parent above both; every merge and every
// shrinking of the root frees one node.
template <class Tree>
void CheckSteps(const Tree& tree, const typename Tree::CDeletion& deletion, int nNodesFreed)
{
    using Node = typename Tree::Node;
    std::vector<std::vector<Node*>> levels;
    tree.ForEachLevel([&](int, const std::vector<Node*>& level) { levels.push_back(level); });
    // Levels are collected from the root down while steps count height from the leaves up. With
    // three levels, height 0 is levels[2] and the root, at height 2, is levels[0].
    const auto levelOf = [&](int nHeight) -> const std::vector<Node*>& {
        return levels.at(levels.size() - 1 - static_cast<std::size_t>(nHeight));
    };
    int nFreeing = 0;
    for (int i = 0; i < deletion.nSteps; ++i) {
        const auto& step = deletion.aSteps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        ASSERT_LT(step.nHeight, static_cast<int>(levels.size()));
        const auto& level = levelOf(step.nHeight);
        const auto itNode = std::find(level.begin(), level.end(), step.pNode);
        ASSERT_NE(itNode, level.end());
        if (step.nStep == BPT_STEP_ROOT_SHRANK) {
            // The step names the node that became the root. The old root is the node freed.
            ASSERT_EQ(step.pNode, tree.m_pRoot);
            ++nFreeing;
            continue;
        }
        ASSERT_TRUE(step.nStep == BPT_STEP_BORROWED || step.nStep == BPT_STEP_MERGED);
        if (step.nStep == BPT_STEP_BORROWED) {
            const auto itSibling = step.bLeft ? itNode - 1 : itNode + 1;
            ASSERT_TRUE(step.bLeft ? itNode != level.begin() : itNode + 1 != level.end());
            ASSERT_EQ(*itSibling, step.pSibling);
        } else {
            // The sibling that was merged away is out of the tree, so it is not named, and it
            // counts as one freed node.
            ASSERT_EQ(step.pSibling, nullptr);
            ++nFreeing;
        }
        if (step.pParent == nullptr) {
            // A missing parent is allowed only in the step before the last, because the root gives
            // way in the last one. With a merge as step 0 and the shrinking as step 1, i + 1
            // equals nSteps - 1.
            ASSERT_EQ(i + 1, deletion.nSteps - 1) << "only a root that gave way is not named";
            continue;
        }
        auto* pParent = step.pParent;
        const auto& above = levelOf(step.nHeight + 1);
        ASSERT_NE(std::find(above.begin(), above.end(), static_cast<Node*>(pParent)), above.end());
        // The search covers m_nCount + 1 children, one more than there are keys, so that the
        // rightmost child is found too.
        ASSERT_NE(std::find(pParent->m_pChild, pParent->m_pChild + pParent->m_nCount + 1, step.pNode),
                  pParent->m_pChild + pParent->m_nCount + 1);
    }
    // Merging a leaf, then an index node, then dropping the root frees three nodes: a tree of 9
    // nodes is left with 6. Borrowing frees none.
    ASSERT_EQ(nFreeing, nNodesFreed);
}

// Random inserts and deletes, growing the tree to a few hundred keys and
// emptying it again in turn, against std::set for the keys and std::map for
// the values; deletion marks set on random entries must follow them. After
// every step: Verify, the depth and fill checked apart from it, the leaf
// chain against the model, and the steps of each deletion.
template <int Order, class Key = int>
void RunInsertsAndDeletes(unsigned nSeed, int nSteps, int nMostKeys)
{
    using Tree = CBPTree<Key, std::string, Order>;
    SCOPED_TRACE("seed " + std::to_string(nSeed));
    std::mt19937 rng(nSeed);
    // For nMostKeys = 120 there are 481 possible keys, about four times what the tree holds, so
    // keys drawn at random are often absent.
    std::uniform_int_distribution<int> keyOf(-2 * nMostKeys, 2 * nMostKeys);
    std::uniform_int_distribution<int> percent(0, 99);
    Tree tree;
    auto* pFirst = tree.m_pFirstLeaf;
    std::set<int> keys;
    std::map<int, std::string> values;
    std::set<int> marked;
    bool bGrowing = true;
    int nEmptied = 0;
    for (int i = 1; i <= nSteps; ++i) {
        // The direction turns only at the two ends, at nMostKeys and at the empty tree. In between
        // it is kept, so the tree passes through each size on its way instead of hovering around
        // one.
        if (bGrowing && static_cast<int>(keys.size()) >= nMostKeys)
            bGrowing = false;
        else if (!bGrowing && keys.empty()) {
            bGrowing = true;
            ++nEmptied;
        }
        const bool bInsert = percent(rng) < (bGrowing ? 75 : 25);
        if (bInsert) {
            const int nKey = keyOf(rng);
            const std::string strValue = std::string("v").append(std::to_string(i));
            tree.Insert(nKey, strValue, false);
            keys.insert(nKey);
            auto [it, bAdded] = values.emplace(nKey, strValue);
            // Insert is called without overwrite, so a present key takes the new value only when
            // it is marked, and it keeps its mark.
            if (!bAdded && marked.count(nKey) > 0)
                it->second = strValue;
        } else {
            // Mostly present keys, some absent.
            int nKey = keyOf(rng);
            // The test for an empty set comes first, because the modulo would divide by zero.
            if (!keys.empty() && percent(rng) < 80)
                nKey = *std::next(keys.begin(), static_cast<long>(rng() % keys.size()));
            const int nNodesBefore = CountNodes(tree);
            typename Tree::CDeletion deletion;
            // The model is updated inside the assertion: keys.erase tells whether the key was
            // present and removes it. Taking the check away would leave the key in the model.
            ASSERT_EQ(tree.Delete(nKey, &deletion), keys.erase(nKey) == 1) << "deleting " << nKey;
            values.erase(nKey);
            // Deleting an entry ends its mark as well, so the same key inserted later starts
            // unmarked.
            marked.erase(nKey);
            ASSERT_EQ(tree.Verify(), "") << "after deleting " << nKey << " in step " << i;
            // The steps are checked against the tree as it is now, before another change can move
            // or free the nodes they name.
            CheckSteps(tree, deletion, nNodesBefore - CountNodes(tree));
        }
        if (percent(rng) < 5 && !keys.empty()) {
            const int nVictim = *std::next(keys.begin(), static_cast<long>(rng() % keys.size()));
            ASSERT_EQ(LeafFor(tree, nVictim)->MarkDeleted(nVictim), BPT_OK);
            marked.insert(nVictim);
        }
        ASSERT_EQ(tree.Verify(), "") << "after step " << i;
        ASSERT_EQ(tree.m_pFirstLeaf, pFirst);
        CheckDepthAndFill(tree, Order);
        ASSERT_EQ(ChainKeys(tree), std::vector<int>(keys.begin(), keys.end())) << "after step " << i;
        // This walk needs no check for the end of values, because the comparison above has shown
        // that the tree holds the same number of keys as the model.
        auto itValue = values.begin();
        for (auto* pLeaf = tree.m_pFirstLeaf; pLeaf != nullptr; pLeaf = pLeaf->m_pNext) {
            for (int j = 0; j < pLeaf->m_nCount; ++j, ++itValue) {
                ASSERT_EQ(pLeaf->m_Values[j], itValue->second) << "key " << itValue->first;
                ASSERT_EQ(pLeaf->m_bDeleted[j], marked.count(itValue->first) > 0) << "key " << itValue->first;
            }
        }
    }
    // The runs went up and down to an empty tree more than once.
    EXPECT_GE(nEmptied, 2);
}

TYPED_TEST(BPTreeDeletion, RandomInsertsAndDeletesMatchSet)
{
    for (unsigned nSeed = 1; nSeed <= 3; ++nSeed)
        RunInsertsAndDeletes<TypeParam::value>(nSeed, 3000, 120);
    // Keys that take the paths of strings and user types.
    RunInsertsAndDeletes<TypeParam::value, CStringKey>(4, 3000, 120);
}

// A large tree emptied in random order: every level merges away, back to
// the first leaf alone.
TYPED_TEST(BPTreeDeletion, LargeTreeDeletedToEmpty)
{
    constexpr int Order = TypeParam::value;
    CBPTree<int, std::string, Order> tree;
    auto* pFirst = tree.m_pFirstLeaf;
    std::vector<int> keys(20000);
    std::iota(keys.begin(), keys.end(), 0);
    // Seeded with the order, so each order has its own sequence, the same in each run.
    std::mt19937 rng(Order);
    std::shuffle(keys.begin(), keys.end(), rng);
    for (int nKey : keys)
        tree.Insert(nKey, "v", false);
    // A second shuffle, so that the order of deletion has nothing to do with the order of
    // insertion.
    std::shuffle(keys.begin(), keys.end(), rng);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        ASSERT_TRUE(tree.Delete(keys[i]));
        // Both checks visit all nodes, so they run after the first deletion and then after each
        // 2000 more.
        if (i % 2000 == 0) {
            ASSERT_EQ(tree.Verify(), "") << "after " << i + 1 << " deletions";
            CheckDepthAndFill(tree, Order);
        }
    }
    EXPECT_EQ(tree.Verify(), "");
    // The tree ends in the very leaf it began with, since merges keep the leftmost leaf and free
    // the other one.
    EXPECT_EQ(tree.GetRoot(), pFirst);
    EXPECT_EQ(tree.m_nIndexLevels, 0);
    EXPECT_EQ(Shape(tree), "[]");
    EXPECT_FALSE(tree.Delete(keys[0]));
    // The emptied tree grows again as a new one would.
    for (int nKey = 1; nKey <= 100; ++nKey)
        tree.Insert(nKey, "v", false);
    EXPECT_EQ(tree.Verify(), "");
    EXPECT_EQ(ChainKeys(tree), Range(1, 100));
}

TYPED_TEST(BPTreeOrders, DestructionFreesEveryNodeAndValueOnce)
{
    constexpr int Order = TypeParam::value;
    // An empty tree, one entry, a full root leaf, the first split, and a tree of several levels.
    for (int nKeys : {0, 1, Order, Order + 1, 1000}) {
        SCOPED_TRACE(nKeys);
        alloc_counter::CScope scope;
        int nNodes = 0;
        {
            auto pTree = std::make_unique<CBPTree<int, CCountedValue, Order>>();
            // 100003 is prime, so the products give distinct keys for n below 1000, scattered over
            // the range. The largest product is below 8 million and fits an int.
            for (int n = 0; n < nKeys; ++n)
                pTree->Insert((n * 7919) % 100003, CCountedValue(n), false);
            // Read before the checks below, whose own allocations would otherwise be counted. The
            // sum that follows holds only because copying a CCountedValue allocates nothing.
            const std::size_t nAllocations = scope.Allocations();
            ASSERT_EQ(pTree->Verify(), "");
            nNodes = CountNodes(*pTree);
            const auto nBlocks = static_cast<long long>(pTree->CountStorageBlocks());
            // The tree object itself, and the blocks of its nodes' storage.
            EXPECT_EQ(nAllocations, static_cast<std::size_t>(nBlocks) + 1);
            // As many blocks are live as were allocated, so the insertions have freed nothing on
            // the way.
            EXPECT_EQ(scope.LiveDelta(), nBlocks + 1);
            EXPECT_LE(nBlocks, nNodes + 1);
            // Deleting gives the nodes merged away back to the storage and
            // allocates nothing.
            const std::size_t nBeforeDeletes = scope.Allocations();
            int nDeleted = 0;
            for (int n = 0; n < nKeys; n += 3)
                nDeleted += pTree->Delete((n * 7919) % 100003) ? 1 : 0;
            EXPECT_EQ(scope.Allocations(), nBeforeDeletes);
            // Each third key from n = 0 on is deleted, a third of nKeys rounded up: 334 of 1000, 1
            // of 1, none of 0.
            EXPECT_EQ(nDeleted, (nKeys + 2) / 3);
            ASSERT_EQ(pTree->Verify(), "");
            EXPECT_EQ(scope.LiveDelta(), nBlocks + 1);
        }
        // The tree is gone here. A node or value not freed would leave a positive number, and a
        // value destroyed twice would make s_nLive negative.
        EXPECT_EQ(scope.LiveDelta(), 0);
        EXPECT_EQ(CCountedValue::s_nLive, 0);
    }
}

// The nodes a deletion frees are those the next insertions take: a tree
// emptied and filled again with the same keys in the same order has the
// same shape in the same storage. Two trees swapped keep their nodes and
// storage each, and go each with its own.
TYPED_TEST(BPTreeOrders, StorageIsReusedAndGoesWithItsTree)
{
    constexpr int Order = TypeParam::value;
    using Tree = CBPTree<int, std::string, Order>;
    std::vector<int> keys;
    for (int n = 0; n < 1000; ++n)
        keys.push_back((n * 7919) % 100003);
    // Opened after keys was filled and closed before keys goes, so that the vector's memory does
    // not enter the balance at the end.
    alloc_counter::CScope scope;
    {
        Tree tree;
        InsertAll(tree, keys);
        const std::string strShape = Shape(tree);
        const std::size_t nBlocks = tree.CountStorageBlocks();
        const std::size_t nSlots = tree.m_leafPool.CountSlots() + tree.m_indexPool.CountSlots();
        EXPECT_EQ(tree.m_leafPool.CountInUse() + tree.m_indexPool.CountInUse(),
                  static_cast<std::size_t>(CountNodes(tree)));
        // Each block is at most half of the slots before it: a third of
        // the slots, or a first block's, at most are not in use.
        EXPECT_LE(nSlots, static_cast<std::size_t>(CountNodes(tree)) * 3 / 2 + tree.m_leafPool.nFirstBlockSlots +
                              tree.m_indexPool.nFirstBlockSlots);
        for (int nKey : keys)
            ASSERT_TRUE(tree.Delete(nKey));
        EXPECT_EQ(tree.m_leafPool.CountInUse() + tree.m_indexPool.CountInUse(), 1u);  // the empty root leaf
        // The order of the keys matters: the same keys in another order can give another shape, as
        // the ascending and descending runs of 17 show. Only the same order needs the same number
        // of nodes again.
        InsertAll(tree, keys);
        EXPECT_EQ(Shape(tree), strShape);
        // No block was added, so the second filling took the slots that the deletions had given
        // back.
        EXPECT_EQ(tree.CountStorageBlocks(), nBlocks);
        ASSERT_EQ(tree.Verify(), "");

        Tree other;
        InsertAll(other, {5, 6, 7});
        const std::string strOtherShape = Shape(other);
        auto* pFirst = tree.m_pFirstLeaf;
        auto* pOtherFirst = other.m_pFirstLeaf;
        tree.Swap(other);
        EXPECT_EQ(tree.m_pFirstLeaf, pOtherFirst);
        EXPECT_EQ(other.m_pFirstLeaf, pFirst);
        // The begin position points into the tree's own first leaf, so it has to be exchanged
        // together with the nodes. Left behind, it would name a leaf of the other tree, which
        // Verify reports.
        EXPECT_EQ(tree.m_posBegin.pLeaf, pOtherFirst);
        EXPECT_EQ(other.m_posBegin.pLeaf, pFirst);
        EXPECT_EQ(Shape(tree), strOtherShape);
        EXPECT_EQ(Shape(other), strShape);
        // The blocks go with the nodes that lie in them. If only the roots were exchanged, each
        // tree would free its nodes into storage they did not come from.
        EXPECT_EQ(other.CountStorageBlocks(), nBlocks);
        ASSERT_EQ(tree.Verify(), "");
        ASSERT_EQ(other.Verify(), "");
        // Each grows and shrinks in its own storage.
        InsertAll(tree, keys);
        // The nodes freed here were made before the swap by the other tree object, so this shows
        // that they find their way back into the storage that came along with them.
        for (int nKey : keys)
            ASSERT_TRUE(other.Delete(nKey));
        ASSERT_EQ(tree.Verify(), "");
        ASSERT_EQ(other.Verify(), "");
        EXPECT_EQ(other.CountStorageBlocks(), nBlocks);
    }
    // Both trees are destroyed at the end of the inner block, each with the storage it got in the
    // swap. A block freed by neither would show here.
    EXPECT_EQ(scope.LiveDelta(), 0);
}

}  // namespace
