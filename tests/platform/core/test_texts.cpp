// The reasons the system gives, as the user reads them.
#include "texts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

// Whatever the code, the reason is in Korean: never the system's English
// words inside a Korean message. The codes users meet each have a text of
// their own; any other is named by its symbol and number.
TEST(Texts, EveryErrnoReadsInKorean)
{
    for (int nErrno = 1; nErrno < 134; ++nErrno) {
        const std::string text = AfxErrnoText(nErrno).ToUtf8();
        SCOPED_TRACE(text);
        EXPECT_EQ(text.find(std::strerror(nErrno)), std::string::npos);
        for (const char c : text)
            EXPECT_FALSE(c >= 'a' && c <= 'z') << "no English word";
    }
    for (const int nErrno : {EBADF, EPIPE, EAGAIN, EINTR, EEXIST, ENOTEMPTY, ENODEV, ENOEXEC, E2BIG, ENOTSUP, ENOSYS,
                             EOVERFLOW, ENOLCK, ETIMEDOUT, ESTALE, ENOTCONN, ECONNREFUSED, EUCLEAN, ENOMEM, ENOSPC, EIO}) {
        const std::string text = AfxErrnoText(nErrno).ToUtf8();
        EXPECT_EQ(text.find("오류 "), std::string::npos) << nErrno << " has a text of its own: " << text;
    }
    EXPECT_EQ(AfxErrnoText(EXFULL).ToUtf8(), "시스템 오류입니다(EXFULL, 오류 " + std::to_string(EXFULL) + ").");
    EXPECT_EQ(AfxErrnoText(4000).ToUtf8(), "시스템 오류입니다(오류 4000).");
}
