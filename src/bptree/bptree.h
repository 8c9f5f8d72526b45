// B+ tree held in memory: node types, the tree, insertion with splits that
// grow the tree upwards, deletion with borrowing and merging that shrinks it
// again, and a verification of the tree's invariants.
//
// Only the standard library is used; a program may pass one hint about the
// nodes' storage to its system (g_pfnBPTreeBlockHint). Keys need
// ordering (<) and equality (==); values need only a default (empty) value,
// assignment and destruction.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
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
    // of a split as one of its halves, insertions only add to it, and a
    // deletion that leaves it with fewer borrows or merges.
    static constexpr int nMinLeafKeys = nLeafMove < nLeafKeep ? nLeafMove : nLeafKeep;
    static constexpr int nMinIndexKeys = nIndexMove < nIndexKeep ? nIndexMove : nIndexKeep;

    static_assert(nLeafKeep >= 1 && nLeafMove >= 1 && nIndexKeep >= 1 && nIndexMove >= 1);
    static_assert(nLeafKeep <= nMaxKeys && nIndexKeep + 1 + nIndexMove == nKeySlots);

    // A deletion merges a node one short of its minimum with a sibling that
    // has no key to spare (an index node takes the separator between them
    // too): the result must fit a node at rest.
    static_assert((nMinLeafKeys - 1) + nMinLeafKeys <= nMaxKeys);
    static_assert((nMinIndexKeys - 1) + 1 + nMinIndexKeys <= nMaxKeys);
};

// ---------------------------------------------------------------------------
// Steps of a deletion
// ---------------------------------------------------------------------------

// What a deletion did to a node that it left short of its minimum, or to the
// root.
enum EBPTreeStep {
    BPT_STEP_BORROWED = 1,     // the node took one key from a sibling (through the parent for an index node)
    BPT_STEP_MERGED = 2,       // the node and a sibling became one node; the parent lost a separator
    BPT_STEP_ROOT_SHRANK = 3,  // the root index node was left with one child, which became the root
};

// ---------------------------------------------------------------------------
// Node types
// ---------------------------------------------------------------------------

template <class Key, class Value, int Order>
struct CBPTreeNode {
    using Sizes = CBPTreeSizes<Order>;

    Key m_Keys[Sizes::nKeySlots];  // ascending in slots 0 .. m_nCount - 1
    int m_nCount;                  // keys held, 0 .. Order + 1

    // Every key slot holds a key from the start, so that a scan may read the
    // slots past m_nCount (and count none of them).
    CBPTreeNode() : m_Keys{}, m_nCount(0) {}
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
            // Every slot is looked at, those past the count counting none, so
            // that the loop's length is the node's and not its count's, which
            // changes from node to node and would be a branch guessed wrong.
            const int nCount = m_nCount;
            int nLess = 0;
            for (int i = 0; i < Sizes::nKeySlots; ++i)
                nLess += (i < nCount) & (m_Keys[i] < key);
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
            const int nCount = m_nCount;
            int nNotGreater = 0;
            for (int i = 0; i < Sizes::nKeySlots; ++i)
                nNotGreater += (i < nCount) & !(key < m_Keys[i]);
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

