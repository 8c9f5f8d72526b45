/*
 * Parses key lists, runs them against a B+ tree in batches and keeps a history from which the tree
 * after each step can be shown again. ParseKeyList makes tokens, CKeyBatchT walks them key by key,
 * and each key goes through CTreeHistoryT, which changes the caller's tree and stores a small
 * record. Stepping never touches that tree: the history replays its records into a tree of its
 * own, going back by undoing insertions or by starting again from empty. That works only if the
 * caller's tree starts empty and changes through the history alone. The remaining functions find
 * keys, estimate memory and word the results.
 */
#include "treeedit.h"

#include "memstatus.h"
#include "resource.h"
#include "resources.h"
#include "win32.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <iterator>
#include <limits>
#include <utility>

namespace {

// Keys are int and values CString throughout; only the order varies, over the values instantiated
// at the end.
template <int Order>
using TreeOf = CBPTree<int, CString, Order>;

bool IsSpace(WCHAR ch)
{
    // Besides the ASCII blanks, the no-break space (00A0) and the ideographic space (3000)
    // separate tokens, so pasted text parses as well.
    return ch == u' ' || ch == u'\t' || ch == u'\n' || ch == u'\r' || ch == u'\v' || ch == u'\f' || ch == 0x00A0 ||
           ch == 0x3000;
}

// A comma as the list may be typed: ASCII, full width, ideographic.
bool IsComma(WCHAR ch)
{
    return ch == u',' || ch == 0xFF0C || ch == 0x3001;
}

// Too large is kept apart from not a number because FaultOf turns the two into different messages.
enum class NumberResult { Ok, NotNumber, OutOfRange };

// A signed decimal number at text[i..], moving i past it.
NumberResult ReadNumber(std::u16string_view text, std::size_t& i, int& nValue)
{
    bool bNegative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        bNegative = text[i++] == u'-';
    const std::size_t nStart = i;
    // The sign is applied at the end, so the magnitude may reach 2^31, one more than the largest
    // int: -2147483648 is accepted and 2147483648 is not.
    long long nMagnitude = 0;
    bool bTooLarge = false;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        nMagnitude = nMagnitude * 10 + (text[i] - u'0');
        // Clamping keeps a very long run of digits from overflowing the 64-bit value, while the
        // loop goes on to the last digit so that i still ends up past the whole number.
        if (nMagnitude > (1LL << 31)) {
            bTooLarge = true;
            nMagnitude = 1LL << 31;
        }
    }
    // No digit was read, as for an empty text or a lone sign; i may already have moved past the
    // sign.
    if (i == nStart)
        return NumberResult::NotNumber;
    const long long nSigned = bNegative ? -nMagnitude : nMagnitude;
    if (bTooLarge || nSigned < std::numeric_limits<int>::min() || nSigned > std::numeric_limits<int>::max())
        return NumberResult::OutOfRange;
    nValue = static_cast<int>(nSigned);
    return NumberResult::Ok;
}

CKeyListFault FaultOf(NumberResult result)
{
    return result == NumberResult::OutOfRange ? CKeyListFault::OutOfRange : CKeyListFault::NotNumber;
}

// One token: a key, a range, or KEY=VALUE.
CKeyListFault ReadToken(std::u16string_view token, bool bAllowValues, CKeyToken& out)
{
    // The number takes its own sign first, so a minus after it can only mean a range: "-5--2"
    // reads -5, then the dash, then -2, and stands for the keys -5 to -2.
    std::size_t i = 0;
    NumberResult result = ReadNumber(token, i, out.nFirst);
    if (result != NumberResult::Ok)
        return FaultOf(result);
    out.nLast = out.nFirst;
    if (i == token.size())
        return CKeyListFault::None;
    if (token[i] == u'=') {
        if (!bAllowValues)
            return CKeyListFault::ValueNotAllowed;
        // All that follows the first '=' is the value, further signs included; "7=" gives key 7 an
        // empty value.
        out.bHasValue = true;
        out.strValue = CString(token.substr(i + 1));
        return CKeyListFault::None;
    }
    if (token[i] != u'-')
        return CKeyListFault::NotNumber;
    ++i;
    result = ReadNumber(token, i, out.nLast);
    if (result != NumberResult::Ok)
        return FaultOf(result);
    // Anything left after the second number spoils the token: "3-5x" and "3-5-7" are both refused.
    if (i != token.size())
        return CKeyListFault::NotNumber;
    // "5-3" is refused rather than swapped; "5-5" is a range of one key. Later code relies on
    // nLast never being below nFirst.
    if (out.nLast < out.nFirst)
        return CKeyListFault::Reversed;
    return CKeyListFault::None;
}

} // namespace

