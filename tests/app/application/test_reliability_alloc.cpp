// Memory running out in the middle of Ctrl+I, with a large tree: the command
// is dispatched as the accelerator dispatches it, and the n-th allocation
// from the start of the dispatch fails, for every n until the command gets
// through, for each kind of Ctrl+I (a present key, a new key with room, a new
// key that splits). Each time the user gets one message, the tree is valid and
// either as it was or with the new key, the window still draws, and the
// program takes the next command.
#include "reliability_support.h"

#include "msgbox.h"
#include "resource.h"
#include "wnd_p.h"

#include <QAction>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using reliability::Tree;

// Empty nodes taken from the tree's storage, and kept (they hold nothing that
// needs destroying, and the storage goes with the tree), until every slot is
// in use: the next node the tree makes needs a new block.
void FillStorage(Tree& tree)
{
    while (tree.m_leafPool.CountInUse() < tree.m_leafPool.CountSlots())
        tree.NewLeaf();
    while (tree.m_indexPool.CountInUse() < tree.m_indexPool.CountSlots())
        tree.NewIndex();
}

std::vector<std::pair<int, CString>> Entries(const Tree& tree)
{
    std::vector<std::pair<int, CString>> entries;
    for (auto* pLeaf = tree.m_pFirstLeaf; pLeaf != nullptr; pLeaf = pLeaf->m_pNext)
        for (int i = 0; i < pLeaf->m_nCount; ++i)
            entries.emplace_back(pLeaf->m_Keys[i], pLeaf->m_Values[i]);
    return entries;
}

bool Contains(const Tree& tree, int key)
{
    for (const auto& entry : Entries(tree))
        if (entry.first == key)
            return true;
    return false;
}

// How many nodes an insertion of key would split: its leaf when full, and
// each full index node above it in turn; 0 when its leaf has room, -1 when
// the key is present.
int SplitsFor(Tree& tree, int key)
{
    std::vector<Tree::Node*> path;
    Tree::Node* pNode = tree.GetRoot();
    while (!pNode->IsLeaf()) {
        path.push_back(pNode);
        auto* pIndex = static_cast<Tree::Index*>(pNode);
        int pos = pIndex->FindPos(key);
        if (pos < pIndex->m_nCount && pIndex->m_Keys[pos] == key)
            ++pos;
        pNode = pIndex->m_pChild[pos];
    }
    const int pos = pNode->FindPos(key);
    if (pos < pNode->m_nCount && pNode->m_Keys[pos] == key)
        return -1;
    if (pNode->m_nCount < pNode->GetOrder())
        return 0;
    int nSplits = 1;
    for (; !path.empty() && path.back()->m_nCount == pNode->GetOrder(); path.pop_back())
        ++nSplits;
    return nSplits;
}

// The three kinds of Ctrl+I: a key already present (nothing changes), a new
// key whose leaf has room, and a new key that splits as many nodes as any.
enum class Kind { Present, NoSplit, DeepestSplit };

// A seed for the generator whose next key is of the kind asked for; nSplits
// as SplitsFor gives it.
unsigned SeedFor(Kind kind, Tree& tree, unsigned& nNextSeed, int& nKey, int& nSplits)
{
    unsigned nBest = nNextSeed;
    nSplits = -2;
    for (unsigned s = nNextSeed; s < nNextSeed + 20000; ++s) {
        std::srand(s);
        const int key = std::rand() % 1000;
        const int n = SplitsFor(tree, key);
        const bool bBetter = kind == Kind::DeepestSplit ? n > nSplits
                             : kind == Kind::NoSplit    ? n == 0 && nSplits != 0
                                                        : n == -1 && nSplits != -1;
        if (bBetter) {
            nSplits = n;
            nBest = s;
            nKey = key;
        }
    }
    nNextSeed += 20000;
    return nBest;
}

