// Fuzz target for the B+ tree. The input is a program of tree operations,
// run on trees of order 4 (the program's) and of order 3 side by side with a
// std::map that says what each tree must hold. After every operation the tree
// must pass Verify and list exactly the map's entries along its leaf chain.
//
// Each operation starts with one byte:
//   bits 0-1  0 insert, 1 insert with overwrite, 2 mark deleted, 3 count keys
//   bit  2    the key follows as 4 bytes (any 32-bit value) instead of 1
//             (a signed byte, so that keys repeat and the tree gets deep)
//   bits 3-5  which of eight values an insert stores
//   bit  6    the insert's copy of the value fails (an exception, as when
//             memory runs out); the tree must then be exactly as before
#include "bptree.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

namespace {

// A value whose next copy can be made to fail.
class CFuzzValue {
public:
    static inline bool s_bFailNextCopy = false;

    CFuzzValue() = default;
    explicit CFuzzValue(std::string str) : m_str(std::move(str)) {}
    CFuzzValue(const CFuzzValue&) = delete;
    CFuzzValue& operator=(const CFuzzValue& other)
    {
        if (s_bFailNextCopy) {
            s_bFailNextCopy = false;
            throw std::runtime_error("value copy failed");
        }
        m_str = other.m_str;
        return *this;
    }
    CFuzzValue& operator=(CFuzzValue&& other) noexcept = default;

    const std::string& Get() const { return m_str; }

private:
    std::string m_str;
};

const CFuzzValue g_Values[8] = {
    CFuzzValue(""),
    CFuzzValue("Hyundai"),
    CFuzzValue("Audi"),
    CFuzzValue("Mercedez-Benz"),
    CFuzzValue("a value long enough to live on the heap, not inside the string"),
    CFuzzValue("\xed\x95\x9c\xea\xb8\x80"),
    CFuzzValue("x"),
    CFuzzValue(std::string(100, 'v')),
};

struct CEntry {
    int nValue;
    bool bDeleted;
};

class CReader {
public:
    CReader(const std::uint8_t* pData, std::size_t nSize) : m_pData(pData), m_nLeft(nSize) {}
    bool Empty() const { return m_nLeft == 0; }
    std::uint8_t Byte()
    {
        if (m_nLeft == 0)
            return 0;
        --m_nLeft;
        return *m_pData++;
    }
    std::int32_t Int32()
    {
        std::uint32_t u = 0;
        for (int i = 0; i < 4; ++i)
            u = (u << 8) | Byte();
        return static_cast<std::int32_t>(u);
    }

private:
    const std::uint8_t* m_pData;
    std::size_t m_nLeft;
};

[[noreturn]] void Fail(int nOrder, std::size_t nStep, const std::string& strWhat)
{
    std::fprintf(stderr, "order %d, operation %zu: %s\n", nOrder, nStep, strWhat.c_str());
    std::abort();
}

template <int Order>
class CCheckedTree {
public:
    using Tree = CBPTree<int, CFuzzValue, Order>;

    CCheckedTree() : m_pFirstLeaf(m_tree.m_pFirstLeaf) {}

    void Run(std::uint8_t op, int key, std::size_t nStep)
    {
        m_nStep = nStep;
        switch (op & 3) {
        case 0:
        case 1:
            Insert(key, (op >> 3) & 7, (op & 1) != 0, (op & 0x40) != 0);
            break;
        case 2:
            MarkDeleted(key);
            break;
        default:
            CountKeys();
            break;
        }
        Check();
    }

private:
    void Insert(int key, int nValue, bool bOverwrite, bool bFailCopy)
    {
        auto it = m_model.find(key);
        const bool bStores = it == m_model.end() || bOverwrite || it->second.bDeleted;
        CFuzzValue::s_bFailNextCopy = bFailCopy;
        bool bThrown = false;
        try {
            if (!m_tree.Insert(key, g_Values[nValue], bOverwrite))
                Fail(Order, m_nStep, "Insert returned false");
        } catch (const std::runtime_error&) {
            bThrown = true;
        }
        CFuzzValue::s_bFailNextCopy = false;
        if (bFailCopy && bStores) {
            if (!bThrown)
                Fail(Order, m_nStep, "an insert that stores a value made no copy of it");
            return;  // the tree must be as it was; Check compares it with the unchanged model
        }
        if (bThrown)
            Fail(Order, m_nStep, "an insert that stores nothing copied a value");
        if (it == m_model.end())
            m_model.emplace(key, CEntry{nValue, false});
        else if (bStores)
            it->second.nValue = nValue;  // the mark stays
    }