bool ParseKeyList(const CString& strText, bool bAllowValues, std::vector<CKeyToken>& tokens, CKeyListError& error,
                  bool bAllowEmpty)
{
    // The tokens are added to what the vector already holds, and on a fault those read before it
    // stay there, so a caller that needs all or nothing passes a vector of its own. Repeated keys
    // and overlapping ranges are kept as written.
    error = CKeyListError();
    const std::u16string_view text = strText.View();
    bool bAny = false;
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsSpace(text[i]) || IsComma(text[i])) {
            ++i;
            continue;
        }
        // A token ends at a space or a comma; a value (after '=') only at a space.
        std::size_t nEnd = i;
        // With values allowed, "5=a,b 7" splits into "5=a,b" and "7", as the comma belongs to the
        // value once '=' is passed. Without them the token ends at the comma, and "5=a" is then
        // refused for its value.
        bool bValue = false;
        while (nEnd < text.size() && !IsSpace(text[nEnd]) && (bValue || !IsComma(text[nEnd]))) {
            bValue = bValue || (bAllowValues && text[nEnd] == u'=');
            ++nEnd;
        }
        const std::u16string_view token = text.substr(i, nEnd - i);
        CKeyToken parsed;
        const CKeyListFault nFault = ReadToken(token, bAllowValues, parsed);
        if (nFault != CKeyListFault::None) {
            // Reading stops at the first fault, so the error names one token only.
            error.nFault = nFault;
            error.strToken = CString(token);
            return false;
        }
        tokens.push_back(std::move(parsed));
        bAny = true;
        i = nEnd;
    }
    // Text of nothing but blanks and commas ends up here too, and is a fault unless the caller
    // accepts an empty list.
    if (!bAny && !bAllowEmpty) {
        error.nFault = CKeyListFault::Empty;
        return false;
    }
    return true;
}

CString FormatKeyListError(const CKeyListError& error)
{
    const CString strQuoted = CString(u"\"") + error.strToken.ToDisplay() + u"\"";
    switch (error.nFault) {
    case CKeyListFault::None:
        return CString();
    case CKeyListFault::Empty:
        return AfxLoadText(IDS_KEYS_NONE);
    case CKeyListFault::NotNumber:
        return AfxFormatText(IDS_KEYS_NOT_KEY, strQuoted);
    case CKeyListFault::OutOfRange:
        return AfxFormatText(IDS_KEYS_OUT_OF_RANGE, strQuoted);
    case CKeyListFault::Reversed:
        return AfxFormatText(IDS_KEYS_REVERSED, strQuoted);
    case CKeyListFault::ValueNotAllowed:
        return AfxFormatText(IDS_KEYS_VALUE_NOT_ALLOWED, strQuoted);
    }
    return CString();
}

CString FormatStepCaption(long long nStep, long long nSteps, const CTreeStep& step)
{
    const auto Number = [](long long n) { return CString::FromUtf8(std::to_string(n)); };
    CString str = AfxFormatText(step.bDelete ? IDS_STEP_DELETE : IDS_STEP_INSERT,
                                Number(nStep) + u" / " + Number(nSteps), Number(step.nKey));
    // Puts a part's text and its count together through IDS_STEP_TIMES. The parts are appended
    // with nothing between them, so the resource texts must bring their own separators.
    const auto Times = [&](UINT nIDS, int n) {
        return AfxFormatText(IDS_STEP_TIMES, AfxLoadText(nIDS), Number(n));
    };
    // bDuplicate means that the step changed nothing: for a deletion the key was absent, for an
    // insertion it was already there. A single borrow or merge is told without a count, whereas
    // splits always show theirs.
    if (step.bDelete) {
        if (step.bDuplicate)
            str += AfxLoadText(IDS_STEP_ABSENT);
        if (step.nBorrows > 0)
            str += step.nBorrows > 1 ? Times(IDS_STEP_BORROW, step.nBorrows) : AfxLoadText(IDS_STEP_BORROW);
        if (step.nMerges > 0)
            str += step.nMerges > 1 ? Times(IDS_STEP_MERGE, step.nMerges) : AfxLoadText(IDS_STEP_MERGE);
        if (step.bRootShrank)
            str += AfxLoadText(IDS_STEP_ROOT_SHRANK);
        return str;
    }
    if (step.bDuplicate)
        str += AfxLoadText(IDS_STEP_PRESENT);
    if (step.nSplits > 0)
        str += Times(IDS_STEP_SPLITS, step.nSplits);
    if (step.bNewRoot)
        str += AfxLoadText(IDS_STEP_NEW_ROOT);
    return str;
}

CString FormatFindResult(int nKey, const CTreeFindResult& result)
{
    return AfxFormatText(result.bFound ? IDS_FIND_FOUND : IDS_FIND_ABSENT, CString::FromUtf8(std::to_string(nKey)),
                         CString::FromUtf8(std::to_string(result.GetVisited())));
}

CString FormatBatchResult(long long nNew, long long nPresent, bool bDelete)
{
    return AfxFormatText(bDelete ? IDS_KEYS_DELETED : IDS_KEYS_INSERTED, CString::FromUtf8(std::to_string(nNew)),
                         CString::FromUtf8(std::to_string(nPresent)));
}

long long CountKeyTokens(const std::vector<CKeyToken>& tokens)
{
    // The sum needs 64 bits: the range of all ints alone holds 4294967296 keys. A key listed twice
    // counts twice, as the batch takes it twice.
    long long nKeys = 0;
    for (const CKeyToken& token : tokens)
        nKeys += token.GetCount();
    return nKeys;
}

namespace {

// A step's record (CTreeHistoryT::CRecord, 16 bytes) three times over: the
// array it is in doubles, and the old one is freed once copied.
constexpr unsigned long long kHistoryBytesPerStep = 3 * 16;
// A key's share of an order-4 tree's nodes: 41 bytes with random keys, more
// with the half-full leaves a range leaves behind; the higher orders take less.
constexpr unsigned long long kTreeBytesPerKey = 48;

} // namespace

unsigned long long EstimateBatchBytes(long long nKeys, bool bDelete)
{
    // An inserted key is reckoned at 48 bytes of history and 48 of tree, so a million keys come to
    // 96000000 bytes. A deletion adds no nodes and takes only the history's half.
    const unsigned long long nPerKey = kHistoryBytesPerStep + (bDelete ? 0 : kTreeBytesPerKey);
    return nKeys <= 0 ? 0 : static_cast<unsigned long long>(nKeys) * nPerKey;
}

