// B+ tree held in memory: node types, the tree, insertion with splits that
// grow the tree upwards, and a verification of the tree's invariants.
//
// Only the standard library is used. Keys need ordering (<) and equality (==);
// values need only a default (empty) value, assignment and destruction.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------
// Status codes returned by the node operations
// ---------------------------------------------------------------------------

inline constexpr int BPT_EMPTY = 0;      // the leaf holds no keys
inline constexpr int BPT_OK = 1;         // done
inline constexpr int BPT_OVERFLOW = 2;   // stored; the node holds one key too many and must be split
inline constexpr int BPT_DUPLICATE = 4;  // the key is present and may not be replaced
inline constexpr int BPT_NOT_FOUND = 5;  // no entry has this key

// ---------------------------------------------------------------------------
// Node sizes, all derived from the order
// ---------------------------------------------------------------------------

// A node holds at most Order keys at rest and one more between the insertion
// that overflows it and its split. At order 4: 5 key slots, 6 child slots; a
// leaf split keeps 3 entries and moves 2; an index split keeps 2 keys, passes
// 1 up and moves 2.
template <int Order>
struct CBPTreeSizes {
    static_assert(Order >= 2, "an index split must leave at least one key on each side");

    static constexpr int nMaxKeys = Order;            // keys at rest
    static constexpr int nKeySlots = Order + 1;       // with the overflow slot
    static constexpr int nChildSlots = Order + 2;     // children of an overflowed index node

    static constexpr int nLeafKeep = (Order + 2) / 2;                // entries left in a split leaf
    static constexpr int nLeafMove = nKeySlots - nLeafKeep;          // entries moved to the new leaf
    static constexpr int nIndexKeep = Order / 2;                     // keys left in a split index node
    static constexpr int nIndexMove = nKeySlots - nIndexKeep - 1;    // keys moved; the one between goes up

    // Fewest keys of a node that is not the root: every such node came out
    // of a split as one of its halves, and nodes only grow afterwards.
    static constexpr int nMinLeafKeys = nLeafMove < nLeafKeep ? nLeafMove : nLeafKeep;
    static constexpr int nMinIndexKeys = nIndexMove < nIndexKeep ? nIndexMove : nIndexKeep;

    static_assert(nLeafKeep >= 1 && nLeafMove >= 1 && nIndexKeep >= 1 && nIndexMove >= 1);
    static_assert(nLeafKeep <= nMaxKeys && nIndexKeep + 1 + nIndexMove == nKeySlots);
};

// ---------------------------------------------------------------------------
// Node types
// ---------------------------------------------------------------------------

template <class Key, class Value, int Order>
struct CBPTreeNode {
    using Sizes = CBPTreeSizes<Order>;

    Key m_Keys[Sizes::nKeySlots];  // ascending in slots 0 .. m_nCount - 1
    int m_nCount;                  // keys held, 0 .. Order + 1

    CBPTreeNode() : m_nCount(0) {}
    CBPTreeNode(const CBPTreeNode&) = delete;
    CBPTreeNode& operator=(const CBPTreeNode&) = delete;

    virtual int CountKeys() = 0;
    virtual bool IsLeaf() = 0;
    virtual ~CBPTreeNode() {}

    // First slot whose key is not less than key, found by linear scan;
    // m_nCount when every key is less.
    int FindPos(const Key& key) const
    {
        if constexpr (std::is_arithmetic_v<Key>) {
            // The keys ascend, so the slots before it are those whose key is
            // less: counted over every key without a branch on any of them
            // (a cheap comparison, which the compiler can do many at a time).
            int nLess = 0;
            for (int i = 0; i < m_nCount; ++i)
                nLess += m_Keys[i] < key;
            return nLess;
        } else {
            int i = 0;
            while (i < m_nCount && m_Keys[i] < key)
                ++i;
            return i;
        }
    }

    // The child slot a descent takes below an index node: past every
    // separator that is not greater than key (FindPos, one further when the
    // separator there equals key).
    int FindChild(const Key& key) const
    {
        if constexpr (std::is_arithmetic_v<Key>) {
            int nNotGreater = 0;
            for (int i = 0; i < m_nCount; ++i)
                nNotGreater += !(key < m_Keys[i]);
            return nNotGreater;
        } else {
            int pos = FindPos(key);
            if (pos < m_nCount && m_Keys[pos] == key)
                ++pos;
            return pos;
        }
    }