    void MarkDeleted(int key)
    {
        const int nStatus = LeafFor(key)->MarkDeleted(key);
        auto it = m_model.find(key);
        const int nExpected = it != m_model.end() ? BPT_OK : m_model.empty() ? BPT_EMPTY : BPT_NOT_FOUND;
        if (nStatus != nExpected)
            Fail(Order, m_nStep, "MarkDeleted returned " + std::to_string(nStatus) + ", expected " + std::to_string(nExpected));
        if (it != m_model.end())
            it->second.bDeleted = true;
    }

    // CountKeys of the root counts every entry and every separator.
    void CountKeys()
    {
        int nSeparators = 0;
        m_tree.ForEachLevel([&](int, const auto& level) {
            for (auto* pNode : level)
                if (!pNode->IsLeaf())
                    nSeparators += pNode->m_nCount;
        });
        const int nCount = m_tree.GetRoot()->CountKeys();
        if (nCount != static_cast<int>(m_model.size()) + nSeparators)
            Fail(Order, m_nStep, "CountKeys " + std::to_string(nCount) + " for " + std::to_string(m_model.size()) +
                                     " entries and " + std::to_string(nSeparators) + " separators");
    }

    typename Tree::Leaf* LeafFor(int key)
    {
        auto* pNode = m_tree.GetRoot();
        while (!pNode->IsLeaf()) {
            auto* pIndex = static_cast<typename Tree::Index*>(pNode);
            int pos = pIndex->FindPos(key);
            if (pos < pIndex->m_nCount && pIndex->m_Keys[pos] == key)
                ++pos;
            pNode = pIndex->m_pChild[pos];
        }
        return static_cast<typename Tree::Leaf*>(pNode);
    }

    void Check()
    {
        const std::string strError = m_tree.Verify();
        if (!strError.empty())
            Fail(Order, m_nStep, "Verify: " + strError);
        if (m_tree.m_pFirstLeaf != m_pFirstLeaf)
            Fail(Order, m_nStep, "the first leaf changed");
        auto it = m_model.begin();
        for (auto* pLeaf = m_tree.m_pFirstLeaf; pLeaf != nullptr; pLeaf = pLeaf->GetNext()) {
            for (int i = 0; i < pLeaf->m_nCount; ++i, ++it) {
                if (it == m_model.end())
                    Fail(Order, m_nStep, "the tree holds more entries than were inserted");
                if (pLeaf->m_Keys[i] != it->first)
                    Fail(Order, m_nStep, "key " + std::to_string(pLeaf->m_Keys[i]) + " where " + std::to_string(it->first) + " belongs");
                if (pLeaf->m_Values[i].Get() != g_Values[it->second.nValue].Get())
                    Fail(Order, m_nStep, "wrong value for key " + std::to_string(it->first));
                if (pLeaf->m_bDeleted[i] != it->second.bDeleted)
                    Fail(Order, m_nStep, "wrong deletion mark for key " + std::to_string(it->first));
            }
        }
        if (it != m_model.end())
            Fail(Order, m_nStep, "the tree lost key " + std::to_string(it->first));
    }

    Tree m_tree;
    typename Tree::Leaf* const m_pFirstLeaf;
    std::map<int, CEntry> m_model;
    std::size_t m_nStep = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    CCheckedTree<4> tree4;
    CCheckedTree<3> tree3;
    CReader reader(pData, nSize);
    for (std::size_t nStep = 0; !reader.Empty(); ++nStep) {
        const std::uint8_t op = reader.Byte();
        const int key = (op & 4) != 0 ? reader.Int32() : static_cast<std::int8_t>(reader.Byte());
        tree4.Run(op, key, nStep);
        tree3.Run(op, key, nStep);
    }
    return 0;
}
