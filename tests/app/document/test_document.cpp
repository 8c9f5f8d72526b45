/*
 * Checks how a document's tree is seeded, how the random insert command changes it and what leaves
 * it alone. The tick count fixed while a document is created decides its first key and the draws
 * that follow, so the same count can be replayed. Those draws come from the global std::rand
 * generator, which makes the order of creating, seeding and drawing matter. Contents are compared
 * as key and value pairs gathered from the leaves, and whole trees through their dumps.
 */
#include "app_fixture.h"
#include "archive.h"
#include "drawcli.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Counts the view updates it gets.
class CCountingView : public CView {
public:
    void OnDraw(CDC*) override {}
    // Also checks that the update carries no hint, so a test using this view fails if the document
    // passes one.
    void OnUpdate(CView*, LPARAM lHint, CObject* pHint) override
    {
        ++m_nUpdates;
        EXPECT_EQ(lHint, 0);
        EXPECT_EQ(pHint, nullptr);
    }
    int m_nUpdates = 0;
};

using Leaf = CBPTreeLeaf<int, CString, 4>;
using Index = CBPTreeIndex<int, CString, 4>;
using Node = CBPTreeNode<int, CString, 4>;

// Walks the tree from left to right and appends to out without clearing it, so an ordered tree
// gives its pairs in key order.
void CollectEntries(Node* pNode, std::vector<std::pair<int, std::string>>& out)
{
    if (pNode->IsLeaf()) {
        auto* pLeaf = static_cast<Leaf*>(pNode);
        for (int i = 0; i < pLeaf->m_nCount; ++i)
            out.emplace_back(pLeaf->m_Keys[i], pLeaf->m_Values[i].ToUtf8());
        return;
    }
    auto* pIndex = static_cast<Index*>(pNode);
    // An index has one child more than it has keys: with 3 keys the children are 0 to 3, hence the
    // <=.
    for (int i = 0; i <= pIndex->m_nCount; ++i)
        CollectEntries(pIndex->m_pChild[i], out);
}

std::vector<std::pair<int, std::string>> Entries(CKorvalithDoc* pDoc)
{
    std::vector<std::pair<int, std::string>> out;
    CollectEntries(pDoc->m_tree.GetRoot(), out);
    return out;
}

} // namespace

TEST(Document, StartsWithOneKeyAndMercedezBenz)
{
    for (DWORD dwTicks : {0u, 1u, 12345u, 0xFFFFFFFFu}) {
        DocAndView dv(dwTicks);
        const auto entries = Entries(dv.pDoc);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_GE(entries[0].first, 0);
        EXPECT_LE(entries[0].first, 999);
        EXPECT_EQ(entries[0].second, "Mercedez-Benz");
        EXPECT_TRUE(dv.pDoc->m_tree.GetRoot()->IsLeaf());
    }
}

namespace {
// The trees after each of n commands of a document seeded with dwTicks.
std::vector<std::string> TreeSequence(DWORD dwTicks, int n)
{
    // The count must be fixed before CreateObject, because the constructor seeds the generator; it
    // can be reset right after, as the commands only draw on.
    AfxFixTickCount(dwTicks);
    std::unique_ptr<CObject> pObject(RUNTIME_CLASS(CKorvalithDoc)->CreateObject());
    AfxResetTickCount();
    auto* pDoc = static_cast<CKorvalithDoc*>(pObject.get());
    // The tree before any command comes first, so 60 commands give 61 dumps.
    std::vector<std::string> trees{DumpTree(pDoc)};
    for (int i = 0; i < n; ++i) {
        pDoc->OnInsertRandom();
        trees.push_back(DumpTree(pDoc));
    }
    return trees;
}
} // namespace

TEST(Document, TheSameTickCountGivesTheSameTrees)
{
    const auto first = TreeSequence(777, 60);
    EXPECT_EQ(TreeSequence(777, 60), first);
    EXPECT_NE(TreeSequence(778, 60), first);
    // Without this, commands that did nothing would still pass the comparison of equal seeds.
    EXPECT_NE(first.front(), first.back());
}

TEST(Document, ConstructorDrawsOnceAndEachCommandTwiceKeyFirst)
{
    // What the generator yields after the same seed, drawn by hand.
    std::srand(2024);
    std::map<int, std::string> expected;
    expected[std::rand() % 1000] = "Mercedez-Benz";
    for (int i = 0; i < 40; ++i) {
        // Key and value index are drawn in separate statements to fix their order. A repeated key
        // uses up both draws as well, which keeps later ones in step.
        const int nKey = std::rand() % 1000;
        const int nIndex = std::rand() % 12;
        expected.emplace(nKey, g_SampleValues[nIndex].ToUtf8()); // never replaces
    }

    AfxFixTickCount(2024);
    std::unique_ptr<CObject> pObject(RUNTIME_CLASS(CKorvalithDoc)->CreateObject());
    AfxResetTickCount();
    auto* pDoc = static_cast<CKorvalithDoc*>(pObject.get());
    for (int i = 0; i < 40; ++i)
        pDoc->OnInsertRandom();
    // The map is sorted by key, the same order in which Entries() reads the leaves.
    const std::vector<std::pair<int, std::string>> wanted(expected.begin(), expected.end());
    EXPECT_EQ(Entries(pDoc), wanted);
}

