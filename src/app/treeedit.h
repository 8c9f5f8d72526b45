// Building the tree one means: chosen keys, finding a key, and every step
// of the insertion history, without a document, a view or a toolkit.
//
// What is here, and who uses it:
//   - ParseKeyList: the key syntax of the insert dialog and of --keys.
//   - CKeyBatchT: a batch insert, run in slices so that a window can show
//     its progress and stop it between two slices (what went in stays).
//   - FindKeyT: the path a search takes from the root to a leaf.
//   - CTreeHistoryT: every insertion since start-up, and the tree as it was
//     after any of them.
//   - CTreeFindResult::MakeHighlight, CTreeHistoryT::StepHighlight: what
//     the drawing marks (CTreeHighlight, korvalithtree.h).
//
// Everything is a template over the tree's order, instantiated for orders
// 3 to 16 in treeedit.cpp; the window uses order 4, the names without "T"
// (CTreeHistory, CKeyBatch, FindKey). Node pointers handed out (in a find
// result, a highlight) are valid until the tree they point into changes.
//
// Nothing here throws but std::bad_alloc, and an operation that runs out
// of memory leaves the tree and the history as they were.
#pragma once

#include "korvalithtree.h"

#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Key lists
// ---------------------------------------------------------------------------

// The key syntax: tokens separated by white space or commas, each one key
// ("-7", "+12"), or a range of keys in ascending order, both ends included
// ("1-100", "-50--40", "-3-3"), or, where values are allowed (the
// terminal's --keys), one key with its value ("17=Volvo"; the value runs
// to the next white space, commas included, and may be empty). Keys are
// 32-bit signed decimal numbers.
struct CKeyToken {
    int nFirst = 0;
    int nLast = 0;           // nFirst for one key
    bool bHasValue = false;  // KEY=VALUE: nFirst == nLast
    CString strValue;

    long long GetCount() const { return static_cast<long long>(nLast) - nFirst + 1; }
};

enum class CKeyListFault {
    None,
    Empty,            // no token at all (strToken empty)
    NotNumber,        // not a key, a range or KEY=VALUE
    OutOfRange,       // a number outside -2147483648 .. 2147483647
    Reversed,         // a range whose first key is greater than its last
    ValueNotAllowed,  // KEY=VALUE where only keys are taken
};

struct CKeyListError {
    CKeyListFault nFault = CKeyListFault::None;
    CString strToken;  // the token at fault, as it was written
};

// Appends the tokens of strText to tokens. Returns false at the first
// token at fault, with error naming it (tokens then holds those before it);
// an empty or blank text is CKeyListFault::Empty unless bAllowEmpty (the
// pieces of a longer list: a blank line of a file).
bool ParseKeyList(const CString& strText, bool bAllowValues, std::vector<CKeyToken>& tokens, CKeyListError& error,
                  bool bAllowEmpty = false);

// The one line a user is told about a fault: in Korean, naming the token.
CString FormatKeyListError(const CKeyListError& error);

// The keys of the tokens, all ranges counted in full (up to 2^32 per token).
long long CountKeyTokens(const std::vector<CKeyToken>& tokens);

// The most memory a batch of nKeys keys takes as it goes: each step's record
// in the history (with the history's array growing, the old array beside
// the new one), and for an insert each key's share of the tree's nodes.
unsigned long long EstimateBatchBytes(long long nKeys, bool bDelete);

// Whether a batch of nKeys keys fits in the memory left (nExtraBytes more
// held beside it); false with one line in strError saying how many keys,
// how much memory they would take and how much there is. A list beyond it
// is refused before anything is done rather than left to run the system
// out of memory.
bool CheckBatchFits(long long nKeys, bool bDelete, CString& strError, unsigned long long nExtraBytes = 0);

// A number of bytes as a user reads it: "512 B", "3.4 MB", "190.0 GB".
CString FormatByteSize(unsigned long long nBytes);

// ---------------------------------------------------------------------------
// Values
// ---------------------------------------------------------------------------

// The value a batch gives its keys (a token's own KEY=VALUE wins).
struct CValueChoice {
    enum Kind {
        Random,  // one of the twelve sample names, drawn for each key as the random-insert command draws it
        Sample,  // g_SampleValues[nSample]
        Text,    // strText as typed
    };
    Kind nKind = Random;
    int nSample = 0;  // 0 .. 11
    CString strText;
};

// ---------------------------------------------------------------------------
// Find
// ---------------------------------------------------------------------------

struct CTreeFindResult {
    // The nodes from the root to the leaf, root first (every index node on
    // the way, then the leaf): as many as were visited.
    std::vector<const void*> path;
    std::vector<std::vector<int>> pathKeys;  // the keys of each, in the same order
    const void* pLeaf = nullptr;             // path.back()
    int nSlot = 0;                           // the key's line in the leaf, or where it would go
    bool bFound = false;

    int GetVisited() const { return static_cast<int>(path.size()); }
    // Every node of the path marked kPath, and the entry (or its place).
    CTreeHighlight MakeHighlight() const;
    // The keys of each node of the path, one line each from the root:
    // "[500]\n[120 310 420]\n".
    std::string DumpPath() const;
};