    bool NeedSplit() const { return m_nCount > Sizes::nMaxKeys; }
    int GetOrder() const { return Order; }
};

template <class Key, class Value, int Order>
struct CBPTreeIndex : CBPTreeNode<Key, Value, Order> {
    using Node = CBPTreeNode<Key, Value, Order>;
    using Sizes = CBPTreeSizes<Order>;
    using Node::m_Keys;
    using Node::m_nCount;

    Node* m_pChild[Sizes::nChildSlots];  // slots 0 .. m_nCount; owning

    // An empty node still has child slot 0 in use; it starts as none so that
    // an empty node can be deleted.
    CBPTreeIndex()
    {
        for (Node*& pChild : m_pChild)
            pChild = nullptr;
    }

    // A new root over the two halves of a split.
    CBPTreeIndex(Node* const& pLeft, const Key& key, Node* const& pRight) : CBPTreeIndex()
    {
        m_nCount = 1;
        m_Keys[0] = key;
        m_pChild[0] = pLeft;
        m_pChild[1] = pRight;
    }

    int CountKeys() override
    {
        int nKeys = m_nCount;
        for (int i = 0; i <= m_nCount; ++i)
            nKeys += m_pChild[i]->CountKeys();
        return nKeys;
    }

    bool IsLeaf() override { return false; }

    ~CBPTreeIndex() override
    {
        for (int i = 0; i <= m_nCount && i < Sizes::nChildSlots; ++i)
            delete m_pChild[i];
    }

    // Stores separator key with child directly to its right.
    virtual int Insert(const Key& key, Node* const& pChild, bool bOverwrite)
    {
        // An overflowed node has no slot left; it takes nothing until split.
        assert(!this->NeedSplit());
        if (this->NeedSplit())
            return BPT_OVERFLOW;
        const int pos = this->FindPos(key);
        if (pos < m_nCount && m_Keys[pos] == key) {
            if (!bOverwrite)
                return BPT_DUPLICATE;
            m_pChild[pos + 1] = pChild;  // the node that was there is not deleted
            return BPT_OK;
        }
        for (int i = m_nCount; i > pos; --i) {
            m_Keys[i] = m_Keys[i - 1];
            m_pChild[i + 1] = m_pChild[i];
        }
        m_Keys[pos] = key;
        m_pChild[pos + 1] = pChild;
        ++m_nCount;
        return m_nCount > Sizes::nMaxKeys ? BPT_OVERFLOW : BPT_OK;
    }

    // Splits an overflowed node: the upper keys and their children move to a
    // new node, the key between the halves goes to separator. Returns the new
    // node, or none (nothing changed) when the node has not overflowed.
    CBPTreeIndex* Split(Key& separator)
    {
        if (!this->NeedSplit())
            return nullptr;
        return SplitInto(separator, new CBPTreeIndex);
    }

    // Split into pNew, an empty node made beforehand; cannot fail.
    CBPTreeIndex* SplitInto(Key& separator, CBPTreeIndex* pNew)
    {
        if (!this->NeedSplit())
            return nullptr;
        constexpr int nFirstMoved = Sizes::nIndexKeep + 1;
        pNew->m_pChild[0] = m_pChild[nFirstMoved];
        for (int j = 0; j < Sizes::nIndexMove; ++j) {
            pNew->m_Keys[j] = m_Keys[nFirstMoved + j];
            pNew->m_pChild[j + 1] = m_pChild[nFirstMoved + j + 1];
        }
        pNew->m_nCount = Sizes::nIndexMove;
        m_nCount = Sizes::nIndexKeep;
        separator = m_Keys[Sizes::nIndexKeep];
        return pNew;
    }
};

template <class Key, class Value, int Order>
struct CBPTreeLeaf : CBPTreeNode<Key, Value, Order> {
    using Node = CBPTreeNode<Key, Value, Order>;
    using Sizes = CBPTreeSizes<Order>;
    using Node::m_Keys;
    using Node::m_nCount;

    // One mark per entry slot, the overflow slot included, so that every
    // entry of an overflowed leaf keeps its mark until the split moves it.
    bool m_bDeleted[Sizes::nKeySlots];
    Value m_Values[Sizes::nKeySlots];  // value of the key in the same slot
    CBPTreeLeaf* m_pNext;              // next leaf to the right; not owning

    CBPTreeLeaf() : m_pNext(nullptr)
    {
        for (bool& bMark : m_bDeleted)
            bMark = false;
    }