    // Takes separator pos and the child right of it out of the node; the
    // child is not deleted.
    void RemoveAt(int pos)
    {
        assert(pos >= 0 && pos < m_nCount);
        for (int i = pos; i + 1 < m_nCount; ++i) {
            m_Keys[i] = std::move(m_Keys[i + 1]);
            m_pChild[i + 1] = m_pChild[i + 2];
        }
        --m_nCount;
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

    // Removes entry pos, its value and its mark; the entries after it move
    // one slot to the left. The slot left over is made empty anew, so the
    // removed value's storage is given back at once (a string assigned an
    // empty one may keep its buffer).
    void RemoveAt(int pos)
    {
        assert(pos >= 0 && pos < m_nCount);
        for (int i = pos; i + 1 < m_nCount; ++i) {
            m_Keys[i] = std::move(m_Keys[i + 1]);
            m_Values[i] = std::move(m_Values[i + 1]);
            m_bDeleted[i] = m_bDeleted[i + 1];
        }
        --m_nCount;
        Value& vacated = m_Values[m_nCount];
        if constexpr (std::is_nothrow_default_constructible_v<Value>) {
            vacated.~Value();
            ::new (static_cast<void*>(&vacated)) Value();
        } else {
            vacated = Value();
        }
        m_bDeleted[m_nCount] = false;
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
// Node storage
// ---------------------------------------------------------------------------

// The slots of one node kind of one tree, carved in turn out of blocks that
// the pool allocates (operator new) as the tree grows; a freed slot is the
// next one handed out. Each block holds a quarter of the slots before it
// (a few at first, at most nMaxBlockBytes), so that the slots not yet in use
// stay under a fifth of them, and a large tree makes about a hundred
// allocations where it has hundreds of thousands of nodes. Every block is
// given back with the pool, whatever its slots still hold: the tree destroys
// its nodes first.
//
// A tree larger than the caches misses the cache and the TLB at every level
// of a descent; its nodes packed densely (no heap header between them) into
// large blocks, which the program may have its system back by huge pages
// (g_pfnBPTreeBlockHint: a block of whole huge pages that the heap maps
// afresh, all of them but the first, which holds the heap's header and is
// touched before the hint), take fewer pages and TLB entries than nodes
// scattered over the heap.
//
// The hint: called with each block of a huge page or more, once allocated
// and before any of its slots is used, to tell the system how the program
// would have that memory backed (the program asks for huge pages). It must
// not throw, and may change how the memory is backed, never what it holds.
// None unless the program sets one before it makes trees.
using BPTreeBlockHint = void (*)(void* pBlock, std::size_t nBytes) noexcept;
inline BPTreeBlockHint g_pfnBPTreeBlockHint = nullptr;

template <std::size_t nSlotBytes, std::size_t nSlotAlign>
class CBPTreeNodePool {
public:
    static_assert(nSlotAlign >= alignof(void*) && nSlotBytes % nSlotAlign == 0);
    static_assert(nSlotAlign <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "blocks come from the plain operator new");

    // The kernel's huge page; a block of a huge page or more is whole huge
    // pages but for what a heap adds to a block it maps by itself, so that
    // such a mapping is whole huge pages too.
    static constexpr std::size_t nHugePageBytes = std::size_t(2) << 20;
    static constexpr std::size_t nHeapOverheadBytes = 64;
    static constexpr std::size_t nMaxBlockBytes = std::size_t(8) << 20;
    static constexpr std::size_t nFirstBlockSlots = 4;
    static constexpr std::size_t nGrowthDivisor = 4;

    CBPTreeNodePool() = default;
    CBPTreeNodePool(const CBPTreeNodePool&) = delete;
    CBPTreeNodePool& operator=(const CBPTreeNodePool&) = delete;

    ~CBPTreeNodePool()
    {
        while (m_pBlocks != nullptr)
            ::operator delete(std::exchange(m_pBlocks, m_pBlocks->pPrev));
    }

    void Swap(CBPTreeNodePool& other) noexcept
    {
        std::swap(m_pBlocks, other.m_pBlocks);
        std::swap(m_pFree, other.m_pFree);
        std::swap(m_pFresh, other.m_pFresh);
        std::swap(m_pFreshEnd, other.m_pFreshEnd);
        std::swap(m_nSlots, other.m_nSlots);
        std::swap(m_nBlocks, other.m_nBlocks);
        std::swap(m_nInUse, other.m_nInUse);
    }

    // Storage for one node; throws std::bad_alloc, with nothing changed,
    // when a new block is needed and cannot be had.
    void* Allocate()
    {
        if (m_pFree != nullptr) {
            ++m_nInUse;
            return std::exchange(m_pFree, m_pFree->pNext);
        }
        if (m_pFresh == m_pFreshEnd)
            AddBlock();
        ++m_nInUse;
        return std::exchange(m_pFresh, m_pFresh + nSlotBytes);
    }

    // A slot handed out by Allocate, its node destroyed.
    void Free(void* pSlot) noexcept
    {
        m_pFree = ::new (pSlot) CFree{m_pFree};
        --m_nInUse;
    }

    std::size_t CountBlocks() const { return m_nBlocks; }
    std::size_t CountSlots() const { return m_nSlots; }     // of every block
    std::size_t CountInUse() const { return m_nInUse; }     // handed out and not freed

private:
    struct CBlock {
        CBlock* pPrev;  // the block allocated before this one
    };
    struct CFree {
        CFree* pNext;
    };
    static constexpr std::size_t nHeaderBytes = (sizeof(CBlock) + nSlotAlign - 1) / nSlotAlign * nSlotAlign;

    void AddBlock()
    {
        std::size_t nBytes = nHeaderBytes + (m_nSlots / nGrowthDivisor) * nSlotBytes;
        if (nBytes > nMaxBlockBytes)
            nBytes = nMaxBlockBytes;
        const bool bHugePages = nBytes >= nHugePageBytes;
        if (bHugePages)
            nBytes = nBytes / nHugePageBytes * nHugePageBytes - nHeapOverheadBytes;
        std::size_t nSlots = (nBytes - nHeaderBytes) / nSlotBytes;
        if (nSlots < nFirstBlockSlots)
            nSlots = nFirstBlockSlots;
        nBytes = nHeaderBytes + nSlots * nSlotBytes;
        char* pMem = static_cast<char*>(::operator new(nBytes));
        m_pBlocks = ::new (pMem) CBlock{m_pBlocks};
        m_pFresh = pMem + nHeaderBytes;
        m_pFreshEnd = m_pFresh + nSlots * nSlotBytes;
        m_nSlots += nSlots;
        ++m_nBlocks;
        if (bHugePages && g_pfnBPTreeBlockHint != nullptr)
            g_pfnBPTreeBlockHint(pMem, nBytes);
    }

    CBlock* m_pBlocks = nullptr;  // the newest block, which names the one before
    CFree* m_pFree = nullptr;     // slots freed, the last first
    char* m_pFresh = nullptr;     // the newest block's slots never handed out
    char* m_pFreshEnd = nullptr;
    std::size_t m_nSlots = 0;     // slots of every block
    std::size_t m_nBlocks = 0;
    std::size_t m_nInUse = 0;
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
    // with each new root, one fewer when a root gives way to its child. Every leaf lies this deep, so a descent counts
    // levels instead of asking each node what it is.
    int m_nIndexLevels;
    // Where the tree's nodes live: every node of the tree, the first leaf
    // too, is made in these and goes back to them (DeleteNode); they go with
    // the tree.
    CBPTreeNodePool<sizeof(Leaf), alignof(Leaf)> m_leafPool;
    CBPTreeNodePool<sizeof(Index), alignof(Index)> m_indexPool;

    CBPTree()
        : m_pRoot(nullptr), m_pFirstLeaf(nullptr), m_posBegin(nullptr, 0), m_posEnd(nullptr, 0), m_nIndexLevels(0)
    {
        m_pFirstLeaf = NewLeaf();
        m_pRoot = m_pFirstLeaf;
        m_posBegin = Position(m_pFirstLeaf, 0);
        m_posEnd = Position(nullptr, 0);
    }

    CBPTree(const CBPTree&) = delete;
    CBPTree& operator=(const CBPTree&) = delete;

    // Every node is destroyed, each index node once its children are, and
    // the pools give their blocks back.
    ~CBPTree()
    {
        if constexpr (!std::is_trivially_destructible_v<Key> || !std::is_trivially_destructible_v<Value>)
            DestroySubtree(m_pRoot);
    }

    // Exchanges the contents of two trees; nodes name nothing of the tree
    // that holds them, so each keeps its nodes, its pools and its positions.
    void Swap(CBPTree& other) noexcept
    {
        std::swap(m_pRoot, other.m_pRoot);
        std::swap(m_pFirstLeaf, other.m_pFirstLeaf);
        std::swap(m_posBegin.pLeaf, other.m_posBegin.pLeaf);
        std::swap(m_posBegin.nSlot, other.m_posBegin.nSlot);
        std::swap(m_nIndexLevels, other.m_nIndexLevels);
        m_leafPool.Swap(other.m_leafPool);
        m_indexPool.Swap(other.m_indexPool);
    }

    // -----------------------------------------------------------------------
    // Nodes
    // -----------------------------------------------------------------------

    // An empty node in the tree's storage, not yet linked in; throws
    // std::bad_alloc when no storage can be had, having changed nothing.
    Leaf* NewLeaf() { return MakeNode<Leaf>(m_leafPool); }
    Index* NewIndex() { return MakeNode<Index>(m_indexPool); }

    // Destroys one node of this tree, its keys and values with it, and gives
    // its storage back. An index node's children are not its own any more
    // by then: they are not freed.
    void DeleteNode(Leaf* pLeaf) noexcept
    {
        pLeaf->~Leaf();
        m_leafPool.Free(pLeaf);
    }
    void DeleteNode(Index* pIndex) noexcept
    {
        pIndex->m_nCount = 0;
        pIndex->m_pChild[0] = nullptr;
        pIndex->~Index();
        m_indexPool.Free(pIndex);
    }

    // Blocks of storage the tree holds for its nodes, in use or not.
    std::size_t CountStorageBlocks() const { return m_leafPool.CountBlocks() + m_indexPool.CountBlocks(); }

    virtual Node* GetRoot() { return m_pRoot; }

    // One step of a deletion, for a caller that shows how the tree changed.
    // Every node named is alive when the deletion returns.
    struct CDeleteStep {
        EBPTreeStep nStep;
        // Levels above the leaves of the node that was short: 0 for a leaf.
        // For BPT_STEP_ROOT_SHRANK, the new root's.
        int nHeight;
        // BPT_STEP_BORROWED: the node that was short; BPT_STEP_MERGED: the
        // node that holds both halves now (the left one; the right one is
        // freed); BPT_STEP_ROOT_SHRANK: the new root.
        Node* pNode;
        // BPT_STEP_BORROWED: the sibling that lent; otherwise none.
        Node* pSibling;
        // The parent of both, whose separator changed or went away (as it
        // is when the deletion returns: a node that a merge above freed is
        // named by the node it went into); none for BPT_STEP_ROOT_SHRANK,
        // and when that parent was the root that then gave way.
        Index* pParent;
        // The sibling was the left one.
        bool bLeft;
    };

    // The steps of one deletion from the leaf upwards: at most one for each
    // level below the root and one for the root, so they fit without an
    // allocation.
    struct CDeletion {
        int nSteps = 0;
        CDeleteStep aSteps[nMaxIndexLevels + 1];
    };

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
            // A node spans several cache lines (its keys, then its children
            // or values: two at order 4); in a tree larger than the caches
            // each is a miss, and asking for them at once overlaps them. Of
            // an index node the descent reads the keys and one child.
            for (std::size_t nLine = 64; nLine < sizeof(Node) + 64; nLine += 64)
                __builtin_prefetch(reinterpret_cast<const char*>(n) + nLine);
#endif
        }
#if defined(__GNUC__)
        // Of a leaf the insert's shift touches every line.
        for (std::size_t nLine = sizeof(Node) + 64; nLine < sizeof(Leaf); nLine += 64)
            __builtin_prefetch(reinterpret_cast<const char*>(n) + nLine);
#endif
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
        CSpareNodes spare(*this);
        spare.pLeaf = NewLeaf();
        for (; spare.nIndex < nIndexSplits + (bNewRoot ? 1 : 0); ++spare.nIndex)
            spare.apIndex[spare.nIndex] = NewIndex();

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

    // Removes key with its value (marked deleted or not). Returns false, and
    // changes nothing, when no entry has key.
    //
    // A leaf left with fewer entries than its minimum takes one from a
    // sibling next to it under the same parent that has more than its
    // minimum, the left one first, and merges with one otherwise; an index
    // node left short does the same through its parent, up to the root. A
    // root index node left with one child gives way to that child. The
    // leftmost leaf stays the leftmost, since a merge keeps the left node.
    // Every separator stays the smallest key of its right subtree.
    //
    // Nothing is allocated, entries move rather than copy, and separators are
    // copies of keys, so for keys whose copy and values whose move do not
    // throw a deletion cannot fail. pDeletion, when given, receives the steps.
    bool Delete(const Key& key, CDeletion* pDeletion = nullptr)
    {
        if (pDeletion != nullptr)
            pDeletion->nSteps = 0;
        Index* sp[nMaxIndexLevels];  // index nodes passed on the way down
        int anSlot[nMaxIndexLevels];  // the child slot taken below each
        assert(m_nIndexLevels <= nMaxIndexLevels);
        const int nLevels = m_nIndexLevels;
        Node* n = m_pRoot;
        for (int nDepth = 0; nDepth < nLevels; ++nDepth) {
            Index* pIndex = static_cast<Index*>(n);
            sp[nDepth] = pIndex;
            anSlot[nDepth] = pIndex->FindChild(key);
            n = pIndex->m_pChild[anSlot[nDepth]];
        }
        Leaf* pLeaf = static_cast<Leaf*>(n);
        const int pos = pLeaf->FindPos(key);
        if (pos == pLeaf->m_nCount || !(pLeaf->m_Keys[pos] == key))
            return false;
        pLeaf->RemoveAt(pos);

        // Upwards while the node below is short: a borrowing leaves the
        // parent's count as it was and a merge takes one separator from it,
        // so only the parent can be short next.
        n = pLeaf;
        for (int nDepth = nLevels - 1; nDepth >= 0; --nDepth) {
            const int nHeight = nLevels - 1 - nDepth;
            if (n->m_nCount >= (nHeight == 0 ? Sizes::nMinLeafKeys : Sizes::nMinIndexKeys))
                break;
            if (nHeight == 0)
                RepairLeaf(sp[nDepth], anSlot[nDepth], pDeletion);
            else
                RepairIndex(sp[nDepth], anSlot[nDepth], nHeight, pDeletion);
            n = sp[nDepth];
        }
        if (m_nIndexLevels > 0 && m_pRoot->m_nCount == 0)
            ShrinkRoot(pDeletion);

        // A leaf's first key is also the separator left of its subtree
        // (unless the leaf is the leftmost under every ancestor). The repairs
        // keep such a separator ordering the keys around it, but only those
        // at the leaves set it anew: one that still holds the removed key
        // takes the smallest key right of it.
        if (pos == 0)
            ReplaceSeparator(key);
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
    // -----------------------------------------------------------------------
    // Rebalancing after a deletion
    // -----------------------------------------------------------------------

    static void Record(CDeletion* pDeletion, EBPTreeStep nStep, int nHeight, Node* pNode, Node* pSibling,
                       Index* pParent, bool bLeft)
    {
        if (pDeletion == nullptr)
            return;
        assert(pDeletion->nSteps < nMaxIndexLevels + 1);
        pDeletion->aSteps[pDeletion->nSteps++] = CDeleteStep{nStep, nHeight, pNode, pSibling, pParent, bLeft};
    }

    // Child nChild of pParent, a leaf, is one entry short.
    void RepairLeaf(Index* pParent, int nChild, CDeletion* pDeletion)
    {
        Leaf* pLeaf = static_cast<Leaf*>(pParent->m_pChild[nChild]);
        Leaf* pLeft = nChild > 0 ? static_cast<Leaf*>(pParent->m_pChild[nChild - 1]) : nullptr;
        Leaf* pRight = nChild < pParent->m_nCount ? static_cast<Leaf*>(pParent->m_pChild[nChild + 1]) : nullptr;
        if (pLeft != nullptr && pLeft->m_nCount > Sizes::nMinLeafKeys) {
            // The left sibling's last entry becomes this leaf's first.
            for (int i = pLeaf->m_nCount; i > 0; --i)
                MoveEntry(*pLeaf, i, *pLeaf, i - 1);
            MoveEntry(*pLeaf, 0, *pLeft, pLeft->m_nCount - 1);
            ++pLeaf->m_nCount;
            --pLeft->m_nCount;
            pLeft->m_bDeleted[pLeft->m_nCount] = false;
            pParent->m_Keys[nChild - 1] = pLeaf->m_Keys[0];
            Record(pDeletion, BPT_STEP_BORROWED, 0, pLeaf, pLeft, pParent, true);
        } else if (pRight != nullptr && pRight->m_nCount > Sizes::nMinLeafKeys) {
            // The right sibling's first entry becomes this leaf's last.
            MoveEntry(*pLeaf, pLeaf->m_nCount, *pRight, 0);
            ++pLeaf->m_nCount;
            for (int i = 0; i + 1 < pRight->m_nCount; ++i)
                MoveEntry(*pRight, i, *pRight, i + 1);
            --pRight->m_nCount;
            pRight->m_bDeleted[pRight->m_nCount] = false;
            pParent->m_Keys[nChild] = pRight->m_Keys[0];
            Record(pDeletion, BPT_STEP_BORROWED, 0, pLeaf, pRight, pParent, false);
        } else if (pLeft != nullptr) {
            MergeLeaves(pParent, nChild - 1);
            Record(pDeletion, BPT_STEP_MERGED, 0, pLeft, nullptr, pParent, true);
        } else {
            MergeLeaves(pParent, nChild);
            Record(pDeletion, BPT_STEP_MERGED, 0, pLeaf, nullptr, pParent, false);
        }
    }

    static void MoveEntry(Leaf& to, int nTo, Leaf& from, int nFrom)
    {
        to.m_Keys[nTo] = std::move(from.m_Keys[nFrom]);
        to.m_Values[nTo] = std::move(from.m_Values[nFrom]);
        to.m_bDeleted[nTo] = from.m_bDeleted[nFrom];
    }

    // The leaf right of separator nSep of pParent moves into the one left of
    // it, which takes its place in the leaf chain, and is freed.
    void MergeLeaves(Index* pParent, int nSep)
    {
        Leaf* pLeft = static_cast<Leaf*>(pParent->m_pChild[nSep]);
        Leaf* pRight = static_cast<Leaf*>(pParent->m_pChild[nSep + 1]);
        for (int i = 0; i < pRight->m_nCount; ++i)
            MoveEntry(*pLeft, pLeft->m_nCount + i, *pRight, i);
        pLeft->m_nCount += pRight->m_nCount;
        pLeft->m_pNext = pRight->m_pNext;
        pParent->RemoveAt(nSep);
        DeleteNode(pRight);
    }

    // Child nChild of pParent, an index node nHeight levels above the
    // leaves, is one key short.
    void RepairIndex(Index* pParent, int nChild, int nHeight, CDeletion* pDeletion)
    {
        Index* pIndex = static_cast<Index*>(pParent->m_pChild[nChild]);
        Index* pLeft = nChild > 0 ? static_cast<Index*>(pParent->m_pChild[nChild - 1]) : nullptr;
        Index* pRight = nChild < pParent->m_nCount ? static_cast<Index*>(pParent->m_pChild[nChild + 1]) : nullptr;
        if (pLeft != nullptr && pLeft->m_nCount > Sizes::nMinIndexKeys) {
            // The separator comes down in front, the left sibling's last
            // child comes over with it, and the sibling's last key goes up:
            // it is the smallest key of that child.
            pIndex->m_pChild[pIndex->m_nCount + 1] = pIndex->m_pChild[pIndex->m_nCount];
            for (int i = pIndex->m_nCount; i > 0; --i) {
                pIndex->m_Keys[i] = std::move(pIndex->m_Keys[i - 1]);
                pIndex->m_pChild[i] = pIndex->m_pChild[i - 1];
            }
            pIndex->m_Keys[0] = std::move(pParent->m_Keys[nChild - 1]);
            pIndex->m_pChild[0] = pLeft->m_pChild[pLeft->m_nCount];
            ++pIndex->m_nCount;
            pParent->m_Keys[nChild - 1] = std::move(pLeft->m_Keys[pLeft->m_nCount - 1]);
            --pLeft->m_nCount;
            Record(pDeletion, BPT_STEP_BORROWED, nHeight, pIndex, pLeft, pParent, true);
        } else if (pRight != nullptr && pRight->m_nCount > Sizes::nMinIndexKeys) {
            pIndex->m_Keys[pIndex->m_nCount] = std::move(pParent->m_Keys[nChild]);
            pIndex->m_pChild[pIndex->m_nCount + 1] = pRight->m_pChild[0];
            ++pIndex->m_nCount;
            pParent->m_Keys[nChild] = std::move(pRight->m_Keys[0]);
            pRight->m_pChild[0] = pRight->m_pChild[1];
            pRight->RemoveAt(0);
            Record(pDeletion, BPT_STEP_BORROWED, nHeight, pIndex, pRight, pParent, false);
        } else if (pLeft != nullptr) {
            MergeIndexes(pParent, nChild - 1);
            // The step below named this node, freed now, as its parent.
            if (pDeletion != nullptr && pDeletion->nSteps > 0) {
                CDeleteStep& below = pDeletion->aSteps[pDeletion->nSteps - 1];
                if (below.pParent == pIndex)
                    below.pParent = pLeft;
            }
            Record(pDeletion, BPT_STEP_MERGED, nHeight, pLeft, nullptr, pParent, true);
        } else {
            MergeIndexes(pParent, nChild);
            Record(pDeletion, BPT_STEP_MERGED, nHeight, pIndex, nullptr, pParent, false);
        }
    }

    // The index node right of separator nSep of pParent moves into the one
    // left of it behind that separator, and is freed.
    void MergeIndexes(Index* pParent, int nSep)
    {
        Index* pLeft = static_cast<Index*>(pParent->m_pChild[nSep]);
        Index* pRight = static_cast<Index*>(pParent->m_pChild[nSep + 1]);
        pLeft->m_Keys[pLeft->m_nCount] = std::move(pParent->m_Keys[nSep]);
        for (int i = 0; i < pRight->m_nCount; ++i)
            pLeft->m_Keys[pLeft->m_nCount + 1 + i] = std::move(pRight->m_Keys[i]);
        for (int i = 0; i <= pRight->m_nCount; ++i)
            pLeft->m_pChild[pLeft->m_nCount + 1 + i] = pRight->m_pChild[i];
        pLeft->m_nCount += 1 + pRight->m_nCount;
        pParent->RemoveAt(nSep);
        // Its children are the left node's now.
        DeleteNode(pRight);
    }

    // The root is an index node with no separator left: its one child
    // becomes the root.
    void ShrinkRoot(CDeletion* pDeletion)
    {
        Index* pOld = static_cast<Index*>(m_pRoot);
        m_pRoot = pOld->m_pChild[0];
        DeleteNode(pOld);
        --m_nIndexLevels;
        if (pDeletion == nullptr)
            return;
        for (int i = 0; i < pDeletion->nSteps; ++i)
            if (pDeletion->aSteps[i].pParent == pOld)
                pDeletion->aSteps[i].pParent = nullptr;
        Record(pDeletion, BPT_STEP_ROOT_SHRANK, m_nIndexLevels, m_pRoot, nullptr, nullptr, false);
    }

    // The separator equal to key, if an index node still holds one, becomes
    // the smallest key of the subtree right of it. Separators are distinct
    // and order the keys, so a descent by key meets it.
    void ReplaceSeparator(const Key& key)
    {
        Node* n = m_pRoot;
        for (int nDepth = 0; nDepth < m_nIndexLevels; ++nDepth) {
            Index* pIndex = static_cast<Index*>(n);
            const int pos = pIndex->FindPos(key);
            if (pos < pIndex->m_nCount && pIndex->m_Keys[pos] == key) {
                Node* pSmallest = pIndex->m_pChild[pos + 1];
                for (int nBelow = nDepth + 1; nBelow < m_nIndexLevels; ++nBelow)
                    pSmallest = static_cast<Index*>(pSmallest)->m_pChild[0];
                pIndex->m_Keys[pos] = pSmallest->m_Keys[0];
                return;
            }
            n = pIndex->m_pChild[pos];
        }
    }

    template <class TNode, class Pool>
    static TNode* MakeNode(Pool& pool)
    {
        void* pSlot = pool.Allocate();
        if constexpr (std::is_nothrow_default_constructible_v<TNode>) {
            return ::new (pSlot) TNode;
        } else {
            try {
                return ::new (pSlot) TNode;
            } catch (...) {
                pool.Free(pSlot);
                throw;
            }
        }
    }

    // Destroys pNode and every node under it, each asked what it is (a tree
    // that Verify has found damaged goes as well); their storage stays with
    // the pools, which go with the tree.
    static void DestroySubtree(Node* pNode) noexcept
    {
        if (pNode == nullptr)
            return;
        if (!pNode->IsLeaf()) {
            Index* pIndex = static_cast<Index*>(pNode);
            for (int i = 0; i <= pIndex->m_nCount && i < Sizes::nChildSlots; ++i)
                DestroySubtree(pIndex->m_pChild[i]);
            pIndex->m_nCount = 0;
            pIndex->m_pChild[0] = nullptr;
        }
        pNode->~Node();
    }

    // Nodes allocated for one insertion before the tree changes; whatever is
    // not taken is freed on the way out.
    struct CSpareNodes {
        CBPTree& tree;
        Leaf* pLeaf = nullptr;
        Index* apIndex[nMaxIndexLevels + 1];
        int nIndex = 0;

        explicit CSpareNodes(CBPTree& treeIn) : tree(treeIn) {}
        CSpareNodes(const CSpareNodes&) = delete;
        CSpareNodes& operator=(const CSpareNodes&) = delete;
        ~CSpareNodes()
        {
            // Given back in the order opposite to their making, so that the
            // pools' free slots are as they were.
            for (int i = nIndex - 1; i >= 0; --i)
                if (apIndex[i] != nullptr)
                    tree.DeleteNode(apIndex[i]);
            if (pLeaf != nullptr)
                tree.DeleteNode(pLeaf);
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
