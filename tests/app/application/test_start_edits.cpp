// The edits of the command line at a window's start: --insert and --keys
// fill the window's tree in their order, each insertion a step of the
// document's history; the terminal's own options want --render or --dump.
#include "app_fixture.h"
#include "frame.h"
#include "korvalith.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class StartEdits : public ::testing::Test {
protected:
    void TearDown() override
    {
        theApp.ExitInstance();
    }

    BOOL Start(const char16_t* pszCmdLine)
    {
        m_strCmdLine = pszCmdLine;
        AfxWinInit(nullptr, nullptr, const_cast<LPWSTR>(m_strCmdLine.GetString()), SW_SHOWNORMAL);
        return theApp.InitInstance();
    }

    CKorvalithDoc* Doc()
    {
        auto* pFrame = static_cast<CFrameWnd*>(theApp.m_pMainWnd);
        return pFrame ? static_cast<CKorvalithDoc*>(pFrame->GetActiveDocument()) : nullptr;
    }

    CString m_strCmdLine;
};

} // namespace

TEST_F(StartEdits, InsertAndKeysFillTheWindowsTreeInTheirOrder)
{
    ASSERT_TRUE(Start(u"--seed 1 --insert 3 --keys 5000-5002,-7 --insert 2"));
    CKorvalithDoc* pDoc = Doc();
    ASSERT_NE(pDoc, nullptr);
    const CTreeHistory& history = pDoc->m_history;
    ASSERT_EQ(history.GetCount(), 1 + 3 + 4 + 2);
    std::vector<int> chosen;
    for (long long k = 5; k <= 8; ++k)
        chosen.push_back(history.GetStep(k).nKey);
    EXPECT_EQ(chosen, (std::vector<int>{5000, 5001, 5002, -7}));
    for (long long k : {1, 2, 3, 4, 9, 10}) {
        EXPECT_GE(history.GetStep(k).nKey, 0);
        EXPECT_LT(history.GetStep(k).nKey, 1000);
    }
    EXPECT_TRUE(FindKey(pDoc->m_tree, -7).bFound);
    EXPECT_EQ(pDoc->m_tree.Verify(), "");
}

// Refused as a bad argument (told on standard error, as every one is):
// no window opens.
TEST_F(StartEdits, TheTerminalsOwnOptionsWantRenderOrDump)
{
    for (const char16_t* pszLine : {u"--steps", u"--find 5", u"--order 5"}) {
        EXPECT_FALSE(Start(pszLine)) << CString(pszLine).ToUtf8();
        EXPECT_EQ(theApp.m_pMainWnd, nullptr);
        theApp.ExitInstance();
    }
}