    int CountKeys() override { return m_nCount; }
    bool IsLeaf() override { return true; }
    ~CBPTreeLeaf() override {}

    virtual CBPTreeLeaf* GetNext() { return m_pNext; }

    // Stores key with a copy of value. A present key keeps its entry; its value
    // is replaced only with bOverwrite or when the entry is marked deleted.
    // The value is copied before anything moves, so a failing copy leaves the
    // leaf as it was.
    virtual int Insert(const Key& key, const Value& value, bool bOverwrite)
    {
        // An overflowed leaf has no slot left; it takes nothing until split.
        assert(!this->NeedSplit());
        if (this->NeedSplit())
            return BPT_OVERFLOW;
        const int pos = this->FindPos(key);
        if (pos < m_nCount && m_Keys[pos] == key) {
            if (!bOverwrite && !m_bDeleted[pos])
                return BPT_DUPLICATE;
            m_Values[pos] = value;
            return BPT_OK;
        }
        Value copy;
        copy = value;
        for (int i = m_nCount; i > pos; --i) {
            m_Keys[i] = m_Keys[i - 1];
            m_Values[i] = std::move(m_Values[i - 1]);
            m_bDeleted[i] = m_bDeleted[i - 1];
        }
        m_Keys[pos] = key;
        m_Values[pos] = std::move(copy);
        m_bDeleted[pos] = false;
        ++m_nCount;
        return m_nCount > Sizes::nMaxKeys ? BPT_OVERFLOW : BPT_OK;
    }

    virtual int MarkDeleted(const Key& key)
    {
        if (m_nCount == 0)
            return BPT_EMPTY;
        const int pos = this->FindPos(key);
        if (pos == m_nCount || !(m_Keys[pos] == key))
            return BPT_NOT_FOUND;
        m_bDeleted[pos] = true;
        return BPT_OK;
    }

    // Splits an overflowed leaf: the upper entries move to a new leaf linked in
    // behind this one, and separator receives a copy of the new leaf's first
    // key. Returns the new leaf, or none (nothing changed) when the leaf has
    // not overflowed.
    CBPTreeLeaf* Split(Key& separator)
    {
        if (!this->NeedSplit())
            return nullptr;
        return SplitInto(separator, new CBPTreeLeaf);
    }

    // Split into pNew, an empty leaf made beforehand; values move rather than
    // copy, so this cannot fail for values whose move does not throw.
    CBPTreeLeaf* SplitInto(Key& separator, CBPTreeLeaf* pNew)
    {
        if (!this->NeedSplit())
            return nullptr;
        for (int j = 0; j < Sizes::nLeafMove; ++j) {
            const int i = Sizes::nLeafKeep + j;
            pNew->m_Keys[j] = m_Keys[i];
            pNew->m_Values[j] = std::move(m_Values[i]);
            pNew->m_bDeleted[j] = m_bDeleted[i];
            m_bDeleted[i] = false;
        }
        pNew->m_nCount = Sizes::nLeafMove;
        m_nCount = Sizes::nLeafKeep;
        separator = pNew->m_Keys[0];
        pNew->m_pNext = m_pNext;
        m_pNext = pNew;
        return pNew;
    }
};

// One entry slot of a leaf.
template <class Key, class Value, int Order>
struct CBPTreePosition {
    CBPTreeLeaf<Key, Value, Order>* pLeaf;
    int nSlot;

    CBPTreePosition(CBPTreeLeaf<Key, Value, Order>* pLeafIn, int nSlotIn) : pLeaf(pLeafIn), nSlot(nSlotIn) {}
};

// ---------------------------------------------------------------------------
// Tree data
// ---------------------------------------------------------------------------

template <class Key, class Value, int Order>
class CBPTree final {
public:
    using Node = CBPTreeNode<Key, Value, Order>;
    using Index = CBPTreeIndex<Key, Value, Order>;
    using Leaf = CBPTreeLeaf<Key, Value, Order>;
    using Position = CBPTreePosition<Key, Value, Order>;
    using Sizes = CBPTreeSizes<Order>;