bool CheckBatchFits(long long nKeys, bool bDelete, CString& strError, unsigned long long nExtraBytes)
{
    // Each key is counted as new, even one already in the tree. The result is an estimate compared
    // with the memory available now; nothing is set aside for the batch.
    const unsigned long long nNeeded = EstimateBatchBytes(nKeys, bDelete) + nExtraBytes;
    const unsigned long long nAvailable = AfxGetAvailableMemory();
    if (nNeeded <= nAvailable)
        return true;
    // strError is written only on refusal and names the keys, the bytes needed and the bytes
    // available.
    strError = AfxFormatText(IDS_KEYS_TOO_MANY, CString::FromUtf8(std::to_string(nKeys)),
                             AfxFormatText(IDS_MEMORY_NEEDED, FormatByteSize(nNeeded), FormatByteSize(nAvailable)));
    return false;
}

CString FormatByteSize(unsigned long long nBytes)
{
    if (nBytes < 1024)
        return CString::FromUtf8(std::to_string(nBytes) + " B");
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    // The first division has already been made, so unit 0 is KB: 1536 bytes give "1.5 KB", and
    // 1048576 pass through 1024 KB to "1.0 MB". The bound on nUnit keeps the index inside the
    // table.
    double dValue = static_cast<double>(nBytes) / 1024;
    std::size_t nUnit = 0;
    while (dValue >= 1024 && nUnit + 1 < std::size(kUnits)) {
        dValue /= 1024;
        ++nUnit;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f %s", dValue, kUnits[nUnit]);
    return CString::FromUtf8(buf);
}

CString ChooseValue(const CValueChoice& value)
{
    switch (value.nKind) {
    case CValueChoice::Random:
        // Drawn anew at each call, so the keys of one random batch get differing values.
        return g_SampleValues[DrawRandomValueIndex()];
    case CValueChoice::Sample:
        // An index outside the table falls back to the first sample name instead of reading past
        // the array.
        return g_SampleValues[value.nSample >= 0 && value.nSample < kSampleValueCount ? value.nSample : 0];
    case CValueChoice::Text:
        return value.strText;
    }
    return CString();
}

// ---------------------------------------------------------------------------
// Find
// ---------------------------------------------------------------------------

template <int Order>
CTreeFindResult FindKeyT(TreeOf<Order>& tree, int nKey)
{
    using Node = CBPTreeNode<int, CString, Order>;
    using Index = CBPTreeIndex<int, CString, Order>;
    // Walks from the root to the leaf where nKey is or would be. The path holds bare node
    // pointers, good only while those nodes live, whereas pathKeys copies the keys, so DumpPath
    // can still print them after the tree has changed.
    CTreeFindResult result;
    Node* pNode = tree.GetRoot();
    for (int nLevel = 0;; ++nLevel) {
        result.path.push_back(pNode);
        result.pathKeys.emplace_back(pNode->m_Keys, pNode->m_Keys + pNode->m_nCount);
        // m_nIndexLevels counts the levels above the leaves, so the node at that level is a leaf
        // and must not be cast to an index node. With 0 levels the root itself is the leaf.
        if (nLevel == tree.m_nIndexLevels)
            break;
        Index* pIndex = static_cast<Index*>(pNode);
        pNode = pIndex->m_pChild[pIndex->FindChild(nKey)];
    }
    result.pLeaf = pNode;
    result.nSlot = pNode->FindPos(nKey);
    // For a key greater than all in the leaf the slot equals m_nCount, so the bound is tested
    // before the key is read.
    result.bFound = result.nSlot < pNode->m_nCount && pNode->m_Keys[result.nSlot] == nKey;
    return result;
}

CTreeHighlight CTreeFindResult::MakeHighlight() const
{
    // The nodes are marked by address, so the highlight fits only the tree it was found in, and
    // only until that tree changes.
    CTreeHighlight highlight;
    for (const void* pNode : path)
        highlight.AddMarks(pNode, CTreeHighlight::kPath);
    highlight.pEntryLeaf = pLeaf;
    highlight.nEntrySlot = nSlot;
    highlight.bEntryFound = bFound;
    return highlight;
}

std::string CTreeFindResult::DumpPath() const
{
    // One line per level, the root first: a root with 20 and 40 above a leaf with 25 and 30 gives
    // "[20 40]" and then "[25 30]".
    std::string out;
    for (const std::vector<int>& keys : pathKeys) {
        out += '[';
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i > 0)
                out += ' ';
            out += std::to_string(keys[i]);
        }
        out += "]\n";
    }
    return out;
}

// ---------------------------------------------------------------------------
// Insertion history
// ---------------------------------------------------------------------------

namespace {

// The path a descent for nKey takes: the nodes from the root, and the child
// slot taken below each index node.
template <int Order>
struct CDescent {
    using Node = CBPTreeNode<int, CString, Order>;
    using Index = CBPTreeIndex<int, CString, Order>;

