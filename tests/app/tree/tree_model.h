// An independent model of the program's B+ tree for the tests of chosen
// keys: nodes as vectors, insertion by recursion, the split sizes written
// out from the rules (a leaf of Order + 1 entries keeps the first
// (Order + 2) / 2 and its right half's first key goes up; an index node of
// Order + 1 keys keeps the first Order / 2, passes the next one up and
// moves the rest). It shares no code with the tree it checks.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

class CTreeModel {
public:
    explicit CTreeModel(int nOrder) : m_nOrder(nOrder), m_root(std::make_unique<Node>()) {}

    // What one insertion did.
    struct Result {
        bool bDuplicate = false;
        int nSplits = 0;
        bool bNewRoot = false;
    };

    Result Insert(int nKey)
    {
        Result result;
        std::unique_ptr<Node> pRight;
        int nUp = 0;
        if (!InsertBelow(*m_root, nKey, result, pRight, nUp))
            return result;
        if (pRight) {
            auto pRoot = std::make_unique<Node>();
            pRoot->bLeaf = false;
            pRoot->keys = {nUp};
            pRoot->children.push_back(std::move(m_root));
            pRoot->children.push_back(std::move(pRight));
            m_root = std::move(pRoot);
            result.bNewRoot = true;
        }
        return result;
    }

    // "[10]\n[4 7] [13 16]": the keys of every node, level by level.
    std::string Dump() const
    {
        std::string out;
        std::vector<const Node*> level{m_root.get()};
        while (!level.empty()) {
            if (!out.empty())
                out += '\n';
            std::vector<const Node*> below;
            for (std::size_t i = 0; i < level.size(); ++i) {
                out += i ? " [" : "[";
                for (std::size_t j = 0; j < level[i]->keys.size(); ++j) {
                    out += j ? " " : "";
                    out += std::to_string(level[i]->keys[j]);
                }
                out += ']';
                for (const auto& pChild : level[i]->children)
                    below.push_back(pChild.get());
            }
            level.swap(below);
        }
        return out;
    }

    // The nodes from the root to the leaf a search for nKey visits, each as
    // its keys "[..]", and whether the key is there.
    std::vector<std::string> Path(int nKey, bool& bFound) const
    {
        std::vector<std::string> path;
        const Node* pNode = m_root.get();
        for (;;) {
            std::string keys = "[";
            for (std::size_t j = 0; j < pNode->keys.size(); ++j) {
                keys += j ? " " : "";
                keys += std::to_string(pNode->keys[j]);
            }
            path.push_back(keys + "]");
            if (pNode->bLeaf)
                break;
            const auto it = std::upper_bound(pNode->keys.begin(), pNode->keys.end(), nKey);
            pNode = pNode->children[static_cast<std::size_t>(it - pNode->keys.begin())].get();
        }
        bFound = std::binary_search(pNode->keys.begin(), pNode->keys.end(), nKey);
        return path;
    }

private:
    struct Node {
        bool bLeaf = true;
        std::vector<int> keys;
        std::vector<std::unique_ptr<Node>> children;
    };

    // Inserts below pNode; a split leaves its right half in pRight and the
    // key that goes up in nUp. False for a duplicate.
    bool InsertBelow(Node& node, int nKey, Result& result, std::unique_ptr<Node>& pRight, int& nUp)
    {
        const auto it = std::lower_bound(node.keys.begin(), node.keys.end(), nKey);
        if (node.bLeaf) {
            if (it != node.keys.end() && *it == nKey) {
                result.bDuplicate = true;
                return false;
            }
            node.keys.insert(it, nKey);
            if (static_cast<int>(node.keys.size()) > m_nOrder) {
                const std::size_t nKeep = static_cast<std::size_t>((m_nOrder + 2) / 2);
                pRight = std::make_unique<Node>();
                pRight->keys.assign(node.keys.begin() + static_cast<long>(nKeep), node.keys.end());
                node.keys.resize(nKeep);
                nUp = pRight->keys.front();
                ++result.nSplits;
            }
            return true;
        }
        const std::size_t nChild = static_cast<std::size_t>(
            std::upper_bound(node.keys.begin(), node.keys.end(), nKey) - node.keys.begin());
        std::unique_ptr<Node> pChildRight;
        int nChildUp = 0;
        if (!InsertBelow(*node.children[nChild], nKey, result, pChildRight, nChildUp))
            return false;
        if (!pChildRight)
            return true;
        node.keys.insert(node.keys.begin() + static_cast<long>(nChild), nChildUp);
        node.children.insert(node.children.begin() + static_cast<long>(nChild) + 1, std::move(pChildRight));
        if (static_cast<int>(node.keys.size()) > m_nOrder) {
            const std::size_t nKeep = static_cast<std::size_t>(m_nOrder / 2);
            pRight = std::make_unique<Node>();
            pRight->bLeaf = false;
            nUp = node.keys[nKeep];
            pRight->keys.assign(node.keys.begin() + static_cast<long>(nKeep) + 1, node.keys.end());
            for (std::size_t i = nKeep + 1; i < node.children.size(); ++i)
                pRight->children.push_back(std::move(node.children[i]));
            node.keys.resize(nKeep);
            node.children.resize(nKeep + 1);
            ++result.nSplits;
        }
        return true;
    }

    int m_nOrder;
    std::unique_ptr<Node> m_root;
};