template <int Order>
CTreeFindResult FindKeyT(CBPTree<int, CString, Order>& tree, int nKey);

// ---------------------------------------------------------------------------
// Insertion history
// ---------------------------------------------------------------------------

// One insertion or deletion as it happened.
struct CTreeStep {
    int nKey = 0;
    bool bDelete = false;     // a deletion (Delete); an insertion otherwise
    bool bDuplicate = false;  // an insertion of a key that was there, or a deletion of one that was not: nothing changed
    int nSplits = 0;          // an insertion's nodes that split, the leaf included (0 .. levels)
    bool bNewRoot = false;    // an insertion's root split and a new root was made
    int nBorrows = 0;         // a deletion's nodes that took a key from a sibling
    int nMerges = 0;          // a deletion's nodes that merged with a sibling
    bool bRootShrank = false; // a deletion left the root index with one child, which became the root
};

// Every insertion and deletion in one tree since it was made, in order, and
// the tree as it was after any of them.
//
// Each insertion into the live tree goes through Insert, each deletion
// through Delete, which record what they did (16 bytes a step). The tree of
// an older step is a second tree the history keeps: it is moved there from
// wherever it was shown last, one step forward or one insertion undone
// backward at a time (each undone exactly, splits merged back, a new root
// taken away), or rebuilt from the empty tree when that is shorter. So a
// step to a neighbouring step costs one insertion, whatever the size of the
// history, and any step costs at most half the history's steps. A deletion
// is not undone: a step back over one rebuilds from the empty tree.
template <int Order>
class CTreeHistoryT {
public:
    using Tree = CBPTree<int, CString, Order>;

    CTreeHistoryT();
    ~CTreeHistoryT();
    CTreeHistoryT(const CTreeHistoryT&) = delete;
    CTreeHistoryT& operator=(const CTreeHistoryT&) = delete;

    // Inserts nKey with strValue into tree (never replacing a present
    // key's value) and records the step. tree must be the one every earlier
    // step went into, with nothing else inserted meanwhile.
    CTreeStep Insert(Tree& tree, int nKey, const CString& strValue);
    // Deletes nKey from tree (CBPTree::Delete) and records the step, also
    // when the key is not there.
    CTreeStep Delete(Tree& tree, int nKey);

    // Steps recorded, numbered 1 .. GetCount().
    long long GetCount() const { return static_cast<long long>(m_steps.size()); }
    CTreeStep GetStep(long long nStep) const;

    // The tree as it was after step nStep (0: before the first, an empty
    // tree). The history owns it; it stays as it is until the next call of
    // TreeAfter or ReleaseStepTree.
    Tree& TreeAfter(long long nStep);

    // What step nStep did, marked on TreeAfter(nStep): the inserted key's
    // entry (its leaf kPath), the nodes that split with the nodes they split
    // into (kSplit), and the new root (kNewRoot); for a deletion, the place
    // where the key was (its leaf kPath), the nodes that borrowed (kBorrowed)
    // and lent (kLent), the nodes that merged (kMerged), and the root left
    // when the root shrank (kRootShrank). Calls TreeAfter(nStep).
    CTreeHighlight StepHighlight(long long nStep);

    // Frees the tree of the steps (the window's step view was closed).
    void ReleaseStepTree();

    // Bytes held for the recorded steps and values (not the step tree).
    std::size_t GetRecordBytes() const;

private:
    struct CRecord {
        int nKey;
        std::uint32_t nValue;  // index into m_values (an insertion's)
        // An insertion's bit i: at the i-th split from the leaf up, the key
        // ended in the right half. A deletion's borrows.
        std::uint32_t nRightHalves;
        std::uint8_t nSplits;  // an insertion's splits, a deletion's merges
        std::uint8_t nFlags;   // kDuplicate, kNewRoot, kDelete, kRootShrank
    };
    static constexpr std::uint8_t kDuplicate = 1;
    static constexpr std::uint8_t kNewRoot = 2;
    static constexpr std::uint8_t kDelete = 4;
    static constexpr std::uint8_t kRootShrank = 8;

    std::uint32_t ValueIndex(const CString& strValue);
    void Redo(Tree& tree, const CRecord& record, typename Tree::CDeletion* pDeletion = nullptr);
    void Undo(Tree& tree, const CRecord& record);
    void Reserve();
    // Whether a deletion that changed the tree lies in steps nFrom + 1 .. nTo.
    bool DeletesBetween(long long nFrom, long long nTo) const;

    std::vector<CRecord> m_steps;
    std::vector<long long> m_deletes;  // the steps (from 1) of the deletions that changed the tree
    std::vector<CString> m_values;  // every value used, each once in a row
    Tree* m_pStepTree = nullptr;    // TreeAfter's, or none
    long long m_nStepTreeAt = 0;    // the step m_pStepTree is at
};

// ---------------------------------------------------------------------------
// Batch insert
// ---------------------------------------------------------------------------