    // As deep as the tree can be, without an allocation (a descent comes
    // with every insertion).
    template <class T, std::size_t N>
    struct CFixed {
        // There is no bounds check: the array must be large enough for the deepest path, and items
        // from nSize on are uninitialised.
        T items[N];
        std::size_t nSize = 0;
        void push_back(T item) { items[nSize++] = item; }
        T& back() { return items[nSize - 1]; }
        const T& back() const { return items[nSize - 1]; }
        std::size_t size() const { return nSize; }
        T& operator[](std::size_t i) { return items[i]; }
        const T& operator[](std::size_t i) const { return items[i]; }
    };
    // All the index levels a tree may have, and one more for the leaf.
    static constexpr std::size_t kMaxDepth = TreeOf<Order>::nMaxIndexLevels + 1;

    CFixed<Node*, kMaxDepth> nodes;  // root first, the leaf last
    CFixed<int, kMaxDepth> slots;    // slots[i]: the child of nodes[i] taken

    CDescent(TreeOf<Order>& tree, int nKey)
    {
        // slots ends up one shorter than nodes, since nothing is taken below the leaf; for a tree
        // that is a single leaf it is empty. The pointers hold only until the tree next changes.
        Node* pNode = tree.GetRoot();
        for (int nLevel = 0; nLevel < tree.m_nIndexLevels; ++nLevel) {
            Index* pIndex = static_cast<Index*>(pNode);
            nodes.push_back(pNode);
            slots.push_back(pIndex->FindChild(nKey));
            pNode = pIndex->m_pChild[slots.back()];
        }
        nodes.push_back(pNode);
    }

    // The node beside nodes[nDepth] at the same depth, to the right (nStep 1)
    // or the left (-1), or none at the edge of the tree.
    Node* Neighbour(std::size_t nDepth, int nStep) const
    {
        // Climbs from the parent until a step aside is possible; an index node with m_nCount keys
        // has m_nCount + 1 children, so slot m_nCount is still valid. With slots 0 and 2, one key
        // in the root and two in the node below, a step right from depth 2 finds no slot 3, moves
        // to the root's child 1 and goes down to that node's child 0.
        for (std::size_t nUp = nDepth; nUp-- > 0;) {
            const int nSlot = slots[nUp] + nStep;
            if (nSlot < 0 || nSlot > nodes[nUp]->m_nCount)
                continue;
            // One step aside at the lowest ancestor that has room for it,
            // then down its nearest edge.
            Node* pNode = static_cast<Index*>(nodes[nUp])->m_pChild[nSlot];
            for (std::size_t d = nUp + 1; d < nDepth; ++d) {
                Index* pIndex = static_cast<Index*>(pNode);
                pNode = pIndex->m_pChild[nStep > 0 ? 0 : pIndex->m_nCount];
            }
            return pNode;
        }
        return nullptr;
    }
};

// Takes an entry out of a leaf (that may hold one too many).
template <int Order>
void RemoveEntry(CBPTreeLeaf<int, CString, Order>* pLeaf, int nSlot)
{
    for (int i = nSlot; i + 1 < pLeaf->m_nCount; ++i) {
        pLeaf->m_Keys[i] = pLeaf->m_Keys[i + 1];
        pLeaf->m_Values[i] = std::move(pLeaf->m_Values[i + 1]);
        pLeaf->m_bDeleted[i] = pLeaf->m_bDeleted[i + 1];
    }
    --pLeaf->m_nCount;
    // The slot given up is emptied so that it doesn't hold on to its string; when the last entry
    // is the one removed, no move has cleared it.
    pLeaf->m_Values[pLeaf->m_nCount] = CString();
    pLeaf->m_bDeleted[pLeaf->m_nCount] = false;
}

// The reverse of a split below pParent: children nLeft and nLeft + 1 become
// one again (the right one's contents and the separator between them go
// back into the left one, which holds one key too many again as it did
// before the split), and pParent loses the separator and the right child,
// which goes back to tree's storage.
template <int Order>
CBPTreeNode<int, CString, Order>* Unsplit(CBPTree<int, CString, Order>& tree, CBPTreeIndex<int, CString, Order>* pParent,
                                          int nLeft)
{
    using Index = CBPTreeIndex<int, CString, Order>;
    using Leaf = CBPTreeLeaf<int, CString, Order>;
    auto* pLeft = pParent->m_pChild[nLeft];
    auto* pRight = pParent->m_pChild[nLeft + 1];
    if (pLeft->IsLeaf()) {
        Leaf* pL = static_cast<Leaf*>(pLeft);
        Leaf* pR = static_cast<Leaf*>(pRight);
        // nKeySlots is the room a node really has, which lets the joined node hold the extra key
        // for a moment. Undo takes an entry out of the leaf afterwards, or joins the children of
        // an index node, which brings it back to its size.
        assert(pL->m_nCount + pR->m_nCount <= CBPTreeSizes<Order>::nKeySlots);
        for (int j = 0; j < pR->m_nCount; ++j) {
            pL->m_Keys[pL->m_nCount + j] = pR->m_Keys[j];
            pL->m_Values[pL->m_nCount + j] = std::move(pR->m_Values[j]);
            pL->m_bDeleted[pL->m_nCount + j] = pR->m_bDeleted[j];
        }
        pL->m_nCount += pR->m_nCount;
        // The leaves are chained from left to right, so the right one has to leave the chain
        // before it is deleted. The parent's separator isn't copied back, as the leaves already
        // hold every key.
        pL->m_pNext = pR->m_pNext;
        pR->m_nCount = 0;
        tree.DeleteNode(pR);
    } else {
        Index* pL = static_cast<Index*>(pLeft);
        Index* pR = static_cast<Index*>(pRight);
        assert(pL->m_nCount + 1 + pR->m_nCount <= CBPTreeSizes<Order>::nKeySlots);
        // Between index nodes the separator exists only in the parent, so it comes down between
        // the two halves' keys. Left keys 10, separator 20 and right keys 30 become 10 20 30.
        pL->m_Keys[pL->m_nCount] = pParent->m_Keys[nLeft];
        for (int j = 0; j < pR->m_nCount; ++j)
            pL->m_Keys[pL->m_nCount + 1 + j] = pR->m_Keys[j];
        for (int j = 0; j <= pR->m_nCount; ++j) {
            pL->m_pChild[pL->m_nCount + 1 + j] = pR->m_pChild[j];
            // The child now belongs to the left node, so the right one gives up its pointer before
            // it is deleted.
            pR->m_pChild[j] = nullptr;
        }
        pL->m_nCount += 1 + pR->m_nCount;
        tree.DeleteNode(pR);
    }
    // With keys 10 20 30, children A B C D and nLeft 0, the loop leaves keys 20 30 and children A
    // C D, and the spare last pointer is cleared below. A parent with one key ends with none and a
    // single child, which Undo handles when it is the root.
    for (int i = nLeft; i + 1 < pParent->m_nCount; ++i) {
        pParent->m_Keys[i] = pParent->m_Keys[i + 1];
        pParent->m_pChild[i + 1] = pParent->m_pChild[i + 2];
    }
    pParent->m_pChild[pParent->m_nCount] = nullptr;
    --pParent->m_nCount;
    return pLeft;
}

} // namespace

