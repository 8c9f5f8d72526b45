// Chosen keys, find and the insertion history (treeedit.h), against the
// independent model of the tree (tree_model.h) at every order the terminal
// takes.
#include "tree_model.h"
#include "recordingdc.h"
#include "treeedit.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Calls fn once for each order, left to right, by folding over the comma operator. The order
// travels as the type of an integral_constant, so a generic lambda can recover it with
// decltype(order)::value and use it as a template argument, which a plain int parameter would not
// allow.
template <int... Orders, class Fn>
void ForOrders(std::integer_sequence<int, Orders...>, Fn fn)
{
    (fn(std::integral_constant<int, Orders>()), ...);
}

// Runs fn at the 14 orders 3 to 16, with one instantiation of the lambda per order. A failing
// ASSERT inside such a lambda returns from that lambda alone, so the remaining orders still run.
template <class Fn>
void ForEveryOrder(Fn fn)
{
    ForOrders(std::integer_sequence<int, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16>(), fn);
}

// For text that must parse. It reports with EXPECT because ASSERT needs a function returning void;
// after a failure the caller still gets whatever tokens were read, and the message names the text
// and the fault.
std::vector<CKeyToken> Parse(const char* pszText, bool bValues = true)
{
    std::vector<CKeyToken> tokens;
    CKeyListError error;
    EXPECT_TRUE(ParseKeyList(CString::FromUtf8(pszText), bValues, tokens, error))
        << pszText << ": " << FormatKeyListError(error).ToUtf8();
    return tokens;
}

// Writes tokens back as one string, so a whole list is compared at once. Ranges use ".." to keep
// the dash apart from minus signs: -50 to -40 gives "-50..-40". A range whose ends are equal
// prints as a single key.
std::string Keys(const std::vector<CKeyToken>& tokens)
{
    std::string out;
    for (const CKeyToken& token : tokens) {
        out += out.empty() ? "" : " ";
        out += std::to_string(token.nFirst);
        if (token.nLast != token.nFirst)
            out += ".." + std::to_string(token.nLast);
        // The flag decides, not the length of the value, so "18=" with an empty value stays
        // distinct from a bare "18".
        if (token.bHasValue) {
            out += '=';
            out += token.strValue.ToUtf8();
        }
    }
    return out;
}

// A sequence of keys with repeats, negative keys and both ends of the range.
std::vector<int> ChosenKeys(unsigned nSeed, int nCount)
{
    // The seed fixes the sequence, so a failure at one order comes back on the next run with the
    // same library.
    std::mt19937 random(nSeed);
    // These four go in first whatever the seed, so tests may count on them being in the tree.
    std::vector<int> keys{INT_MIN, INT_MAX, 0, -1};
    std::uniform_int_distribution<int> narrow(-60, 60);
    std::uniform_int_distribution<int> wide(INT_MIN, INT_MAX);
    // Sizes divisible by 5 take a key from the whole int range, the others one of the 121
    // multiples of 1000 from -60000 to 60000. With nCount 260 that is 205 narrow draws from 121
    // values, so repeats are certain.
    while (static_cast<int>(keys.size()) < nCount)
        keys.push_back(keys.size() % 5 == 0 ? wide(random) : narrow(random) * 1000);
    return keys;
}

using Leaf4 = CBPTreeLeaf<int, CString, 4>;

// The value of a key found in an order-4 tree.
CString ValueOf(CKorvalithTree& tree, int nKey)
{
    // bFound must be tested before the slot is used: for an absent key the slot may lie one past
    // the leaf's last key. The cast holds for order 4 alone, the order of CKorvalithTree.
    const CTreeFindResult found = FindKey(tree, nKey);
    return found.bFound ? static_cast<const Leaf4*>(found.pLeaf)->m_Values[found.nSlot] : CString(u"(none)");
}

} // namespace

