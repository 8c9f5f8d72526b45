#include "lockkeys_p.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

// Without an X display there is nothing to read: every lock reads as off.
TEST(LockKeys, AreOffWithoutAnXDisplay)
{
    if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
        GTEST_SKIP() << "only meaningful on the offscreen platform";
    EXPECT_FALSE(AfxIsLockKeyOn(AfxLockKey::Caps));
    EXPECT_FALSE(AfxIsLockKeyOn(AfxLockKey::Num));
    EXPECT_FALSE(AfxIsLockKeyOn(AfxLockKey::Scroll));
}