template <int Order>
CTreeHistoryT<Order>::CTreeHistoryT() = default;

template <int Order>
CTreeHistoryT<Order>::~CTreeHistoryT()
{
    delete m_pStepTree;
}

template <int Order>
std::uint32_t CTreeHistoryT<Order>::ValueIndex(const CString& strValue)
{
    // The sample names are shared; any other value is kept once per run of
    // steps that use it (a batch's typed text).
    for (std::uint32_t i = 0; i < m_values.size() && i < kSampleValueCount + 1; ++i)
        if (m_values[i].SharesBufferWith(strValue) || m_values[i] == strValue)
            return i;
    // The first call fills the table with the shared values and then looks again; the table is no
    // longer empty, so it calls itself only once.
    if (m_values.empty()) {
        m_values.reserve(kSampleValueCount + 2);
        for (const CString& str : g_SampleValues)
            m_values.push_back(str);
        m_values.push_back(g_FirstValue);
        return ValueIndex(strValue);
    }
    // Only the newest of the other values is compared, which keeps this quick for long batches.
    // Typed texts a, b, a therefore take three entries, while a thousand keys with the same text
    // take one.
    if (m_values.size() > kSampleValueCount + 1 && m_values.back() == strValue)
        return static_cast<std::uint32_t>(m_values.size() - 1);
    m_values.push_back(strValue);
    return static_cast<std::uint32_t>(m_values.size() - 1);
}

template <int Order>
CTreeStep CTreeHistoryT<Order>::Insert(Tree& tree, int nKey, const CString& strValue)
{
    using Sizes = CBPTreeSizes<Order>;
    // Storing the value may allocate, so it happens here, before the tree changes.
    CRecord record{nKey, ValueIndex(strValue), 0, 0, 0};
    Reserve();

    // What the insertion will do, read off the path as Insert reads it: a
    // full leaf splits, and so does every full index node above it.
    const CDescent<Order> path(tree, nKey);
    auto* pLeaf = path.nodes.back();
    const int nPos = pLeaf->FindPos(nKey);
    // The key is already there: the step is still recorded and counted, but the tree keeps its old
    // value.
    if (nPos < pLeaf->m_nCount && pLeaf->m_Keys[nPos] == nKey) {
        record.nFlags = kDuplicate;
    } else if (pLeaf->m_nCount == Sizes::nMaxKeys) {
        // The leaf holds the key at nPos before it splits: the first
        // nLeafKeep entries stay.
        bool bRight = nPos >= Sizes::nLeafKeep;
        // Bit 0 of nRightHalves stands for the leaf and each higher bit for the split one level
        // up; a set bit means that the key went to the right half. With nLeafKeep 2, a key at
        // position 1 stays left and one at position 2 goes right.
        record.nSplits = 1;
        record.nRightHalves = bRight ? 1u : 0u;
        for (std::size_t d = path.slots.size(); d-- > 0 && path.nodes[d]->m_nCount == Sizes::nMaxKeys;) {
            // The half that holds the key is child slots[d] or the one after
            // it; the first nIndexKeep + 1 children stay.
            const int nChild = path.slots[d] + (bRight ? 1 : 0);
            // With nIndexKeep 1, children 0 and 1 stay in the left half and child 2 moves to the
            // right one.
            bRight = nChild > Sizes::nIndexKeep;
            assert(record.nSplits < 32);  // 2^31 nodes would not fit in memory
            record.nRightHalves |= (bRight ? 1u : 0u) << record.nSplits;
            ++record.nSplits;
        }
        // As many splits as nodes on the path means that the root split too, and the tree grows by
        // a level.
        if (record.nSplits == path.nodes.size())
            record.nFlags = kNewRoot;
    }
    if (!(record.nFlags & kDuplicate))
        tree.Insert(nKey, strValue, false);
    m_steps.push_back(record);
    return GetStep(GetCount());
}