TEST(KeyList, ParsesKeysListsAndRanges)
{
    // A minus at the start of a number is a sign and one after a digit is the range dash, so
    // "-50--40" runs from -50 to -40. Commas separate keys but stay inside a value, as in
    // "19=a,b". The full-width row splits its literal because a hex escape swallows following hex
    // digits: \x8C joined to 6 would read as \x8C6.
    const struct {
        const char* pszText;
        const char* pszKeys;
    } cases[] = {
        {"5", "5"},
        {"5 15 25", "5 15 25"},
        {"5, 15, 25", "5 15 25"},
        {"5,15,,25,", "5 15 25"},
        {"  \t5\n15  ", "5 15"},
        {"1-100", "1..100"},
        {"-50--40", "-50..-40"},
        {"-3-3", "-3..3"},
        {"7-7", "7"},
        {"+12 -0", "12 0"},
        {"-2147483648 2147483647", "-2147483648 2147483647"},
        {"-2147483648-2147483647", "-2147483648..2147483647"},
        {"5\xEF\xBC\x8C" "6\xE3\x80\x80" "7", "5 6 7"},  // full-width comma, ideographic space
        {"17=Volvo 18= 19=a,b", "17=Volvo 18= 19=a,b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Keys(Parse(c.pszText)), c.pszKeys) << c.pszText;
    // The full int range holds 2^32 keys, more than an int can count, hence the long long sum. The
    // minus of -5 follows a blank, so it is a sign and the token counts as one key.
    EXPECT_EQ(CountKeyTokens(Parse("1-100 -5 -2147483648-2147483647")), 100 + 1 + 4294967296LL);
}

TEST(KeyList, NamesTheTokenAtFault)
{
    // The token is reported whole, even if just one end of a range is wrong. Too many digits is a
    // range fault and not a malformed number, even past 64 bits. bValues decides how "=" is taken:
    // "5=Volvo" is refused where values are not allowed, while "1-5=Volvo" fails even where they
    // are, since a range takes no value.
    const struct {
        const char* pszText;
        bool bValues;
        CKeyListFault nFault;
        const char* pszToken;
    } cases[] = {
        {"", false, CKeyListFault::Empty, ""},
        {" , \n", false, CKeyListFault::Empty, ""},
        {"5 abc 7", false, CKeyListFault::NotNumber, "abc"},
        {"5 12x", false, CKeyListFault::NotNumber, "12x"},
        {"5-", false, CKeyListFault::NotNumber, "5-"},
        {"-", false, CKeyListFault::NotNumber, "-"},
        {"1--", false, CKeyListFault::NotNumber, "1--"},
        {"1-2-3", false, CKeyListFault::NotNumber, "1-2-3"},
        {"2147483648", false, CKeyListFault::OutOfRange, "2147483648"},
        {"-2147483649", false, CKeyListFault::OutOfRange, "-2147483649"},
        {"1-99999999999999999999", false, CKeyListFault::OutOfRange, "1-99999999999999999999"},
        {"1 100-1", false, CKeyListFault::Reversed, "100-1"},
        {"-40--50", false, CKeyListFault::Reversed, "-40--50"},
        {"5=Volvo", false, CKeyListFault::ValueNotAllowed, "5=Volvo"},
        {"1-5=Volvo", true, CKeyListFault::NotNumber, "1-5=Volvo"},
        {"=Volvo", true, CKeyListFault::NotNumber, "=Volvo"},
    };
    for (const auto& c : cases) {
        std::vector<CKeyToken> tokens;
        CKeyListError error;
        EXPECT_FALSE(ParseKeyList(CString::FromUtf8(c.pszText), c.bValues, tokens, error)) << c.pszText;
        EXPECT_EQ(error.nFault, c.nFault) << c.pszText;
        EXPECT_EQ(error.strToken.ToUtf8(), c.pszToken) << c.pszText;
        // The message has to stay on one line and quote the token. An empty list has no token to
        // quote, so that check is skipped for it.
        const std::string message = FormatKeyListError(error).ToUtf8();
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        if (*c.pszToken) {
            EXPECT_NE(message.find(std::string("\"") + c.pszToken + "\""), std::string::npos) << message;
        }
    }
    std::vector<CKeyToken> tokens;
    CKeyListError error;
    // With the last argument true a blank list is accepted and yields no tokens; the same kind of
    // text fails as Empty in the table above.
    EXPECT_TRUE(ParseKeyList(CString(u" "), false, tokens, error, true));
    EXPECT_TRUE(tokens.empty());
}

// Every step at every order: the tree's own insertion against the model
// (contents, structure, what each step did), and the tree of every step
// given back by the history, reached forwards, backwards and by jumps.
TEST(TreeHistory, EveryStepAtEveryOrderIsTheModelsTree)
{
    ForEveryOrder([](auto order) {
        constexpr int Order = decltype(order)::value;
        SCOPED_TRACE("order " + std::to_string(Order));
        const std::vector<int> keys = ChosenKeys(Order, 260);
        CBPTree<int, CString, Order> tree;
        CTreeHistoryT<Order> history;
        CTreeModel model(Order);
        // dumps[k] is the tree after k steps, with the empty tree at index 0. The history numbers
        // its trees the same way, which lets TreeAfter(k) be compared with dumps[k] below.
        std::vector<std::string> dumps{model.Dump()};
        for (int nKey : keys) {
            const CTreeStep step = history.Insert(tree, nKey, KeyText(nKey));
            const CTreeModel::Result expected = model.Insert(nKey);
            dumps.push_back(model.Dump());
            // Fatal, because once the tree and the model differ, the later steps would differ too
            // and bury the first fault.
            ASSERT_EQ(tree.DumpKeys(), dumps.back());
            ASSERT_EQ(tree.Verify(), "");
            EXPECT_EQ(step.nKey, nKey);
            EXPECT_EQ(step.bDuplicate, expected.bDuplicate) << nKey;
            EXPECT_EQ(step.nSplits, expected.nSplits) << nKey;
            EXPECT_EQ(step.bNewRoot, expected.bNewRoot) << nKey;
        }
        // Duplicates count as steps, so the history is as long as the key list and not as the
        // number of keys in the tree.
        const long long nSteps = history.GetCount();
        ASSERT_EQ(nSteps, static_cast<long long>(keys.size()));
        // For 260 steps this makes 339 visits: 261 going back one at a time, 38 going forwards by
        // sevens, and 40 random jumps.
        std::vector<long long> visits;
        for (long long k = nSteps; k >= 0; --k)
            visits.push_back(k);
        for (long long k = 0; k <= nSteps; k += 7)
            visits.push_back(k);
        std::mt19937 random(Order);
        for (int i = 0; i < 40; ++i)
            visits.push_back(std::uniform_int_distribution<long long>(0, nSteps)(random));
        for (long long k : visits) {
            auto& at = history.TreeAfter(k);
            ASSERT_EQ(at.DumpKeys(), dumps[static_cast<std::size_t>(k)]) << "step " << k;
            ASSERT_EQ(at.Verify(), "") << "step " << k;
        }
        // The values too, and the live tree untouched.
        auto& last = history.TreeAfter(nSteps);
        // Both leaf chains are walked in step. The key dumps were already found equal, so the
        // leaves pair up and pLive does not run out before pLeaf.
        for (auto *pLeaf = last.m_pFirstLeaf, *pLive = tree.m_pFirstLeaf; pLeaf;
             pLeaf = pLeaf->m_pNext, pLive = pLive->m_pNext)
            for (int i = 0; i < pLeaf->m_nCount; ++i)
                ASSERT_EQ(pLeaf->m_Values[i], pLive->m_Values[i]);
        EXPECT_EQ(tree.DumpKeys(), dumps.back());
    });
}

// A step's highlight: the entry in its leaf, every node that split with the
// node it split into, the new root.
TEST(TreeHistory, AStepMarksItsEntryItsSplitsAndItsNewRoot)
{
    CKorvalithTree tree;
    CTreeHistory history;
    for (int nKey : {10, 20, 30, 40, 50})  // the fifth splits the root leaf
        history.Insert(tree, nKey, g_FirstValue);
    // Marks are looked up by node address, so they are checked against the tree of the same step,
    // before the history is asked for another one. Here 50 overflows the leaf of four keys, which
    // becomes [10 20 30] and [40 50] under a new root holding 40.
    CTreeHighlight highlight = history.StepHighlight(5);
    auto& at = history.TreeAfter(5);
    ASSERT_EQ(at.DumpKeys(), "[40]\n[10 20 30] [40 50]");
    auto* pRoot = static_cast<CBPTreeIndex<int, CString, 4>*>(at.GetRoot());
    // MarksOf gives the whole set of bits, so equality also shows which marks are absent: neither
    // the new root nor the left half carries kPath, though the leaf that took 50 does.
    EXPECT_EQ(highlight.MarksOf(pRoot), unsigned(CTreeHighlight::kNewRoot));
    EXPECT_EQ(highlight.MarksOf(pRoot->m_pChild[0]), unsigned(CTreeHighlight::kSplit));
    EXPECT_EQ(highlight.MarksOf(pRoot->m_pChild[1]), unsigned(CTreeHighlight::kSplit | CTreeHighlight::kPath));
    EXPECT_EQ(highlight.pEntryLeaf, pRoot->m_pChild[1]);
    EXPECT_EQ(highlight.nEntrySlot, 1);
    EXPECT_TRUE(highlight.bEntryFound);

    // Step 4 in the tree as it was: one leaf, nothing split.
    highlight = history.StepHighlight(4);
    EXPECT_EQ(history.TreeAfter(4).DumpKeys(), "[10 20 30 40]");
    EXPECT_EQ(highlight.nodes.size(), 1u);
    EXPECT_EQ(highlight.nEntrySlot, 3);

    // A duplicate is a step that changed nothing.
    const CTreeStep step = history.Insert(tree, 30, g_FirstValue);
    EXPECT_TRUE(step.bDuplicate);
    // The count goes from 5 to 6 although the tree stays as it was, so step numbers keep matching
    // the insertions asked for.
    EXPECT_EQ(history.GetCount(), 6);
    EXPECT_EQ(history.TreeAfter(6).DumpKeys(), history.TreeAfter(5).DumpKeys());
}

// Splits over three levels in one step: the split nodes straddle parents.
TEST(TreeHistory, SplitsThatCrossParentsAreMarkedOnBothSides)
{
    ForEveryOrder([](auto order) {
        constexpr int Order = decltype(order)::value;
        CBPTree<int, CString, Order> tree;
        CTreeHistoryT<Order> history;
        // 7 and 3001 share no factor, so the 3000 keys are distinct. They come in rising passes,
        // 0, 7, ... 2996, then 2, 9 and so on, and later passes land between keys already there,
        // splitting nodes all over the tree.
        for (int nKey = 0; nKey < 3000; ++nKey) {
            const CTreeStep step = history.Insert(tree, nKey * 7 % 3001, CString());
            // Goes on just for steps with at least two splits whose nKey is a multiple of 13.
            if (step.nSplits < 2 || nKey % 13)
                continue;
            // Steps are numbered from 1, so the count is also the number of the step just made.
            const CTreeHighlight highlight = history.StepHighlight(history.GetCount());
            int nSplitNodes = 0;
            for (const auto& mark : highlight.nodes)
                nSplitNodes += (mark.nMarks & CTreeHighlight::kSplit) ? 1 : 0;
            // A split marks both the node that was full and the one made from it: two splits, a
            // leaf and its parent, give four marked nodes.
            ASSERT_EQ(nSplitNodes, 2 * step.nSplits) << "order " << Order << " key " << nKey;
        }
    });
}

TEST(FindKey, ThePathFromTheRootAsTheModelWalksIt)
{
    ForEveryOrder([](auto order) {
        constexpr int Order = decltype(order)::value;
        CBPTree<int, CString, Order> tree;
        CTreeHistoryT<Order> history;
        CTreeModel model(Order);
        for (int nKey : ChosenKeys(Order + 100, 400)) {
            history.Insert(tree, nKey, CString());
            model.Insert(nKey);
        }
        // The first four are certain to be in the tree, as ChosenKeys begins with them. The others
        // may be present or fall between keys, depending on the draws; the model decides which is
        // expected.
        for (int nKey : {INT_MIN, INT_MAX, 0, -1, 1, -60000, 60000, 59999, 123456789}) {
            const CTreeFindResult result = FindKeyT<Order>(tree, nKey);
            bool bFound = false;
            const std::vector<std::string> path = model.Path(nKey, bFound);
            // One node per line with a newline after the last as well, the form DumpPath writes.
            std::string expected;
            for (const std::string& node : path)
                expected += node + "\n";
            EXPECT_EQ(result.DumpPath(), expected) << nKey;
            EXPECT_EQ(result.bFound, bFound) << nKey;
            // m_nIndexLevels leaves out the leaf level, so one is added for the leaf the search
            // ends in.
            EXPECT_EQ(result.GetVisited(), tree.m_nIndexLevels + 1);
            const CTreeHighlight highlight = result.MakeHighlight();
            EXPECT_EQ(highlight.nodes.size(), result.path.size());
            EXPECT_EQ(highlight.pEntryLeaf, result.pLeaf);
            auto* pLeaf = static_cast<const CBPTreeLeaf<int, CString, Order>*>(result.pLeaf);
            // The slot: where the key is, or the first greater one.
            ASSERT_LE(result.nSlot, pLeaf->m_nCount);
            // A slot equal to m_nCount means that the keys in the leaf are all smaller, and there
            // is no key to read there. Together with the strict comparison below, this pins the
            // slot to the first key not less than nKey.
            if (result.nSlot < pLeaf->m_nCount) {
                EXPECT_GE(pLeaf->m_Keys[result.nSlot], nKey);
            }
            if (result.nSlot > 0) {
                EXPECT_LT(pLeaf->m_Keys[result.nSlot - 1], nKey);
            }
        }
    });
}

TEST(KeyBatch, CountsNewAndPresentKeysAndKeepsWhatWentInWhenCancelled)
{
    CKorvalithTree tree;
    CTreeHistory history;
    // Key 5 goes in ahead of the batch, so both fives of the batch meet it and must leave its
    // value alone.
    history.Insert(tree, 5, g_FirstValue);
    CValueChoice value;
    value.nKind = CValueChoice::Text;
    value.strText = CString(u"typed");
    CKeyBatch batch(Parse("1-10 5 20=own -3"), value);
    EXPECT_EQ(batch.GetTotal(), 13);
    // Run handles at most the given number of keys and returns true while some remain. These four
    // are 1 to 4, which with the earlier 5 makes five keys in the tree.
    EXPECT_TRUE(batch.Run(tree, history, 4));
    EXPECT_EQ(batch.GetDone(), 4);
    EXPECT_EQ(CountTreeKeys(tree), 5);
    batch.RunAll(tree, history);
    EXPECT_TRUE(batch.IsDone());
    EXPECT_EQ(batch.GetNew(), 11);     // 1..10 but 5, 20, -3
    EXPECT_EQ(batch.GetPresent(), 2);  // 5 twice
    EXPECT_EQ(batch.GetLastNewKey(), -3);
    // One step for the first insertion and 13 for the batch, the two keys already present
    // included.
    EXPECT_EQ(history.GetCount(), 14);
    // A value written with its key wins over the batch's choice, which serves keys without one,
    // such as 7.
    EXPECT_EQ(ValueOf(tree, 20), CString(u"own"));
    EXPECT_EQ(ValueOf(tree, 7), CString(u"typed"));
    EXPECT_EQ(ValueOf(tree, 5), g_FirstValue);

    // A million keys, of which the first thousand, -1000000 to -999001, go in before the cancel.
    // Cancelling undoes nothing: those stay beside the 12 keys from before, and a further Run adds
    // none.
    CKeyBatch big(Parse("-1000000--1"), CValueChoice());
    big.Run(tree, history, 1000);
    big.Cancel();
    EXPECT_FALSE(big.Run(tree, history, 1000));
    EXPECT_EQ(big.GetDone(), 1000);
    EXPECT_EQ(CountTreeKeys(tree), 12 + 1000);
    EXPECT_EQ(tree.Verify(), "");
}

// A random value is drawn as the random-insert command draws it: one
// index 0..11 from the generator per key.
// A batch's memory: what it needs, refused beyond what there is with one
// message of the keys, the need and what is available; sizes as people read them.
TEST(KeyBatch, ABatchBeyondTheMemoryLeftIsRefusedWithItsNeed)
{
    // No keys need no bytes, and twice the keys need exactly twice the bytes, so the estimate has
    // no fixed part. With the flag set the need is smaller.
    EXPECT_EQ(EstimateBatchBytes(0, false), 0u);
    EXPECT_GT(EstimateBatchBytes(1000, false), EstimateBatchBytes(1000, true));
    EXPECT_EQ(EstimateBatchBytes(2000, true), 2 * EstimateBatchBytes(1000, true));
    CString strError;
    EXPECT_TRUE(CheckBatchFits(1000, false, strError));
    EXPECT_TRUE(strError.IsEmpty());
    // 2^32 keys, some 400 GB, and far beyond any machine's memory once more is held beside them.
    for (unsigned long long nExtra : {0ull, 1ull << 60}) {
        // Two ways to be refused: 2^32 keys with nothing held beside them, then a single key
        // beside 2^60 bytes. The shift needs 1LL, as 32 places are too many for a 32-bit int.
        const long long nKeys = nExtra ? 1 : 1LL << 32;
        ASSERT_FALSE(CheckBatchFits(nKeys, false, strError, nExtra));
        const std::string message = strError.ToUtf8();
        // rfind from position 0 can match just at the start, so this tests how the message begins.
        EXPECT_EQ(message.rfind("키 " + std::to_string(nKeys) + "개는 메모리에 담을 수 없습니다. 약 ", 0), 0u) << message;
        EXPECT_NE(message.find("이(가) 필요한데 쓸 수 있는 메모리는 "), std::string::npos) << message;
    }
    // Units step by 1024, with whole bytes below that and one decimal above: 1536 / 1024 gives
    // "1.5 KB". The largest value, 2^64 - 1, is just under 16 EB and rounds up to it.
    const struct {
        unsigned long long nBytes;
        const char* pszShown;
    } sizes[] = {
        {0, "0 B"},       {1023, "1023 B"},           {1024, "1.0 KB"},
        {1536, "1.5 KB"}, {5ull << 20, "5.0 MB"}, {412ull << 30, "412.0 GB"},
        {~0ull, "16.0 EB"},
    };
    for (const auto& c : sizes)
        EXPECT_EQ(FormatByteSize(c.nBytes).ToUtf8(), c.pszShown);
}

TEST(KeyBatch, RandomValuesAreDrawnLikeTheRandomInsert)
{
    CKorvalithTree tree;
    CTreeHistory history;
    // Seeding again with 77 below replays the same draws, so keys 1 to 20 must have taken them in
    // order, one apiece. An extra draw anywhere in the batch would shift the values of the keys
    // after it.
    std::srand(77);
    CKeyBatch batch(Parse("1-20"), CValueChoice());
    batch.RunAll(tree, history);
    std::srand(77);
    for (int nKey = 1; nKey <= 20; ++nKey)
        EXPECT_EQ(ValueOf(tree, nKey), g_SampleValues[DrawRandomValueIndex()]) << nKey;
}

TEST(TreeKeys, TheRandomInsertCanChangeTheTreeUntilEveryKeyItDrawsIsIn)
{
    CKorvalithTree tree;
    CTreeHistory history;
    // These 9001 keys all lie outside 0 to 999, the range the answer depends on, so they must not
    // count towards filling it. The next batch leaves 999 as the one gap, and putting it in turns
    // the answer to false.
    CKeyBatch outside(Parse("-5000--1 1000-5000"), CValueChoice());
    outside.RunAll(tree, history);
    EXPECT_TRUE(TreeCanStillChange(tree));
    CKeyBatch most(Parse("0-998"), CValueChoice());
    most.RunAll(tree, history);
    EXPECT_TRUE(TreeCanStillChange(tree));
    history.Insert(tree, 999, CString());
    EXPECT_FALSE(TreeCanStillChange(tree));
}

// Deletions are steps too: every step at every order, with deletions of
// present and absent keys among the insertions, is the tree the core makes
// when the same steps are replayed on a tree of its own (reached forwards,
// backwards over deletions and by jumps).
TEST(TreeHistory, DeletionsAreStepsAndEveryStepIsTheTreeReplayed)
{
    ForEveryOrder([](auto order) {
        constexpr int Order = decltype(order)::value;
        SCOPED_TRACE("order " + std::to_string(Order));
        std::mt19937 random(Order * 31);
        CBPTree<int, CString, Order> tree;
        CBPTree<int, CString, Order> replay;
        CTreeHistoryT<Order> history;
        std::vector<std::string> dumps{replay.DumpKeys()};
        for (int i = 0; i < 300; ++i) {
            // 161 possible keys over 300 steps, so repeated insertions and deletions of absent
            // keys both turn up.
            const int nKey = std::uniform_int_distribution<int>(-80, 80)(random);
            // The first 21 steps insert, so that deletions have a tree to work on; after that
            // about 4 steps in 10 delete. The second draw is skipped while i is at most 20, so
            // changing that bound also changes the keys that follow.
            const bool bDelete = i > 20 && std::uniform_int_distribution<int>(0, 9)(random) < 4;
            const CTreeStep step = bDelete ? history.Delete(tree, nKey) : history.Insert(tree, nKey, KeyText(nKey));
            typename CBPTree<int, CString, Order>::CDeletion deletion;
            if (bDelete) {
                // For a deletion bDuplicate means that the key was not there, the counterpart of
                // inserting a key already present: a step that changes nothing.
                const bool bThere = replay.Delete(nKey, &deletion);
                EXPECT_EQ(step.bDuplicate, !bThere);
                int nBorrows = 0, nMerges = 0;
                bool bShrank = false;
                for (int j = 0; j < deletion.nSteps; ++j) {
                    nBorrows += deletion.aSteps[j].nStep == BPT_STEP_BORROWED;
                    nMerges += deletion.aSteps[j].nStep == BPT_STEP_MERGED;
                    bShrank = bShrank || deletion.aSteps[j].nStep == BPT_STEP_ROOT_SHRANK;
                }
                // For an absent key the step must report no repairs, whatever the replay's record
                // holds.
                EXPECT_EQ(step.nBorrows, bThere ? nBorrows : 0);
                EXPECT_EQ(step.nMerges, bThere ? nMerges : 0);
                EXPECT_EQ(step.bRootShrank, bThere && bShrank);
            } else {
                replay.Insert(nKey, KeyText(nKey), false);
            }
            EXPECT_EQ(step.bDelete, bDelete);
            // The dump is taken from the replay and not from the history's live tree, so the
            // visits below compare against a tree the history had no hand in.
            dumps.push_back(replay.DumpKeys());
            ASSERT_EQ(tree.DumpKeys(), dumps.back());
        }
        const long long nSteps = history.GetCount();
        std::vector<long long> visits;
        for (long long k = nSteps; k >= 0; k -= 3)
            visits.push_back(k);
        for (int i = 0; i < 30; ++i)
            visits.push_back(std::uniform_int_distribution<long long>(0, nSteps)(random));
        for (long long k : visits) {
            ASSERT_EQ(history.TreeAfter(k).DumpKeys(), dumps[static_cast<std::size_t>(k)]) << "step " << k;
            ASSERT_EQ(history.TreeAfter(k).Verify(), "") << "step " << k;
            // The tree is dumped again after this call, because working out a highlight must not
            // leave the history at another step.
            const CTreeHighlight highlight = history.StepHighlight(k);
            ASSERT_EQ(history.TreeAfter(k).DumpKeys(), dumps[static_cast<std::size_t>(k)]) << "highlight of " << k;
            // Step 0 is the tree before any step and has no entry. A deletion still names the leaf
            // its key would be in, but with the entry not found.
            if (k > 0) {
                EXPECT_NE(highlight.pEntryLeaf, nullptr);
                EXPECT_EQ(highlight.bEntryFound, !history.GetStep(k).bDelete);
            }
        }
    });
}

// The steps of a deletion as a caption says them, and the last key leaving
// an empty root leaf that every path reads without a key.
TEST(TreeHistory, ADeletionSaysHowTheTreeMendedAndTheEmptyTreeDrawsAsOneBox)
{
    CKorvalithTree tree;
    CTreeHistory history;
    for (int nKey : {10, 20, 30, 40, 50})
        history.Insert(tree, nKey, g_FirstValue);
    ASSERT_EQ(tree.DumpKeys(), "[40]\n[10 20 30] [40 50]");
    // Without 50 the right leaf is down to [40], too few at this order. The left leaf has three
    // keys and lends 30, which also becomes the separator in the root.
    const CTreeStep borrow = history.Delete(tree, 50);
    EXPECT_EQ(tree.DumpKeys(), "[30]\n[10 20] [30 40]");
    EXPECT_EQ(FormatStepCaption(6, 6, borrow).ToUtf8(), "단계 6 / 6: 키 50 삭제, 빌림");
    // Now the left leaf has just two keys and cannot lend, so [30] merges into it. That leaves the
    // root with a single child, and the merged leaf takes its place.
    const CTreeStep merge = history.Delete(tree, 40);
    EXPECT_EQ(tree.DumpKeys(), "[10 20 30]");
    EXPECT_EQ(FormatStepCaption(7, 7, merge).ToUtf8(), "단계 7 / 7: 키 40 삭제, 합치기, 루트 줄어듦");
    EXPECT_EQ(FormatStepCaption(8, 8, history.Delete(tree, 99)).ToUtf8(), "단계 8 / 8: 키 99 삭제, 없는 키");
    // The leaf that was short took 30 from its left neighbour, which lent it.
    const CTreeHighlight borrowed = history.StepHighlight(6);
    // The root is unmarked although its separator changed from 40 to 30: borrowing marks the two
    // leaves alone.
    auto* pBorrowRoot = static_cast<CBPTreeIndex<int, CString, 4>*>(history.TreeAfter(6).GetRoot());
    EXPECT_EQ(borrowed.MarksOf(pBorrowRoot), 0u);
    EXPECT_EQ(borrowed.MarksOf(pBorrowRoot->m_pChild[0]), unsigned(CTreeHighlight::kLent));
    EXPECT_EQ(borrowed.MarksOf(pBorrowRoot->m_pChild[1]), unsigned(CTreeHighlight::kBorrowed | CTreeHighlight::kPath));
    const CTreeHighlight mended = history.StepHighlight(7);
    // The merged leaf is the root the shrink left.
    EXPECT_EQ(mended.MarksOf(history.TreeAfter(7).GetRoot()),
              unsigned(CTreeHighlight::kRootShrank | CTreeHighlight::kMerged | CTreeHighlight::kPath));
    EXPECT_EQ(mended.nodes.size(), 1u);

    // In a deleting batch GetNew counts keys removed and GetPresent those that were not there,
    // here the second 30.
    CKeyBatch all = CKeyBatch::Deleting(Parse("10 20 30 30"));
    all.RunAll(tree, history);
    EXPECT_EQ(all.GetNew(), 3);
    EXPECT_EQ(all.GetPresent(), 1);
    EXPECT_EQ(FormatBatchResult(all.GetNew(), all.GetPresent(), true).ToUtf8(), "키 3개를 지웠습니다. 없는 키 1개.");
    EXPECT_EQ(tree.DumpKeys(), "[]");
    EXPECT_EQ(DumpTree(tree), "[]\n");
    EXPECT_EQ(CountTreeKeys(tree), 0);
    EXPECT_TRUE(TreeCanStillChange(tree));
    // With no key to measure, the layout must fall back to no extra width.
    EXPECT_EQ(TreeLayout(tree).nKeyExtra, 0);
    const CTreeFindResult nothing = FindKey(tree, 5);
    EXPECT_FALSE(nothing.bFound);
    EXPECT_EQ(nothing.DumpPath(), "[]\n");
    const CTreeHighlight highlight = nothing.MakeHighlight();
    CRecordingDC dc;
    // The highlight covers a leaf without keys, so drawing it must not read an entry; the one box
    // is drawn and no text.
    EXPECT_EQ(DrawTree(&dc, tree, &highlight), CSize(230, 71));
    EXPECT_TRUE(dc.Lines({"TextOut"}).empty());
    EXPECT_EQ(dc.Lines({"Rectangle"}).size(), 1u);
    // The history goes back over the deletions to the tree of every step.
    EXPECT_EQ(history.TreeAfter(5).DumpKeys(), "[40]\n[10 20 30] [40 50]");
    // Step 12, after five insertions, three single deletions and the batch's four.
    EXPECT_EQ(history.TreeAfter(history.GetCount()).DumpKeys(), "[]");
}
