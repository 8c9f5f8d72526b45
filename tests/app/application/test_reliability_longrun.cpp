// A long run: 100 000 presses of Ctrl+I on the real window, with a repaint
// after each batch. Once all 1000 keys are in, the tree never changes again
// and memory stays flat: the live heap blocks and the resident size are
// measured after every batch and printed.
#include "reliability_support.h"

#include "msgbox.h"
#include "wnd_p.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using reliability::Tree;

TEST(ReliabilityLongRun, HundredThousandInsertsKeepTheFullTreeAndMemoryFlat)
{
    constexpr int kCommands = 100000;
    constexpr int kBatch = 1000;
    reliability::CStartedProgram program(500);
    ASSERT_TRUE(program.Started());
    QWidget* pWindow = AfxWidgetOf(program.Frame());
    ASSERT_NE(pWindow, nullptr);
    Tree& tree = program.TheTree();
    int nBoxes = 0;
    AfxSetMessageBoxHook([&](const AfxMessageBoxRecord&) {
        ++nBoxes;
        return IDOK;
    });

    int nFullAfter = -1;          // commands until all 1000 keys were in
    std::string strFull;          // the full tree's keys, level by level
    int nChecksOfFullTree = 0;
    // Memory after the first batches of the full tree (caches of the drawing
    // warm by then), and the largest seen after that.
    long long nLiveBase = -1, nLiveMax = 0, nLiveMin = 0, nLiveLast = 0;
    long nRssBase = -1, nRssMax = 0;
    for (int nDone = 0; nDone < kCommands;) {
        for (int i = 0; i < kBatch; ++i, ++nDone)
            QTest::keyClick(pWindow, Qt::Key_I, Qt::ControlModifier);
        pWindow->repaint();
        QApplication::processEvents();

        if (nFullAfter < 0) {
            if (reliability::CountEntries(tree) == 1000) {
                ASSERT_EQ(tree.Verify(), "");
                nFullAfter = nDone;
                strFull = tree.DumpKeys(" / ");
            }
            continue;
        }
        ASSERT_EQ(tree.DumpKeys(" / "), strFull) << "the full tree changed after " << nDone << " commands";
        ++nChecksOfFullTree;
        const long long nLive = static_cast<long long>(alloc_counter::Live());
        const long nRss = reliability::ResidentKiB();
        if (nChecksOfFullTree == 3) {
            nLiveBase = nLiveMax = nLiveMin = nLive;
            nRssBase = nRssMax = nRss;
        } else if (nChecksOfFullTree > 3) {
            nLiveMax = std::max(nLiveMax, nLive);
            nLiveMin = std::min(nLiveMin, nLive);
            nLiveLast = nLive;
            nRssMax = std::max(nRssMax, nRss);
        }
    }
    AfxSetMessageBoxHook({});

    ASSERT_GT(nFullAfter, 0) << "1000 keys were never all in";
    ASSERT_GT(nLiveBase, 0);
    EXPECT_EQ(tree.Verify(), "");
    EXPECT_EQ(nBoxes, 0);
    std::printf("[ figures  ] %d commands; all 1000 keys in after %d; the full tree checked unchanged %d times\n",
                kCommands, nFullAfter, nChecksOfFullTree);
    std::printf("[ figures  ] live heap blocks once full: %lld at first, %lld to %lld after, %lld at the end; "
                "resident %ld KiB at first, at most %ld KiB after\n",
                nLiveBase, nLiveMin, nLiveMax, nLiveLast, nRssBase, nRssMax);
    // Flat: the commands and repaints of a full tree keep nothing. Qt's own
    // caches come and go by a few dozen blocks; a block kept per command
    // would be some 90 000 by the end.
    EXPECT_LE(nLiveMax - nLiveBase, 200) << "live heap blocks grow while the tree is full";
#ifndef __SANITIZE_ADDRESS__
    // (Under AddressSanitizer freed memory waits in quarantine, so the
    // resident size grows whatever the program does.)
    EXPECT_LE(nRssMax - nRssBase, 4096) << "resident size grows while the tree is full";
#endif

    const QImage image = pWindow->grab().toImage();
    image.save(QString::fromUtf8(KORVALITH_BINARY_DIR "/reliability_long_run.png"));
    // And the window shows the tree as the drawing draws it.
    const double dDiffer = reliability::ScreenDiffersFromDrawing(program, "reliability_long_run_drawn.png");
    std::printf("[ figures  ] %.4f%% of the view's pixels differ from the drawing\n", 100 * dDiffer);
    EXPECT_GE(dDiffer, 0) << "the drawing could not be made";
    EXPECT_LT(dDiffer, 0.001) << "the window does not show what the drawing draws";
}

}  // namespace