template <int Order>
void CTreeHistoryT<Order>::Reserve()
{
    // Room for one more step before the tree changes, so that recording it
    // cannot fail after the change.
    if (m_steps.size() == m_steps.capacity())
        m_steps.reserve(m_steps.empty() ? 64 : m_steps.size() * 2);
    // Delete adds to m_deletes after the tree has changed, so that list needs its spare room
    // beforehand as well.
    if (m_deletes.size() == m_deletes.capacity())
        m_deletes.reserve(m_deletes.empty() ? 16 : m_deletes.size() * 2);
}

namespace {

// A deletion's record from its steps.
template <class Deletion>
void CountDeletion(const Deletion& deletion, std::uint32_t& nBorrows, std::uint8_t& nMerges, bool& bRootShrank)
{
    // Counted from zero, whatever the caller's variables held. Delete passes the record's
    // nRightHalves for the borrows and nSplits for the merges, as a deletion has no use for them
    // otherwise; GetStep reads them back the same way.
    nBorrows = 0;
    nMerges = 0;
    bRootShrank = false;
    for (int i = 0; i < deletion.nSteps; ++i) {
        nBorrows += deletion.aSteps[i].nStep == BPT_STEP_BORROWED ? 1 : 0;
        nMerges += deletion.aSteps[i].nStep == BPT_STEP_MERGED ? 1 : 0;
        bRootShrank = bRootShrank || deletion.aSteps[i].nStep == BPT_STEP_ROOT_SHRANK;
    }
}

} // namespace

template <int Order>
CTreeStep CTreeHistoryT<Order>::Delete(Tree& tree, int nKey)
{
    Reserve();
    CRecord record{nKey, 0, 0, 0, kDelete};
    typename Tree::CDeletion deletion;
    if (tree.Delete(nKey, &deletion)) {
        bool bRootShrank = false;
        CountDeletion(deletion, record.nRightHalves, record.nSplits, bRootShrank);
        if (bRootShrank)
            record.nFlags |= kRootShrank;
        // The number this step gets once it is pushed below. The list therefore stays in ascending
        // order, which DeletesBetween's binary search needs. A deletion that found no key isn't
        // listed, since going back over it changes nothing.
        m_deletes.push_back(GetCount() + 1);
    } else {
        record.nFlags |= kDuplicate;
    }
    m_steps.push_back(record);
    return GetStep(GetCount());
}

template <int Order>
bool CTreeHistoryT<Order>::DeletesBetween(long long nFrom, long long nTo) const
{
    // Looks for a deletion after nFrom and up to nTo, both in step numbers. With deletions at
    // steps 4 and 9, going from 8 back to 3 crosses one, but going from 8 back to 4 does not, as
    // step 4 stays done.
    const auto it = std::upper_bound(m_deletes.begin(), m_deletes.end(), nFrom);
    return it != m_deletes.end() && *it <= nTo;
}

template <int Order>
CTreeStep CTreeHistoryT<Order>::GetStep(long long nStep) const
{
    CTreeStep step;
    // Steps are numbered from 1; any other number gives a default step rather than an error.
    if (nStep < 1 || nStep > GetCount())
        return step;
    const CRecord& record = m_steps[static_cast<std::size_t>(nStep - 1)];
    step.nKey = record.nKey;
    step.bDuplicate = record.nFlags & kDuplicate;
    if (record.nFlags & kDelete) {
        step.bDelete = true;
        step.nBorrows = static_cast<int>(record.nRightHalves);
        step.nMerges = record.nSplits;
        step.bRootShrank = record.nFlags & kRootShrank;
        return step;
    }
    step.nSplits = record.nSplits;
    step.bNewRoot = record.nFlags & kNewRoot;
    return step;
}

template <int Order>
void CTreeHistoryT<Order>::Redo(Tree& tree, const CRecord& record, typename Tree::CDeletion* pDeletion)
{
    // pDeletion is left as it was here and for an insertion, so a caller must not read steps from
    // it in those cases.
    if (record.nFlags & kDuplicate)
        return;
    if (record.nFlags & kDelete)
        tree.Delete(record.nKey, pDeletion);
    else
        tree.Insert(record.nKey, m_values[record.nValue], false);
}

template <int Order>
void CTreeHistoryT<Order>::Undo(Tree& tree, const CRecord& record)
{
    using Index = CBPTreeIndex<int, CString, Order>;
    using Leaf = CBPTreeLeaf<int, CString, Order>;
    assert(!(record.nFlags & kDelete) || (record.nFlags & kDuplicate));  // TreeAfter rebuilds instead
    if (record.nFlags & kDuplicate)
        return;
    // The record must be the last step applied to this tree. The descent is made in the tree as it
    // is now, with the key in it, so the path runs through the halves that the splits made.
    const CDescent<Order> path(tree, record.nKey);
    const int nLevels = static_cast<int>(path.slots.size());
    CBPTreeNode<int, CString, Order>* pNode = path.nodes.back();
    if (record.nSplits > 0) {
        // From the highest split down: its two halves are neighbours under
        // a node that did not split (or the new root), and each merge gives
        // back the whole node whose two halves below are its neighbouring
        // children.
        const int nTop = nLevels - record.nSplits;  // the depth of the parent of the highest split
        assert(nTop >= 0);
        Index* pParent = static_cast<Index*>(path.nodes[static_cast<std::size_t>(nTop)]);
        int nChild = path.slots[static_cast<std::size_t>(nTop)];
        for (int nSplit = record.nSplits - 1; nSplit >= 0; --nSplit) {
            // The descent went to the half that holds the key; if that is the right one, the left
            // half is the child before it.
            const bool bRight = (record.nRightHalves >> nSplit) & 1u;
            pNode = Unsplit<Order>(tree, pParent, bRight ? nChild - 1 : nChild);
            if (nSplit == record.nSplits - 1 && (record.nFlags & kNewRoot)) {
                // The root the split made goes, and the whole node is the root again.
                assert(pParent == tree.m_pRoot && pParent->m_nCount == 0);
                tree.DeleteNode(pParent);
                tree.m_pRoot = pNode;
                // The level count has to fall together with the root, because each descent uses it
                // to tell index nodes from leaves.
                --tree.m_nIndexLevels;
            }
            if (nSplit > 0) {
                pParent = static_cast<Index*>(pNode);
                // The slots in path were taken before the halves were joined, so the child is
                // looked up again in the whole node.
                nChild = pParent->FindChild(record.nKey);
            }
        }
    }
    // Insert put the entry in and then split, so the entry comes out only after the halves are one
    // again. Without a split this is simply the leaf the descent reached.
    Leaf* pLeaf = static_cast<Leaf*>(pNode);
    const int nPos = pLeaf->FindPos(record.nKey);
    assert(nPos < pLeaf->m_nCount && pLeaf->m_Keys[nPos] == record.nKey);
    RemoveEntry<Order>(pLeaf, nPos);
}