    // Most index levels the tree can ever have above its leaves. Every node
    // but the root holds at least the minimum of keys, so a tree with h index
    // levels has at least 2 * F^(h-1) leaves of at least L entries each
    // (F the fewest children of an index node that is not the root, L the
    // fewest entries of a leaf that is not the root). The entries are
    // distinct keys, and there cannot be more leaves than fit in memory.
    static constexpr int MaxIndexLevels()
    {
        constexpr std::uint64_t nAll = std::numeric_limits<std::uint64_t>::max();
        std::uint64_t nMaxEntries = nAll;
        using KeyLimits = std::numeric_limits<Key>;
        if constexpr (KeyLimits::is_integer && KeyLimits::digits < 63)
            nMaxEntries = std::uint64_t(1) << (KeyLimits::digits + (KeyLimits::is_signed ? 1 : 0));
        std::uint64_t nMaxLeaves = nMaxEntries / Sizes::nMinLeafKeys;
        if (nMaxLeaves > nAll / sizeof(Leaf))
            nMaxLeaves = nAll / sizeof(Leaf);
        const std::uint64_t nFanOut = std::uint64_t(Sizes::nMinIndexKeys) + 1;
        int h = 0;
        std::uint64_t nFewestLeaves = 2;  // fewest leaves under h + 1 index levels
        while (nFewestLeaves <= nMaxLeaves) {
            ++h;
            if (nFewestLeaves > nMaxLeaves / nFanOut)
                break;
            nFewestLeaves *= nFanOut;
        }
        return h;
    }

    static constexpr int nMaxIndexLevels = MaxIndexLevels();
    // At order 4 with 32-bit keys the bound is 19 levels: 4 billion keys fill
    // no more than that, so the fixed path stack of Insert always suffices.
    static_assert(nMaxIndexLevels >= 1 && nMaxIndexLevels <= 128);

    Node* m_pRoot;          // the root; owning
    Leaf* m_pFirstLeaf;     // the leftmost leaf, made by the constructor; not owning
    Position m_posBegin;    // (m_pFirstLeaf, 0)
    Position m_posEnd;      // (none, 0)
    // Index levels above the leaves: 0 while the root is a leaf, one more
    // with each new root. Every leaf lies this deep, so a descent counts
    // levels instead of asking each node what it is.
    int m_nIndexLevels;

    CBPTree()
        : m_pRoot(nullptr), m_pFirstLeaf(nullptr), m_posBegin(nullptr, 0), m_posEnd(nullptr, 0), m_nIndexLevels(0)
    {
        m_pFirstLeaf = new Leaf;
        m_pRoot = m_pFirstLeaf;
        m_posBegin = Position(m_pFirstLeaf, 0);
        m_posEnd = Position(nullptr, 0);
    }

    CBPTree(const CBPTree&) = delete;
    CBPTree& operator=(const CBPTree&) = delete;

    ~CBPTree() { delete m_pRoot; }

    virtual Node* GetRoot() { return m_pRoot; }

    // -----------------------------------------------------------------------
    // Operations
    // -----------------------------------------------------------------------

    // Inserts key with value; a present key keeps its value unless bOverwrite
    // is set or its entry is marked deleted. Always returns true.
    //
    // Every node that the insertion will need (one per split and one for a new
    // root) is allocated before the tree changes, and the value is copied
    // before anything moves. If either throws, the tree is left exactly as it
    // was and the exception passes on; after that point nothing can fail.
    bool Insert(const Key& key, const Value& value, bool bOverwrite)
    {
        Index* sp[nMaxIndexLevels];  // index nodes passed on the way down
        assert(m_nIndexLevels <= nMaxIndexLevels);
        const int nLevels = m_nIndexLevels;
        int nDepth = 0;
        Key k = key;
        Node* n = GetRoot();
        for (; nDepth < nLevels; ++nDepth) {
            Index* pIndex = static_cast<Index*>(n);
            sp[nDepth] = pIndex;
            n = pIndex->m_pChild[pIndex->FindChild(k)];
#if defined(__GNUC__)
            // A node spans two cache lines (its keys, then its children or
            // values); in a tree larger than the caches both are misses, and
            // asking for the second at once overlaps them.
            __builtin_prefetch(reinterpret_cast<const char*>(n) + 64);
#endif
        }
        Leaf* pLeaf = static_cast<Leaf*>(n);
        if (pLeaf->m_nCount < Sizes::nMaxKeys) {
            pLeaf->Leaf::Insert(k, value, bOverwrite);
            return true;
        }
        const int pos = pLeaf->FindPos(k);
        if (pos < pLeaf->m_nCount && pLeaf->m_Keys[pos] == k) {
            pLeaf->Leaf::Insert(k, value, bOverwrite);
            return true;
        }

        // The leaf is full and the key is new: the leaf splits, and so does
        // every full index node above it up to the first one with room.
        int nIndexSplits = 0;
        while (nIndexSplits < nDepth && sp[nDepth - 1 - nIndexSplits]->m_nCount == Sizes::nMaxKeys)
            ++nIndexSplits;
        const bool bNewRoot = nIndexSplits == nDepth;
        CSpareNodes spare;
        spare.pLeaf = new Leaf;
        for (; spare.nIndex < nIndexSplits + (bNewRoot ? 1 : 0); ++spare.nIndex)
            spare.apIndex[spare.nIndex] = new Index;

        const int nStatus = pLeaf->Leaf::Insert(k, value, bOverwrite);
        assert(nStatus == BPT_OVERFLOW);
        (void)nStatus;
        Node* pNew = pLeaf->SplitInto(k, spare.TakeLeaf());
        int nUsed = 0;
        while (nDepth > 0) {
            Index* pParent = sp[--nDepth];
            if (pParent->Index::Insert(k, pNew, false) != BPT_OVERFLOW) {
                assert(spare.nIndex == nUsed);
                return true;
            }
            pNew = pParent->SplitInto(k, spare.TakeIndex(nUsed++));
        }
        Index* pRoot = spare.TakeIndex(nUsed++);
        pRoot->m_nCount = 1;
        pRoot->m_Keys[0] = k;
        pRoot->m_pChild[0] = m_pRoot;
        pRoot->m_pChild[1] = pNew;
        m_pRoot = pRoot;
        ++m_nIndexLevels;
        assert(spare.nIndex == nUsed);
        return true;
    }

