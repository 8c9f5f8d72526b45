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

// The texts told when memory ran out are static (telling them allocates
// nothing), end in the reason AfxErrnoText gives for ENOMEM, and say the
// same in UTF-8 as in UTF-16.
TEST(Texts, OutOfMemoryTextsEndInTheReason)
{
    const std::string reason = AfxErrnoText(ENOMEM).ToUtf8();
    for (const AfxNoMemoryMessage kind : {AfxNoMemoryMessage::Alone, AfxNoMemoryMessage::RecentNotSaved,
                                          AfxNoMemoryMessage::PrintFailed, AfxNoMemoryMessage::PictureNotWritten}) {
        const std::string text = CString(AfxNoMemoryText(kind)).ToUtf8();
        SCOPED_TRACE(text);
        EXPECT_EQ(text, AfxNoMemoryTextUtf8(kind));
        ASSERT_GE(text.size(), reason.size());
        EXPECT_EQ(text.substr(text.size() - reason.size()), reason);
        EXPECT_EQ(AfxNoMemoryText(kind), AfxNoMemoryText(kind)) << "one text, not made anew";
    }
    EXPECT_EQ(CString(AfxNoMemoryText()).ToUtf8(), reason);
}

// --help's description is the program's (its version block's), not the platform's.
TEST(Texts, TheUsageTakesTheProgramsDescription)
{
    const std::string usage = AfxCommandLineUsage(u"prog", u"Prog - 설명", u"  --x N                 옵션\n").ToUtf8();
    EXPECT_EQ(usage.rfind("사용법: prog [옵션] [파일]\n\nProg - 설명\n", 0), 0u) << usage;
    EXPECT_NE(usage.find("  --x N                 옵션\n  --help"), std::string::npos) << usage;
    EXPECT_EQ(usage.find("B+"), std::string::npos) << "the platform names no program's subject";
    EXPECT_EQ(AfxCommandLineUsage(u"prog", CString()).ToUtf8().rfind("사용법: prog [옵션] [파일]\n\nprog\n", 0), 0u);
    // What the program says of its options as a whole ends the text, after the list.
    const std::string notes = AfxCommandLineUsage(u"prog", CString(), u"  --x N                 옵션\n", u"--x는 차례대로.\n").ToUtf8();
    EXPECT_EQ(notes.substr(notes.size() - std::string("쓸 수 있습니다.\n--x는 차례대로.\n").size()),
              "쓸 수 있습니다.\n--x는 차례대로.\n")
        << notes;
}

// "%1" and "%2" take their texts; every other character stays, a lone or
// unknown "%" too, and what was in the buffer before stays in front.
TEST(Texts, PlaceHoldersTakeTheirTexts)
{
    const struct {
        const char16_t* pszFormat;
        const char16_t* pszExpected;
    } cases[] = {
        {u"", u""},
        {u"plain", u"plain"},
        {u"%1", u"one"},
        {u"a%1b%2c", u"aonebtwoc"},
        {u"%2 then %1, %1 again", u"two then one, one again"},
        {u"%", u"%"},
        {u"100%", u"100%"},
        {u"%3 %0 %x", u"%3 %0 %x"},
        {u"%%1", u"%one"},
        {u"%1%", u"one%"},
        {u"%1%2", u"onetwo"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AfxSubstitutePlaceholders(c.pszFormat, u"one", u"two"), c.pszExpected)
            << CString(c.pszFormat).ToUtf8();
        std::u16string buffer = u"before:";
        AfxAppendSubstituted(buffer, c.pszFormat, u"one", u"two");
        EXPECT_EQ(buffer, std::u16string(u"before:") + c.pszExpected) << CString(c.pszFormat).ToUtf8();
    }
    EXPECT_EQ(AfxSubstitutePlaceholders(u"[%2]", u"one"), u"[]"); // no second text
}