template <int Order>
typename CTreeHistoryT<Order>::Tree& CTreeHistoryT<Order>::TreeAfter(long long nStep)
{
    // Steps outside the history are brought to its nearest end; step 0 is the empty tree.
    if (nStep < 0)
        nStep = 0;
    if (nStep > GetCount())
        nStep = GetCount();
    // Back from where the tree is, or forward from the empty tree, whichever
    // is shorter (and always over a deletion, which is not undone).
    if (m_pStepTree && nStep < m_nStepTreeAt &&
        (nStep < m_nStepTreeAt - nStep || DeletesBetween(nStep, m_nStepTreeAt)))
        ReleaseStepTree();
    // From step 100, a request for 90 undoes ten steps, while one for 40 starts again and takes
    // forty. If a deletion lies between, even going back one step starts from the empty tree.
    if (!m_pStepTree) {
        m_pStepTree = new Tree;
        m_nStepTreeAt = 0;
    }
    while (m_nStepTreeAt < nStep) {
        // m_steps counts from 0, so the entry at m_nStepTreeAt is the next step to take and the
        // one before it is the last step taken.
        Redo(*m_pStepTree, m_steps[static_cast<std::size_t>(m_nStepTreeAt)]);
        ++m_nStepTreeAt;
    }
    while (m_nStepTreeAt > nStep) {
        Undo(*m_pStepTree, m_steps[static_cast<std::size_t>(m_nStepTreeAt - 1)]);
        --m_nStepTreeAt;
    }
    return *m_pStepTree;
}

template <int Order>
CTreeHighlight CTreeHistoryT<Order>::StepHighlight(long long nStep)
{
    CTreeHighlight highlight;
    if (nStep < 1 || nStep > GetCount()) {
        // Nothing is marked, but the step tree is still moved to the nearest step, so that it can
        // be drawn.
        TreeAfter(nStep);
        return highlight;
    }
    const CRecord& record = m_steps[static_cast<std::size_t>(nStep - 1)];
    if (record.nFlags & kDelete) {
        // The nodes a deletion names are those of its own run: the step is
        // taken again from the tree before it.
        Tree& tree = TreeAfter(nStep - 1);
        typename Tree::CDeletion deletion;
        Redo(tree, record, &deletion);
        // Redo was called directly, so the position is advanced by hand; otherwise the next
        // TreeAfter would apply this deletion a second time.
        ++m_nStepTreeAt;
        // The key is gone, so this finds the leaf and slot where it would stand. Showing the same
        // deletion twice in a row replays from the empty tree, since the first showing left the
        // tree after it.
        const CTreeFindResult where = FindKeyT<Order>(tree, record.nKey);
        highlight.AddMarks(where.pLeaf, CTreeHighlight::kPath);
        highlight.pEntryLeaf = where.pLeaf;
        highlight.nEntrySlot = where.nSlot;
        highlight.bEntryFound = where.bFound;
        // A deletion that found no key never filled the record, so its steps are not looked at.
        for (int i = 0; !(record.nFlags & kDuplicate) && i < deletion.nSteps; ++i) {
            const auto& step = deletion.aSteps[i];
            switch (step.nStep) {
            case BPT_STEP_BORROWED:
                highlight.AddMarks(step.pNode, CTreeHighlight::kBorrowed);
                highlight.AddMarks(step.pSibling, CTreeHighlight::kLent);
                break;
            case BPT_STEP_MERGED:
                highlight.AddMarks(step.pNode, CTreeHighlight::kMerged);
                break;
            case BPT_STEP_ROOT_SHRANK:
                highlight.AddMarks(step.pNode, CTreeHighlight::kRootShrank);
                break;
            default:
                break;
            }
        }
        return highlight;
    }
    Tree& tree = TreeAfter(nStep);
    const CDescent<Order> path(tree, record.nKey);
    auto* pLeaf = path.nodes.back();
    highlight.AddMarks(pLeaf, CTreeHighlight::kPath);
    highlight.pEntryLeaf = pLeaf;
    highlight.nEntrySlot = pLeaf->FindPos(record.nKey);
    highlight.bEntryFound = true;
    for (int nSplit = 0; nSplit < record.nSplits; ++nSplit) {
        // Split 0 is the leaf's and each further one is a level higher: on a path of three nodes,
        // split 0 is at depth 2 and split 1 at depth 1.
        const std::size_t nDepth = path.nodes.size() - 1 - static_cast<std::size_t>(nSplit);
        const bool bRight = (record.nRightHalves >> nSplit) & 1u;
        highlight.AddMarks(path.nodes[nDepth], CTreeHighlight::kSplit);
        // The path holds the half with the key, and the other lies beside it on the side away from
        // the key's. If the parent split as well, the two may have different parents, which is why
        // the search isn't limited to siblings.
        if (auto* pOther = path.Neighbour(nDepth, bRight ? -1 : 1))
            highlight.AddMarks(pOther, CTreeHighlight::kSplit);
    }
    if (record.nFlags & kNewRoot)
        highlight.AddMarks(tree.m_pRoot, CTreeHighlight::kNewRoot);
    return highlight;
}