    // -----------------------------------------------------------------------
    // Verification and level walk
    // -----------------------------------------------------------------------

    // Calls fn(nLevel, nodes) for each level from the root (level 0) down to
    // the leaves, with the nodes of that level from left to right.
    template <class Fn>
    void ForEachLevel(Fn fn) const
    {
        std::vector<Node*> level{m_pRoot};
        for (int nLevel = 0; !level.empty(); ++nLevel) {
            fn(nLevel, std::as_const(level));
            std::vector<Node*> below;
            if (nLevel == m_nIndexLevels)
                break;  // the leaves
            for (Node* pNode : level) {
                Index* pIndex = static_cast<Index*>(pNode);
                for (int i = 0; i <= pIndex->m_nCount; ++i)
                    below.push_back(pIndex->m_pChild[i]);
            }
            level.swap(below);
        }
    }

    // The keys of every node, level by level: "[10]" + sep + "[4 7] [13 16]" ...
    std::string DumpKeys(const std::string& strLevelSep = "\n") const
    {
        std::ostringstream out;
        ForEachLevel([&](int nLevel, const std::vector<Node*>& level) {
            if (nLevel > 0)
                out << strLevelSep;
            for (std::size_t i = 0; i < level.size(); ++i) {
                out << (i > 0 ? " [" : "[");
                for (int j = 0; j < level[i]->m_nCount; ++j)
                    out << (j > 0 ? " " : "") << level[i]->m_Keys[j];
                out << ']';
            }
        });
        return out.str();
    }

    // Checks every invariant of the tree; returns an empty string when all
    // hold, otherwise what is wrong.
    std::string Verify() const
    {
        if (m_pRoot == nullptr || m_pFirstLeaf == nullptr)
            return "no root or no first leaf";
        if (m_posBegin.pLeaf != m_pFirstLeaf || m_posBegin.nSlot != 0)
            return "begin position is not the first slot of the first leaf";
        if (m_posEnd.pLeaf != nullptr || m_posEnd.nSlot != 0)
            return "end position is not (none, 0)";
        CVerifier verifier;
        verifier.Check(m_pRoot, 0, true);
        if (!verifier.strError.empty())
            return verifier.strError;
        if (verifier.nLeafDepth != m_nIndexLevels)
            return "leaves at depth " + std::to_string(verifier.nLeafDepth) + " where the tree counts " +
                   std::to_string(m_nIndexLevels) + " index levels";
        Leaf* pChain = m_pFirstLeaf;
        for (std::size_t i = 0; i < verifier.leaves.size(); ++i, pChain = pChain->m_pNext) {
            if (pChain != verifier.leaves[i])
                return "leaf chain differs from the leaves in tree order at leaf " + std::to_string(i);
            if (i > 0 && !(verifier.leaves[i - 1]->m_Keys[verifier.leaves[i - 1]->m_nCount - 1] < pChain->m_Keys[0]))
                return "leaf chain not ascending at leaf " + std::to_string(i);
        }
        if (pChain != nullptr)
            return "leaf chain runs past the last leaf";
        if (m_pRoot->CountKeys() != verifier.nEntries + verifier.nSeparators)
            return "CountKeys differs from entries plus separators";
        return std::string();
    }

private:
    // Nodes allocated for one insertion before the tree changes; whatever is
    // not taken is freed on the way out.
    struct CSpareNodes {
        Leaf* pLeaf = nullptr;
        Index* apIndex[nMaxIndexLevels + 1];
        int nIndex = 0;

