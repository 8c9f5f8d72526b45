/*
 * Pins down the tick count, which a test can fix, feed from a function or release, and wsprintfW,
 * compared with exact strings and lengths.
 */
#include "win32.h"

#include <gtest/gtest.h>

#include <string>

namespace {
DWORD NearWrap()
{
    return 0xFFFFFFF0u;
}
} // namespace

TEST(GetTickCount, CanBeFixedAndReleased)
{
    AfxFixTickCount(42);
    EXPECT_EQ(GetTickCount(), 42u);
    EXPECT_EQ(GetTickCount(), 42u);
    AfxSetTickCountSource(&NearWrap);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
    AfxResetTickCount();
    const DWORD a = GetTickCount();
    const DWORD b = GetTickCount();
    // Unsigned subtraction stays right across the wrap: from 0xFFFFFFFF to 1 gives 2.
    EXPECT_LE(static_cast<DWORD>(b - a), 1000u); // the live count only moves forward
}

TEST(wsprintfW, FormatsLikeTheSystemCall)
{
    WCHAR buf[1024];
    EXPECT_EQ(wsprintfW(buf, u"%d", 417), 3);
    EXPECT_EQ(std::u16string(buf), u"417");
    // Ten digits and the sign make 11; the terminator is not counted.
    EXPECT_EQ(wsprintfW(buf, u"%d", -2147483647 - 1), 11);
    EXPECT_EQ(std::u16string(buf), u"-2147483648");
    wsprintfW(buf, u"%d", 0);
    EXPECT_EQ(std::u16string(buf), u"0");
    wsprintfW(buf, u"[%5d|%-4d|%03d]", 42, 7, 5);
    EXPECT_EQ(std::u16string(buf), u"[   42|7   |005]");
    wsprintfW(buf, u"%s=%u %x%X %c%%", u"키", 4000000000u, 255u, 171u, u'z');
    EXPECT_EQ(std::u16string(buf), u"키=4000000000 ffAB z%");
    wsprintfW(buf, u"%S", "굴림체");
    EXPECT_EQ(std::u16string(buf), u"굴림체");
}

TEST(wsprintfW, StopsAtTheSystemLimit)
{
    static WCHAR big[3000];
    for (int i = 0; i < 2999; ++i)
        big[i] = u'a';
    WCHAR buf[1024];
    // 1023 characters and the terminator fill the 1024 places exactly, though the source has 2999.
    EXPECT_EQ(wsprintfW(buf, u"%s", big), 1023);
    EXPECT_EQ(buf[1023], 0);
}
