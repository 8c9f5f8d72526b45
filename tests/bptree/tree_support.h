// Helpers shared by the tree tests: a value type that counts its instances,
// readers of a tree's contents and shape, and the orders under test.
#pragma once

#include "bptree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// A value with only what the tree may ask of it: a default (empty) value,
// assignment and destruction. Counts live instances; a copy can be made to
// fail after a countdown.
class CCountedValue {
public:
    static inline int s_nLive = 0;
    static inline int s_nCopyFailCountdown = 0;  // 0: never fail

    CCountedValue() { ++s_nLive; }
    explicit CCountedValue(int n) : m_n(n) { ++s_nLive; }
    CCountedValue(const CCountedValue&) = delete;
    ~CCountedValue() { --s_nLive; }

    CCountedValue& operator=(const CCountedValue& other)
    {
        if (s_nCopyFailCountdown > 0 && --s_nCopyFailCountdown == 0)
            throw std::runtime_error("value copy failed");
        m_n = other.m_n;
        return *this;
    }
    CCountedValue& operator=(CCountedValue&& other) noexcept
    {
        m_n = other.m_n;
        return *this;
    }

    int Get() const { return m_n; }

private:
    int m_n = 0;
};

// A key that is no arithmetic type, so that the tree takes the paths it
// keeps for strings and user types: a string that orders as the number it is
// made from (the number's bits with the sign flipped, in ten digits), shown
// as that number.
class CStringKey {
public:
    CStringKey(int n = 0)  // NOLINT: made from the tables' numbers
    {
        char digits[11];
        std::snprintf(digits, sizeof digits, "%010u", static_cast<unsigned>(n) ^ 0x80000000u);
        m_str = digits;
    }
    int Number() const { return static_cast<int>(static_cast<unsigned>(std::stoul(m_str)) ^ 0x80000000u); }
    bool operator<(const CStringKey& other) const { return m_str < other.m_str; }
    bool operator==(const CStringKey& other) const { return m_str == other.m_str; }
    friend std::ostream& operator<<(std::ostream& out, const CStringKey& key) { return out << key.Number(); }

private:
    std::string m_str;
};

inline int KeyNumber(int n) { return n; }
inline int KeyNumber(const CStringKey& key) { return key.Number(); }

// (key, value) of every entry along the leaf chain.
template <class Key, class Value, int Order>
std::vector<std::pair<Key, Value>> ChainEntries(const CBPTree<Key, Value, Order>& tree)
{
    std::vector<std::pair<Key, Value>> entries;
    for (auto* pLeaf = tree.m_pFirstLeaf; pLeaf != nullptr; pLeaf = pLeaf->m_pNext)
        for (int i = 0; i < pLeaf->m_nCount; ++i)
            entries.emplace_back(pLeaf->m_Keys[i], pLeaf->m_Values[i]);
    return entries;
}

// The leaf where key belongs, found by descending from the root.
template <class Key, class Value, int Order>
CBPTreeLeaf<Key, Value, Order>* LeafFor(CBPTree<Key, Value, Order>& tree, const std::type_identity_t<Key>& key)
{
    auto* pNode = tree.GetRoot();
    while (!pNode->IsLeaf()) {
        auto* pIndex = static_cast<CBPTreeIndex<Key, Value, Order>*>(pNode);
        int pos = pIndex->FindPos(key);
        if (pos < pIndex->m_nCount && pIndex->m_Keys[pos] == key)
            ++pos;
        pNode = pIndex->m_pChild[pos];
    }
    return static_cast<CBPTreeLeaf<Key, Value, Order>*>(pNode);
}

// Keys of the leaf chain, in chain order.
template <class Tree>
std::vector<int> ChainKeys(const Tree& tree)
{
    std::vector<int> keys;
    for (auto* pLeaf = tree.m_pFirstLeaf; pLeaf != nullptr; pLeaf = pLeaf->m_pNext)
        for (int i = 0; i < pLeaf->m_nCount; ++i)
            keys.push_back(KeyNumber(pLeaf->m_Keys[i]));
    return keys;
}

// Number of nodes in the tree.
template <class Tree>
int CountNodes(const Tree& tree)
{
    int nNodes = 0;
    tree.ForEachLevel([&](int, const auto& level) { nNodes += static_cast<int>(level.size()); });
    return nNodes;
}

// Empty nodes taken from the tree's storage, and kept (they hold nothing that
// needs destroying, and the storage goes with the tree), until every slot is
// in use: the next node the tree makes needs a new block.
template <class Tree>
void FillStorage(Tree& tree)
{
    while (tree.m_leafPool.CountInUse() < tree.m_leafPool.CountSlots())
        tree.NewLeaf();
    while (tree.m_indexPool.CountInUse() < tree.m_indexPool.CountSlots())
        tree.NewIndex();
}

// The tree's shape as one line: "[10] / [4 7] [13 16] / [1 2 3] ...".
template <class Tree>
std::string Shape(const Tree& tree)
{
    return tree.DumpKeys(" / ");
}

template <int N>
using OrderTag = std::integral_constant<int, N>;
using TestedOrders = ::testing::Types<OrderTag<2>, OrderTag<3>, OrderTag<4>, OrderTag<5>, OrderTag<64>>;
// Deletion rebalances by numbers that follow from the order in more ways
// (even and odd orders, leaves and index nodes with one key to spare or
// none), so it is run at every small order.
using DeletionOrders =
    ::testing::Types<OrderTag<2>, OrderTag<3>, OrderTag<4>, OrderTag<5>, OrderTag<6>, OrderTag<7>, OrderTag<8>,
                     OrderTag<9>, OrderTag<10>, OrderTag<11>, OrderTag<12>, OrderTag<13>, OrderTag<14>,
                     OrderTag<15>, OrderTag<16>, OrderTag<64>>;

// The steps of a deletion as one line: "merged leaf left, merged 1 left,
// root shrank to 1" (heights above the leaves).
template <class Deletion>
std::string StepsOf(const Deletion& deletion)
{
    std::string strSteps;
    for (int i = 0; i < deletion.nSteps; ++i) {
        const auto& step = deletion.aSteps[i];
        const std::string strHeight = step.nHeight == 0 ? "leaf" : std::to_string(step.nHeight);
        strSteps += i > 0 ? ", " : "";
        if (step.nStep == BPT_STEP_ROOT_SHRANK)
            strSteps += "root shrank to " + strHeight;
        else
            strSteps += std::string(step.nStep == BPT_STEP_BORROWED ? "borrowed " : "merged ") + strHeight +
                        (step.bLeft ? " left" : " right");
    }
    return strSteps;
}
