// The start-up calls that have nothing to do on Linux but must answer as the
// program expects: common controls, OLE and its failure hook.
#include "commctrl.h"
#include "oleinit.h"

#include <gtest/gtest.h>

TEST(CommonControls, AcceptsTheRecordOfTheRightSizeOnly)
{
    INITCOMMONCONTROLSEX initCtrls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    EXPECT_EQ(8u, sizeof(initCtrls));
    EXPECT_EQ(0xFFu, ICC_WIN95_CLASSES);
    EXPECT_TRUE(InitCommonControlsEx(&initCtrls));
    initCtrls.dwSize = 4;
    EXPECT_FALSE(InitCommonControlsEx(&initCtrls));
    EXPECT_FALSE(InitCommonControlsEx(nullptr));
}

TEST(OleInit, SucceedsUnlessATestMakesItFail)
{
    EXPECT_TRUE(AfxOleInit());
    EXPECT_TRUE(AfxOleIsInitialized());
    const bool bOld = AfxSetOleInitFailsForTesting(true);
    EXPECT_FALSE(bOld);
    EXPECT_FALSE(AfxOleInit());
    EXPECT_TRUE(AfxSetOleInitFailsForTesting(false));
    EXPECT_TRUE(AfxOleInit());
    AfxEnableControlContainer(); // the default manager: nothing to do, nothing to break
}
