// Node operations at order 4: positions, insertion into leaves and index
// nodes, splits, deletion marks and key counts.
#include "tree_support.h"

#include <initializer_list>

namespace {

using Leaf = CBPTreeLeaf<int, std::string, 4>;
using Index = CBPTreeIndex<int, std::string, 4>;
using Node = CBPTreeNode<int, std::string, 4>;

// The value Fill stores under a key, "v40" for 40. Tests that move entries compare against it, so
// a value parted from its key shows up as a mismatch.
std::string V(int nKey) { return std::string("v").append(std::to_string(nKey)); }

// A leaf holding keys, each with value "v<key>".
void Fill(Leaf& leaf, std::initializer_list<int> keys)
{
    // The status of each insertion is ignored, so a fifth key at order 4 goes in and leaves the
    // leaf overflowed, which the split tests need. A sixth key would break the rule that an
    // overflowed node takes none.
    for (int nKey : keys)
        leaf.Insert(nKey, V(nKey), false);
}

// Copies the first m_nCount slots only. Keys that a split left behind in higher slots are not part
// of the node and do not appear.
std::vector<int> KeysOf(const Node& node) { return std::vector<int>(node.m_Keys, node.m_Keys + node.m_nCount); }

std::vector<std::string> ValuesOf(const Leaf& leaf)
{
    return std::vector<std::string>(leaf.m_Values, leaf.m_Values + leaf.m_nCount);
}

std::vector<bool> MarksOf(const Leaf& leaf)
{
    return std::vector<bool>(leaf.m_bDeleted, leaf.m_bDeleted + leaf.m_nCount);
}

TEST(BPTreeSizes, OrderFourNumbers)
{
    using S = CBPTreeSizes<4>;
    // At order 4 a node has a fifth key slot, so that the key that overflows it can be stored
    // before the split. An index node has one child more than keys, which gives 6.
    EXPECT_EQ(S::nKeySlots, 5);
    EXPECT_EQ(S::nChildSlots, 6);
    // Five leaf entries divide into 3 that stay and 2 that move. Five index keys divide into 2
    // that stay, 1 that goes up and 2 that move, so the index numbers add up to 4 only.
    EXPECT_EQ(S::nLeafKeep, 3);
    EXPECT_EQ(S::nLeafMove, 2);
    EXPECT_EQ(S::nIndexKeep, 2);
    EXPECT_EQ(S::nIndexMove, 2);
    EXPECT_EQ(std::size(Leaf().m_bDeleted), 5u);
    EXPECT_EQ(std::size(Leaf().m_Values), 5u);
    EXPECT_EQ(std::size(Index().m_pChild), 6u);
}

TEST(BPTreeNode, FindPosScansForFirstKeyNotLess)
{
    Leaf empty;
    EXPECT_EQ(empty.FindPos(5), 0);

    Leaf leaf;
    Fill(leaf, {10, 20, 30});
    // A key between two others gets the slot of the larger one: 15 gives 1, where 20 stands. A key
    // above all gives the count, here 3, where no entry stands, so a caller has to check the slot
    // and its key before using it.
    const struct {
        int nKey;
        int nPos;
    } cases[] = {{5, 0}, {10, 0}, {15, 1}, {30, 2}, {31, 3}, {-7, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(leaf.FindPos(c.nKey), c.nPos) << "key " << c.nKey;
}

TEST(BPTreeNode, OrderAndKindOnEveryNode)
{
    Leaf leaf;
    Index index;
    EXPECT_EQ(leaf.GetOrder(), 4);
    EXPECT_EQ(index.GetOrder(), 4);
    EXPECT_TRUE(leaf.IsLeaf());
    EXPECT_FALSE(index.IsLeaf());
    // The extra parentheses keep the preprocessor from taking the commas of the template arguments
    // for separators of macro arguments.
    EXPECT_EQ((CBPTreeLeaf<int, int, 64>().GetOrder()), 64);
}

TEST(BPTreeLeaf, InsertTable)
{
    // BPT_OVERFLOW is not a refusal here: inserting 25 into {10, 20, 30, 40} stores it, and the
    // status tells the caller that the leaf now holds five entries and has to be split.
    const struct {
        const char* pszName;
        std::initializer_list<int> before;
        int nKey;
        bool bOverwrite;
        int nStatus;
        std::vector<int> after;
    } cases[] = {
        {"into empty", {}, 7, false, BPT_OK, {7}},
        {"in the middle, overflows", {10, 20, 30, 40}, 25, false, BPT_OVERFLOW, {10, 20, 25, 30, 40}},
        {"at the front, overflows", {10, 20, 30, 40}, -3, false, BPT_OVERFLOW, {-3, 10, 20, 30, 40}},
        {"at the end", {10, 20, 30}, 40, false, BPT_OK, {10, 20, 30, 40}},
        {"duplicate kept", {10, 20, 30, 40}, 20, false, BPT_DUPLICATE, {10, 20, 30, 40}},
        {"duplicate overwritten", {10, 20, 30, 40}, 20, true, BPT_OK, {10, 20, 30, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        Leaf leaf;
        Fill(leaf, c.before);
        EXPECT_EQ(leaf.Insert(c.nKey, "new", c.bOverwrite), c.nStatus);
        EXPECT_EQ(KeysOf(leaf), c.after);
        for (int i = 0; i < leaf.m_nCount; ++i) {
            const int nKey = leaf.m_Keys[i];
            // In the row "duplicate kept" the status is BPT_DUPLICATE without overwrite, so slot 1
            // must still hold "v20". In the other rows the key was added or overwritten and holds
            // "new".
            const bool bReplaced = nKey == c.nKey && (c.bOverwrite || c.nStatus != BPT_DUPLICATE);
            EXPECT_EQ(leaf.m_Values[i], bReplaced ? "new" : V(nKey)) << "slot " << i;
        }
        EXPECT_EQ(leaf.NeedSplit(), c.nStatus == BPT_OVERFLOW);
    }
}

// Debug builds stop at the misuse; others refuse the key and change nothing.
TEST(BPTreeNodeDeathTest, OverflowedNodeTakesNoKeyUntilSplit)
{
    Leaf leaf;
    Fill(leaf, {10, 20, 30, 40, 50});
    Index index;
    // The count alone makes this node overflowed. No keys or children stand behind it, so the
    // refusal must come before a slot is used.
    index.m_nCount = 5;
    // In a debug build the statement runs in a child process that must die with NeedSplit in its
    // message, so the leaf here is untouched. With NDEBUG it runs in place and the inner EXPECT_EQ
    // checks the refusal.
    EXPECT_DEBUG_DEATH(EXPECT_EQ(leaf.Insert(60, "x", false), BPT_OVERFLOW), "NeedSplit");
    EXPECT_DEBUG_DEATH(EXPECT_EQ(index.Insert(60, nullptr, false), BPT_OVERFLOW), "NeedSplit");
    EXPECT_EQ(KeysOf(leaf), (std::vector<int>{10, 20, 30, 40, 50}));
    index.m_nCount = 0;
}

TEST(BPTreeLeaf, SlotsBeyondCountAreNotRead)
{
    Leaf leaf;
    Fill(leaf, {10, 20, 30, 40, 50});
    int nSeparator = 0;
    // Only the state the split leaves in this leaf matters, so the new one goes at once. The link
    // to it is cleared next, because it points to the deleted leaf.
    delete leaf.Split(nSeparator);
    leaf.m_pNext = nullptr;
    ASSERT_EQ(KeysOf(leaf), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(leaf.m_Keys[3], 40);  // left behind by the split
    // Slot 3 still holds 40, but the count is 3, so the search must stop before it. Reading the
    // stale key would give BPT_DUPLICATE.
    EXPECT_EQ(leaf.Insert(40, "again", false), BPT_OK);
    EXPECT_EQ(KeysOf(leaf), (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ(leaf.m_Values[3], "again");
}

TEST(BPTreeLeaf, SplitMovesUpperEntriesAndLinksNewLeaf)
{
    Leaf leaf;
    Leaf after;
    leaf.m_pNext = &after;
    Fill(leaf, {10, 20, 30, 40, 50});
    int nSeparator = 0;
    // The separator is a copy of the first key that moved: 40 goes to the parent and also stays in
    // the new leaf, unlike in the split of an index node.
    Leaf* pNew = leaf.Split(nSeparator);
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(KeysOf(leaf), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(KeysOf(*pNew), (std::vector<int>{40, 50}));
    EXPECT_EQ(ValuesOf(*pNew), (std::vector<std::string>{"v40", "v50"}));
    EXPECT_EQ(ValuesOf(leaf), (std::vector<std::string>{"v10", "v20", "v30"}));
    EXPECT_EQ(nSeparator, 40);
    EXPECT_EQ(leaf.m_pNext, pNew);
    EXPECT_EQ(pNew->GetNext(), &after);
    pNew->m_pNext = nullptr;
    delete pNew;
}

TEST(BPTreeNode, SplitWithoutOverflowChangesNothing)
{
    // Counts 0 to 4 fit at order 4; 5 is the first that splits. The value -99 shows that a split
    // that does nothing leaves the caller's separator alone.
    for (int nCount = 0; nCount <= 4; ++nCount) {
        SCOPED_TRACE(nCount);
        Leaf leaf;
        Index index;
        for (int i = 0; i < nCount; ++i) {
            leaf.Insert(10 * (i + 1), V(i), false);
            index.m_Keys[i] = 10 * (i + 1);
            index.m_pChild[i] = nullptr;
        }
        // An index node with n keys has n + 1 children, so one more slot is set after the loop,
        // also for n = 0.
        index.m_pChild[nCount] = nullptr;
        index.m_nCount = nCount;
        int nSeparator = -99;
        EXPECT_EQ(leaf.Split(nSeparator), nullptr);
        EXPECT_EQ(index.Split(nSeparator), nullptr);
        EXPECT_EQ(nSeparator, -99);
        EXPECT_EQ(leaf.m_nCount, nCount);
        EXPECT_EQ(index.m_nCount, nCount);
        EXPECT_EQ(leaf.m_pNext, nullptr);
    }
}

// An index node over leaves; the children are owned by the node.
struct IndexFixture {
    Index index;
    // The leaves in their first order, so that a test can still name them after the index node has
    // shifted its children or given them away.
    std::vector<Node*> children;

    IndexFixture(std::initializer_list<int> keys)
    {
        // Writes the slots directly, without Insert, so the keys must be given in ascending order
        // and be at most five.
        for (int nKey : keys)
            index.m_Keys[index.m_nCount++] = nKey;
        for (int i = 0; i <= index.m_nCount; ++i) {
            children.push_back(new Leaf);
            index.m_pChild[i] = children.back();
        }
    }
    std::vector<Node*> Children() const
    {
        return std::vector<Node*>(index.m_pChild, index.m_pChild + index.m_nCount + 1);
    }
};

TEST(BPTreeIndex, InsertPutsChildRightOfItsSeparator)
{
    IndexFixture f{10, 20, 30};
    Node* pX = new Leaf;
    // 25 takes key slot 2 and its child goes one further right, to child slot 3, because the child
    // right of a separator holds the keys from it upward. c[3] moves to slot 4.
    EXPECT_EQ(f.index.Insert(25, pX, false), BPT_OK);
    EXPECT_EQ(KeysOf(f.index), (std::vector<int>{10, 20, 25, 30}));
    const auto& c = f.children;
    EXPECT_EQ(f.Children(), (std::vector<Node*>{c[0], c[1], c[2], pX, c[3]}));

    // This leaf is on the stack, so the node must not take it over. After BPT_DUPLICATE the child
    // still belongs to the caller.
    Leaf stranger;
    Node* pStranger = &stranger;
    EXPECT_EQ(f.index.Insert(20, pStranger, false), BPT_DUPLICATE);
    EXPECT_EQ(f.Children(), (std::vector<Node*>{c[0], c[1], c[2], pX, c[3]}));

    Node* pY = new Leaf;
    // Even a separator below all others puts its child at slot 1. c[0] stays leftmost, since it
    // covers the keys below 5.
    EXPECT_EQ(f.index.Insert(5, pY, false), BPT_OVERFLOW);
    EXPECT_EQ(KeysOf(f.index), (std::vector<int>{5, 10, 20, 25, 30}));
    EXPECT_EQ(f.Children(), (std::vector<Node*>{c[0], pY, c[1], c[2], pX, c[3]}));
}

TEST(BPTreeIndex, OverwriteReplacesChildWithoutDeletingIt)
{
    IndexFixture f{10, 20};
    Node* pOld = f.children[2];
    Node* pNew = new Leaf;
    EXPECT_EQ(f.index.Insert(20, pNew, true), BPT_OK);
    EXPECT_EQ(f.index.m_nCount, 2);
    EXPECT_EQ(f.index.m_pChild[2], pNew);
    delete pOld;  // still alive: the node gave it up without deleting it
}

TEST(BPTreeIndex, SplitPassesMiddleKeyUp)
{
    IndexFixture f{10, 20, 30, 40, 50};
    int nSeparator = 0;
    // 30 ends up in neither half, only in nSeparator. Each half keeps two keys and three children,
    // and c[3], which was right of 30, becomes the new node's leftmost child.
    Index* pNew = f.index.Split(nSeparator);
    ASSERT_NE(pNew, nullptr);
    const auto& c = f.children;
    EXPECT_EQ(KeysOf(f.index), (std::vector<int>{10, 20}));
    EXPECT_EQ(f.Children(), (std::vector<Node*>{c[0], c[1], c[2]}));
    EXPECT_EQ(KeysOf(*pNew), (std::vector<int>{40, 50}));
    EXPECT_EQ(std::vector<Node*>(pNew->m_pChild, pNew->m_pChild + 3), (std::vector<Node*>{c[3], c[4], c[5]}));
    EXPECT_EQ(nSeparator, 30);
    delete pNew;
}

TEST(BPTreeIndex, RootConstructorHoldsOneKeyAndTwoChildren)
{
    Node* pLeft = new Leaf;
    Node* pRight = new Leaf;
    Index root(pLeft, 40, pRight);
    EXPECT_EQ(KeysOf(root), (std::vector<int>{40}));
    EXPECT_EQ(root.m_pChild[0], pLeft);
    EXPECT_EQ(root.m_pChild[1], pRight);
}

TEST(BPTreeNode, CountKeysCountsEntriesAndSeparators)
{
    Leaf leaf;
    Fill(leaf, {1, 2, 3});
    leaf.MarkDeleted(2);
    EXPECT_EQ(leaf.CountKeys(), 3);

    IndexFixture f{10, 20};
    Fill(*static_cast<Leaf*>(f.children[0]), {1, 2, 3});
    Fill(*static_cast<Leaf*>(f.children[1]), {10, 11, 12});
    Fill(*static_cast<Leaf*>(f.children[2]), {20, 21});
    // 3 + 3 + 2 entries in the leaves and 2 separators give 10, so a key that is both an entry and
    // a separator counts twice.
    EXPECT_EQ(f.index.CountKeys(), 10);
}

TEST(BPTreeLeaf, MarkDeletedTable)
{
    const struct {
        std::initializer_list<int> keys;
        int nKey;
        int nStatus;
        std::vector<bool> marks;
    } cases[] = {
        {{}, 10, BPT_EMPTY, {}},
        {{10, 20, 30}, 40, BPT_NOT_FOUND, {false, false, false}},
        {{10, 20, 30}, 15, BPT_NOT_FOUND, {false, false, false}},
        {{10, 20, 30}, 20, BPT_OK, {false, true, false}},
        {{10, 20, 30}, 10, BPT_OK, {true, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nKey);
        Leaf leaf;
        Fill(leaf, c.keys);
        EXPECT_EQ(leaf.MarkDeleted(c.nKey), c.nStatus);
        EXPECT_EQ(MarksOf(leaf), c.marks);
        EXPECT_EQ(leaf.m_nCount, static_cast<int>(c.keys.size()));
    }
}

TEST(BPTreeLeaf, MarkedEntryTakesNewValueAndStaysMarked)
{
    Leaf leaf;
    Fill(leaf, {10, 20, 30});
    EXPECT_EQ(leaf.MarkDeleted(20), BPT_OK);
    EXPECT_EQ(leaf.MarkDeleted(20), BPT_OK);
    // A marked key counts as free to write: its value is replaced even without overwrite, and the
    // status is BPT_OK instead of BPT_DUPLICATE. The random tests in their models rely on this.
    EXPECT_EQ(leaf.Insert(20, "back", false), BPT_OK);
    EXPECT_EQ(leaf.m_nCount, 3);
    EXPECT_EQ(leaf.m_Values[1], "back");
    EXPECT_EQ(MarksOf(leaf), (std::vector<bool>{false, true, false}));
}

// Every mark stays with its entry when an insertion shifts entries into the
// overflow slot and when the split moves them to the new leaf.
TEST(BPTreeLeaf, MarksFollowTheirEntriesThroughShiftAndSplit)
{
    for (int nMarked : {10, 20, 30, 40}) {
        for (int nInserted : {5, 15, 25, 35, 45}) {
            SCOPED_TRACE("marked " + std::to_string(nMarked) + ", inserted " + std::to_string(nInserted));
            Leaf leaf;
            Fill(leaf, {10, 20, 30, 40});
            leaf.MarkDeleted(nMarked);
            ASSERT_EQ(leaf.Insert(nInserted, "x", false), BPT_OVERFLOW);
            for (int i = 0; i < leaf.m_nCount; ++i)
                EXPECT_EQ(leaf.m_bDeleted[i], leaf.m_Keys[i] == nMarked) << "slot " << i;

            int nSeparator = 0;
            Leaf* pNew = leaf.Split(nSeparator);
            ASSERT_NE(pNew, nullptr);
            // All five slots are checked, so a mark left behind in a slot the split emptied is
            // noticed. With 40 marked and 5 inserted, the mark goes from slot 3 to 4 and then to
            // slot 1 of the new leaf.
            for (const Leaf* pPart : std::initializer_list<const Leaf*>{&leaf, pNew})
                for (int i = 0; i < 5; ++i)
                    EXPECT_EQ(pPart->m_bDeleted[i], i < pPart->m_nCount && pPart->m_Keys[i] == nMarked) << "slot " << i;
            // A marked entry that moved still takes a new value.
            Leaf* pHolder = nMarked < nSeparator ? &leaf : pNew;
            // A key equal to the separator lies in the new leaf, hence the strict comparison that
            // chose pHolder.
            EXPECT_EQ(pHolder->Insert(nMarked, "again", false), BPT_OK);
            EXPECT_EQ(pHolder->m_Values[pHolder->FindPos(nMarked)], "again");
            delete pNew;
        }
    }
}

}  // namespace