        CSpareNodes() = default;
        CSpareNodes(const CSpareNodes&) = delete;
        CSpareNodes& operator=(const CSpareNodes&) = delete;
        ~CSpareNodes()
        {
            delete pLeaf;
            for (int i = 0; i < nIndex; ++i)
                delete apIndex[i];
        }
        Leaf* TakeLeaf() { return std::exchange(pLeaf, nullptr); }
        Index* TakeIndex(int i)
        {
            Index* pIndex = apIndex[i];
            apIndex[i] = nullptr;
            return pIndex;
        }
    };

    struct CVerifier {
        std::string strError;
        std::vector<Leaf*> leaves;
        int nLeafDepth = -1;
        int nEntries = 0;
        int nSeparators = 0;

        void Fail(const std::string& strWhat, Node* pNode)
        {
            if (strError.empty()) {
                std::ostringstream out;
                out << strWhat << " at node [";
                for (int j = 0; j < pNode->m_nCount && j < Sizes::nKeySlots; ++j)
                    out << (j > 0 ? " " : "") << pNode->m_Keys[j];
                out << ']';
                strError = out.str();
            }
        }

        // Checks the subtree of pNode, whose keys k must satisfy
        // *pLower <= k < *pUpper where those bounds exist.
        void Check(Node* pNode, int nDepth, bool bRoot, const Key* pLower = nullptr, const Key* pUpper = nullptr)
        {
            if (!strError.empty())
                return;
            const bool bLeaf = pNode->IsLeaf();
            const int nMin = bRoot ? (bLeaf ? 0 : 1) : (bLeaf ? Sizes::nMinLeafKeys : Sizes::nMinIndexKeys);
            if (pNode->m_nCount < nMin || pNode->m_nCount > Sizes::nMaxKeys)
                return Fail("key count " + std::to_string(pNode->m_nCount) + " out of bounds", pNode);
            for (int j = 1; j < pNode->m_nCount; ++j)
                if (!(pNode->m_Keys[j - 1] < pNode->m_Keys[j]))
                    return Fail("keys not strictly ascending", pNode);
            if (pNode->m_nCount > 0) {
                if (pLower != nullptr && pNode->m_Keys[0] < *pLower)
                    return Fail("key below the separator on its left", pNode);
                if (pUpper != nullptr && !(pNode->m_Keys[pNode->m_nCount - 1] < *pUpper))
                    return Fail("key not below the separator on its right", pNode);
            }
            if (bLeaf) {
                Leaf* pLeaf = static_cast<Leaf*>(pNode);
                if (nLeafDepth < 0)
                    nLeafDepth = nDepth;
                else if (nLeafDepth != nDepth)
                    return Fail("leaves at different depths", pNode);
                if (pLower != nullptr && !(pLeaf->m_Keys[0] == *pLower))
                    return Fail("separator is not the smallest key on its right", pNode);
                for (int j = pLeaf->m_nCount; j < Sizes::nKeySlots; ++j)
                    if (pLeaf->m_bDeleted[j])
                        return Fail("deletion mark on an empty slot", pNode);
                leaves.push_back(pLeaf);
                nEntries += pLeaf->m_nCount;
                return;
            }
            Index* pIndex = static_cast<Index*>(pNode);
            nSeparators += pIndex->m_nCount;
            // Each separator becomes the lower bound of the subtree on its
            // right and is handed down to that subtree's leftmost leaf, which
            // must start with it.
            for (int i = 0; i <= pIndex->m_nCount; ++i) {
                if (pIndex->m_pChild[i] == nullptr)
                    return Fail("missing child " + std::to_string(i), pNode);
                const Key* pLeft = i > 0 ? &pIndex->m_Keys[i - 1] : pLower;
                const Key* pRight = i < pIndex->m_nCount ? &pIndex->m_Keys[i] : pUpper;
                Check(pIndex->m_pChild[i], nDepth + 1, false, pLeft, pRight);
            }
        }
    };
};