TEST(Document, ARepeatedKeyChangesNothingButStillUpdatesTheViews)
{
    DocAndView dv(99);
    CCountingView view;
    dv.pDoc->AddView(&view);

    // Run commands until one draws a key that is already present.
    int nUpdatesBefore = 0;
    bool bFound = false;
    // The bound is ample: the tree starts with one of 1000 possible keys, so at most 999 commands
    // can add a new one and the 1000th must repeat.
    for (int i = 0; i < 5000 && !bFound; ++i) {
        const std::string before = DumpTree(dv.pDoc);
        const auto entriesBefore = Entries(dv.pDoc);
        nUpdatesBefore = view.m_nUpdates;
        // Sent as a command rather than by calling OnInsertRandom, so the command map is exercised
        // too.
        dv.pDoc->OnCmdMsg(ID_EDIT_INSERT_RANDOM, CN_COMMAND, nullptr, nullptr);
        EXPECT_EQ(view.m_nUpdates, nUpdatesBefore + 1);
        if (Entries(dv.pDoc) == entriesBefore) {
            EXPECT_EQ(DumpTree(dv.pDoc), before);
            bFound = true;
        }
    }
    EXPECT_TRUE(bFound);
    EXPECT_FALSE(dv.pDoc->IsModified());
    // The view is a local declared after dv and is destroyed first, so it leaves the document's
    // list before that.
    dv.pDoc->RemoveView(&view);
}

TEST(Document, ValuesComeFromTheTwelveNamesAndTheFirstKeyStays)
{
    DocAndView dv(5);
    const auto first = Entries(dv.pDoc).front();
    std::set<std::string> names;
    for (const CString& s : g_SampleValues)
        names.insert(s.ToUtf8());
    // The set drops duplicates, so a size of 12 also shows that the names differ.
    ASSERT_EQ(names.size(), 12u);
    EXPECT_EQ(g_SampleValues[0], u"Hyundai");
    EXPECT_EQ(g_SampleValues[11], u"Audi");

    // Each key is drawn about 20 times on average, and the fixed seed makes the outcome the same
    // in every run.
    RunDrawInserts(dv.pDoc, 20000);
    const auto entries = Entries(dv.pDoc);
    ASSERT_EQ(entries.size(), 1000u); // every key from 0 to 999 is there by now
    int nMercedez = 0;
    for (const auto& [nKey, value] : entries) {
        if (value == "Mercedez-Benz") {
            ++nMercedez;
            // Later draws of the first key must not replace its value, so this name stays on that
            // key alone.
            EXPECT_EQ(nKey, first.first);
        } else {
            EXPECT_TRUE(names.count(value)) << value;
        }
    }
    EXPECT_EQ(nMercedez, 1);
    const std::string full = DumpTree(dv.pDoc);
    RunDrawInserts(dv.pDoc, 50);
    // Compared inside EXPECT_TRUE so that a failure prints the short message instead of two dumps
    // of 1000 entries.
    EXPECT_TRUE(DumpTree(dv.pDoc) == full) << "a full tree changed";
}

TEST(Document, NewDocumentAndSerializeLeaveTheTree)
{
    DocAndView dv(31337);
    RunDrawInserts(dv.pDoc, 30);
    const std::string before = DumpTree(dv.pDoc);
    EXPECT_TRUE(dv.pDoc->OnNewDocument());
    EXPECT_EQ(DumpTree(dv.pDoc), before);

    QTemporaryDir dir;
    const CString path = CString::FromUtf8(dir.filePath("tree.kvl").toStdString());
    {
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
        // Declared after the file, the archive is destroyed first and can still flush into it; the
        // block ends before the size is read.
        CArchive ar(&file, CArchive::store);
        dv.pDoc->Serialize(ar);
    }
    EXPECT_EQ(QFileInfo(dir.filePath("tree.kvl")).size(), 0);
    {
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeRead));
        CArchive ar(&file, CArchive::load);
        dv.pDoc->Serialize(ar);
    }
    EXPECT_EQ(DumpTree(dv.pDoc), before);
}

TEST(Document, TheCommandMapHoldsTheRandomInsert)
{
    DocAndView dv(1);
    EXPECT_TRUE(dv.pDoc->HasCommandHandler(ID_EDIT_INSERT_RANDOM));
    // The neighbouring id and the view are refused, so the command belongs to the document alone.
    EXPECT_FALSE(dv.pDoc->HasCommandHandler(ID_EDIT_INSERT_RANDOM + 1));
    EXPECT_FALSE(dv.pView->HasCommandHandler(ID_EDIT_INSERT_RANDOM));
    EXPECT_STREQ(RUNTIME_CLASS(CKorvalithDoc)->m_lpszClassName, "CKorvalithDoc");
    EXPECT_EQ(RUNTIME_CLASS(CKorvalithDoc)->m_pBaseClass, RUNTIME_CLASS(CDocument));
    EXPECT_EQ(RUNTIME_CLASS(CKorvalithView)->m_pBaseClass, RUNTIME_CLASS(CScrollView));
    EXPECT_EQ(CRuntimeClass::FromName("CKorvalithView"), RUNTIME_CLASS(CKorvalithView));
}