// A batch of chosen keys, inserted (or deleted) in the order written, one
// step each.
// Run inserts a slice and returns, so that the caller can show progress,
// keep its window responsive and stop between two slices (Cancel): the
// keys inserted until then stay.
template <int Order>
class CKeyBatchT {
public:
    using Tree = CBPTree<int, CString, Order>;

    CKeyBatchT(std::vector<CKeyToken> tokens, CValueChoice value);
    // The keys are deleted instead (the tokens' values are not used): new
    // counts the keys deleted, present those that were not there.
    static CKeyBatchT Deleting(std::vector<CKeyToken> tokens);

    // Inserts up to nMaxKeys more keys into tree through history. Returns
    // true while keys remain.
    bool Run(Tree& tree, CTreeHistoryT<Order>& history, long long nMaxKeys);
    // Run until done.
    void RunAll(Tree& tree, CTreeHistoryT<Order>& history);
    void Cancel() { m_bCancelled = true; }
    bool IsCancelled() const { return m_bCancelled; }
    bool IsDone() const { return m_bCancelled || m_nDone == m_nTotal; }

    long long GetTotal() const { return m_nTotal; }
    long long GetDone() const { return m_nDone; }
    long long GetNew() const { return m_nNew; }          // keys that went in (deleted keys for Deleting)
    long long GetPresent() const { return m_nPresent; }  // keys already there (keys not there for Deleting)
    bool IsDeleting() const { return m_bDelete; }
    // The last key that went in (for scrolling to its leaf), if any did.
    bool HasLastNewKey() const { return m_nNew > 0; }
    int GetLastNewKey() const { return m_nLastNewKey; }

private:
    std::vector<CKeyToken> m_tokens;
    CValueChoice m_value;
    std::size_t m_nToken = 0;
    long long m_nInToken = 0;  // keys of m_tokens[m_nToken] already done
    long long m_nTotal = 0;
    long long m_nDone = 0;
    long long m_nNew = 0;
    long long m_nPresent = 0;
    int m_nLastNewKey = 0;
    bool m_bCancelled = false;
    bool m_bDelete = false;
};

// The key and value a token gives as the batch would take them, the value
// drawn for Random (for callers that insert one key themselves).
CString ChooseValue(const CValueChoice& value);

// ---------------------------------------------------------------------------
// What a user is told (Korean, one line, no line end)
// ---------------------------------------------------------------------------

// A step as the step window's caption and the terminal's --steps say it:
// "단계 12 / 40: 키 385 삽입, 분할 2번, 새 루트", "단계 3 / 40: 키 7 삽입, 이미 있는 키",
// "단계 41 / 60: 키 385 삭제, 빌림", "... 삭제, 합치기 2번, 루트 줄어듦", "... 삭제, 없는 키".
CString FormatStepCaption(long long nStep, long long nSteps, const CTreeStep& step);

// A find: "키 25을(를) 찾았습니다. 노드 2개를 거쳤습니다." or "키 26은(는) 없습니다. ...".
CString FormatFindResult(int nKey, const CTreeFindResult& result);

// A batch: "새 키 9개를 넣었습니다. 이미 있던 키 2개." (the window's first status
// pane); a deleting one: "키 9개를 지웠습니다. 없는 키 3개.".
CString FormatBatchResult(long long nNew, long long nPresent, bool bDelete = false);

// ---------------------------------------------------------------------------
// The window's order
// ---------------------------------------------------------------------------

using CTreeHistory = CTreeHistoryT<4>;
using CKeyBatch = CKeyBatchT<4>;
inline CTreeFindResult FindKey(CKorvalithTree& tree, int nKey)
{
    return FindKeyT<4>(tree, nKey);
}

// The orders the terminal takes (--order).
constexpr int kMinTreeOrder = 3;
constexpr int kMaxTreeOrder = 16;

#define KORVALITH_EXTERN_TREE_EDIT(Order)                                                   \
    extern template class CTreeHistoryT<Order>;                                             \
    extern template class CKeyBatchT<Order>;                                                \
    extern template CTreeFindResult FindKeyT<Order>(CBPTree<int, CString, Order>&, int);
KORVALITH_EXTERN_TREE_EDIT(3)
KORVALITH_EXTERN_TREE_EDIT(4)
KORVALITH_EXTERN_TREE_EDIT(5)
KORVALITH_EXTERN_TREE_EDIT(6)
KORVALITH_EXTERN_TREE_EDIT(7)
KORVALITH_EXTERN_TREE_EDIT(8)
KORVALITH_EXTERN_TREE_EDIT(9)
KORVALITH_EXTERN_TREE_EDIT(10)
KORVALITH_EXTERN_TREE_EDIT(11)
KORVALITH_EXTERN_TREE_EDIT(12)
KORVALITH_EXTERN_TREE_EDIT(13)
KORVALITH_EXTERN_TREE_EDIT(14)
KORVALITH_EXTERN_TREE_EDIT(15)
KORVALITH_EXTERN_TREE_EDIT(16)
#undef KORVALITH_EXTERN_TREE_EDIT
