/*
 * Checks command routing through two chained message maps by calling OnCmdMsg and DoUpdate
 * directly on the targets. Handlers append a number to the shared g_calls, so a test can tell
 * which one ran and in what order; the tests that check the list clear it first. The derived map
 * answers 200 itself and adds the range 300 to 305, while 100 is found only in the base map.
 */
#include "cmdtarget.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> g_calls;

class CBase : public CCmdTarget {
public:
    void OnBaseOnly() { g_calls.push_back(1); }
    void OnShared() { g_calls.push_back(2); }
    void OnUpdateShared(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBase, CCmdTarget)
ON_COMMAND(100, &CBase::OnBaseOnly)
ON_COMMAND(200, &CBase::OnShared)
ON_UPDATE_COMMAND_UI(200, &CBase::OnUpdateShared)
END_MESSAGE_MAP()

class CDerived : public CBase {
public:
    void OnShared2() { g_calls.push_back(3); }
    void OnRange(UINT nID) { g_calls.push_back(static_cast<int>(nID)); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDerived, CBase)
ON_COMMAND(200, &CDerived::OnShared2)
ON_COMMAND_RANGE(300, 305, &CDerived::OnRange)
END_MESSAGE_MAP()

} // namespace

TEST(CommandMaps, DispatchFindsTheNearestHandlerAlongTheChain)
{
    g_calls.clear();
    CDerived target;
    EXPECT_TRUE(target.OnCmdMsg(100, CN_COMMAND, nullptr, nullptr)); // from the base map
    EXPECT_TRUE(target.OnCmdMsg(200, CN_COMMAND, nullptr, nullptr)); // the derived map wins
    EXPECT_TRUE(target.OnCmdMsg(303, CN_COMMAND, nullptr, nullptr)); // a range gets its id
    // The range includes both ends, so 306 is the first id past it.
    EXPECT_FALSE(target.OnCmdMsg(306, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(g_calls, (std::vector<int>{1, 3, 303}));

    CBase base;
    EXPECT_TRUE(base.OnCmdMsg(200, CN_COMMAND, nullptr, nullptr));
    EXPECT_FALSE(base.OnCmdMsg(303, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(g_calls.back(), 2);
}

TEST(CommandMaps, QueryingAHandlerCallsNothing)
{
    g_calls.clear();
    CDerived target;
    AFX_CMDHANDLERINFO info;
    // Passing a handler record turns the call into a query: the record is filled in and OnBaseOnly
    // does not run.
    EXPECT_TRUE(target.OnCmdMsg(100, CN_COMMAND, nullptr, &info));
    EXPECT_EQ(info.pTarget, &target);
    ASSERT_NE(info.pEntry, nullptr);
    EXPECT_EQ(info.pEntry->nSig, AfxSig_vv);
    EXPECT_TRUE(target.HasCommandHandler(304));
    EXPECT_FALSE(target.HasCommandHandler(999));
    EXPECT_TRUE(g_calls.empty());
}

TEST(CommandMaps, UpdateHandlersAndTheDefaultEnabling)
{
    CDerived target;
    CCmdUI shared(200);
    EXPECT_TRUE(shared.DoUpdate(&target, TRUE));
    EXPECT_FALSE(shared.m_bEnabled); // its update handler disabled it

    CCmdUI plain(100);
    // The result tells whether an update handler ran, not whether the item is enabled: 100 has
    // only a command handler.
    EXPECT_FALSE(plain.DoUpdate(&target, TRUE));
    EXPECT_TRUE(plain.m_bEnabled); // a command handler exists

    CCmdUI orphan(999);
    orphan.DoUpdate(&target, TRUE);
    EXPECT_FALSE(orphan.m_bEnabled); // no handler at all

    // Same unhandled id as above, but FALSE turns off the disabling of items without a handler.
    CCmdUI left(999);
    left.DoUpdate(&target, FALSE);
    EXPECT_TRUE(left.m_bEnabled);
}