template <int Order>
void CTreeHistoryT<Order>::ReleaseStepTree()
{
    delete m_pStepTree;
    // The pointer and the position are reset together, since TreeAfter takes position 0 to mean an
    // empty tree.
    m_pStepTree = nullptr;
    m_nStepTreeAt = 0;
}

template <int Order>
std::size_t CTreeHistoryT<Order>::GetRecordBytes() const
{
    // Capacities are counted rather than sizes, as the spare room is memory held too. The texts of
    // the shared values and the step tree are left out.
    std::size_t nBytes = m_steps.capacity() * sizeof(CRecord) + m_deletes.capacity() * sizeof(long long) +
                         m_values.capacity() * sizeof(CString);
    for (std::size_t i = kSampleValueCount + 1; i < m_values.size(); ++i)
        nBytes += static_cast<std::size_t>(m_values[i].GetLength() + 1) * sizeof(WCHAR);
    return nBytes;
}

// ---------------------------------------------------------------------------
// Batch insert
// ---------------------------------------------------------------------------

template <int Order>
CKeyBatchT<Order>::CKeyBatchT(std::vector<CKeyToken> tokens, CValueChoice value)
    : m_tokens(std::move(tokens)), m_value(std::move(value)), m_nTotal(CountKeyTokens(m_tokens))
{
}

template <int Order>
CKeyBatchT<Order> CKeyBatchT<Order>::Deleting(std::vector<CKeyToken> tokens)
{
    // The default value choice is never used, because a deletion takes only the keys; values in
    // the tokens are ignored as well.
    CKeyBatchT batch(std::move(tokens), CValueChoice());
    batch.m_bDelete = true;
    return batch;
}

template <int Order>
bool CKeyBatchT<Order>::Run(Tree& tree, CTreeHistoryT<Order>& history, long long nMaxKeys)
{
    // The place is kept in m_nToken and m_nInToken, so the next call goes on where this one
    // stopped. With tokens 5-7 and 10 and two keys a call, the first takes 5 and 6 and returns
    // true, the second takes 7 and 10 and returns false.
    for (long long n = 0; n < nMaxKeys && !IsDone(); ++n) {
        const CKeyToken& token = m_tokens[m_nToken];
        // Ranges are never expanded into a list; the key is worked out from the token's first key
        // and the offset in it.
        const int nKey = static_cast<int>(token.nFirst + m_nInToken);
        const CTreeStep step = m_bDelete ? history.Delete(tree, nKey)
                                         : history.Insert(tree, nKey, token.bHasValue ? token.strValue
                                                                                      : ChooseValue(m_value));
        // Present means that the step changed nothing: the key was already there for an insert, or
        // absent for a delete.
        if (step.bDuplicate) {
            ++m_nPresent;
        } else {
            ++m_nNew;
            m_nLastNewKey = nKey;
        }
        ++m_nDone;
        // The offset goes back to 0 with each new token, or the next range would start in its
        // middle.
        if (++m_nInToken == token.GetCount()) {
            ++m_nToken;
            m_nInToken = 0;
        }
    }
    return !IsDone();
}

template <int Order>
void CKeyBatchT<Order>::RunAll(Tree& tree, CTreeHistoryT<Order>& history)
{
    // Run returns true as long as keys remain, so the loop ends with the last key; nothing can
    // cancel it in between.
    while (Run(tree, history, std::numeric_limits<long long>::max()))
        ;
}

// The template bodies are in this source file alone, so other sources can link only against the
// orders instantiated here.
#define KORVALITH_TREE_EDIT(Order)                                                                      \
    template class CTreeHistoryT<Order>;                                                                \
    template class CKeyBatchT<Order>;                                                                   \
    template CTreeFindResult FindKeyT<Order>(TreeOf<Order>&, int);
// A further order needs its own line in this list, or its users fail to link.
KORVALITH_TREE_EDIT(3)
KORVALITH_TREE_EDIT(4)
KORVALITH_TREE_EDIT(5)
KORVALITH_TREE_EDIT(6)
KORVALITH_TREE_EDIT(7)
KORVALITH_TREE_EDIT(8)
KORVALITH_TREE_EDIT(9)
KORVALITH_TREE_EDIT(10)
KORVALITH_TREE_EDIT(11)
KORVALITH_TREE_EDIT(12)
KORVALITH_TREE_EDIT(13)
KORVALITH_TREE_EDIT(14)
KORVALITH_TREE_EDIT(15)
KORVALITH_TREE_EDIT(16)
#undef KORVALITH_TREE_EDIT