TEST(ReliabilityOutOfMemory, EveryFailingAllocationOfInsertRandomIsReportedOnceAndTheProgramGoesOn)
{
    reliability::CStartedProgram program(500);
    ASSERT_TRUE(program.Started());
    QAction* pKey = program.InsertRandomKey();
    ASSERT_NE(pKey, nullptr) << "no Ctrl+I action on the frame";
    QWidget* pWindow = AfxWidgetOf(program.Frame());
    Tree& tree = program.TheTree();

    // A large tree: most of the keys from 0 to 999.
    std::srand(7);
    while (reliability::CountEntries(tree) < 800)
        pKey->trigger();
    ASSERT_EQ(tree.Verify(), "");

    std::vector<AfxMessageBoxRecord> boxes;
    AfxSetMessageBoxHook([&](const AfxMessageBoxRecord& box) {
        boxes.push_back(box);
        return IDOK;
    });

    unsigned nNextSeed = 1;
    const struct {
        Kind kind;
        const char* pszName;
    } kinds[] = {{Kind::Present, "a present key"}, {Kind::NoSplit, "a new key with room"},
                 {Kind::DeepestSplit, "a new key that splits"}};
    for (const auto& k : kinds) {
        int nUnchanged = 0, nAdded = 0, nDeepest = 0;
        std::size_t nth = 1;
        for (;; ++nth) {
            int nKey = -1, nSplits = 0;
            const unsigned nSeed = SeedFor(k.kind, tree, nNextSeed, nKey, nSplits);
            ASSERT_TRUE(k.kind == Kind::DeepestSplit ? nSplits >= 1 : nSplits == (k.kind == Kind::NoSplit ? 0 : -1))
                << "no key of the kind " << k.pszName << " left";
            nDeepest = std::max(nDeepest, nSplits);
            const auto before = Entries(tree);
            boxes.clear();
            // A splitting insert finds no room in the storage, so that it
            // allocates its nodes' blocks.
            if (k.kind == Kind::DeepestSplit)
                FillStorage(tree);

            std::srand(nSeed);
            alloc_counter::FailAt(nth);
            bool bEscaped = false;
            try {
                pKey->trigger();
            } catch (const std::bad_alloc&) {
                bEscaped = true;
            }
            const bool bFailed = !alloc_counter::FailPending();
            alloc_counter::FailAt(0);
            ASSERT_FALSE(bEscaped) << "allocation " << nth << " of the command escaped the dispatch";

            ASSERT_EQ(tree.Verify(), "") << "after failing allocation " << nth;
            const auto after = Entries(tree);
            if (!bFailed) {
                // The command needed fewer allocations than nth: it went through.
                EXPECT_TRUE(boxes.empty());
                EXPECT_EQ(after.size(), before.size() + (k.kind == Kind::Present ? 0 : 1));
                break;
            }
            ASSERT_EQ(boxes.size(), 1u) << k.pszName << ", after failing allocation " << nth;
            EXPECT_EQ(boxes[0].strText, CString(u"메모리가 부족합니다."));
            if (after == before) {
                ++nUnchanged;
            } else {
                // The insertion was done when memory ran out: the new key is in,
                // every other entry as it was.
                ASSERT_EQ(after.size(), before.size() + 1) << "after failing allocation " << nth;
                ++nAdded;
                EXPECT_TRUE(Contains(tree, nKey));
            }

            // Still drawable: a full repaint of the window runs the drawing.
            boxes.clear();
            const QImage image = pWindow->grab().toImage();
            EXPECT_FALSE(image.isNull());
            EXPECT_TRUE(boxes.empty());
        }
        const std::string strSplits =
            k.kind == Kind::DeepestSplit ? " (splits of up to " + std::to_string(nDeepest) + " nodes)" : "";
        std::printf("[ figures  ] Ctrl+I with %s: %zu failing allocations tried%s: %d left the tree unchanged, "
                    "%d came after the key was in\n",
                    k.pszName, nth - 1, strSplits.c_str(), nUnchanged, nAdded);
        if (k.kind == Kind::DeepestSplit) {
            EXPECT_GE(nth - 1, 3u) << "a splitting insert allocates nodes";
            EXPECT_GE(nUnchanged, 1);
        }
    }

    // The program goes on: a real key press inserts and draws.
    boxes.clear();
    const int nBefore = reliability::CountEntries(tree);
    for (int i = 0; i < 50; ++i)
        QTest::keyClick(pWindow, Qt::Key_I, Qt::ControlModifier);
    EXPECT_GT(reliability::CountEntries(tree), nBefore);
    EXPECT_EQ(tree.Verify(), "");
    EXPECT_TRUE(boxes.empty());
    const QImage image = pWindow->grab().toImage();
    image.save(QString::fromUtf8(KORVALITH_BINARY_DIR "/reliability_after_out_of_memory.png"));
    EXPECT_EQ(reliability::ScreenDiffersFromDrawing(program, "reliability_after_out_of_memory_drawn.png"), 0.0)
        << "the window does not show the tree as the drawing draws it";
    AfxSetMessageBoxHook({});
}

}  // namespace
