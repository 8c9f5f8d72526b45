#include "cstring.h"

#include <gtest/gtest.h>

#include <utility>

TEST(CString, CopiesShareOneBufferUntilChanged)
{
    const CString a(u"Renault Samsung");
    CString b = a;
    CString c;
    c = b;
    EXPECT_TRUE(a.SharesBufferWith(b));
    EXPECT_TRUE(a.SharesBufferWith(c));

    c += u"!";
    EXPECT_FALSE(a.SharesBufferWith(c));
    EXPECT_EQ(a, u"Renault Samsung");
    EXPECT_EQ(b, u"Renault Samsung");
    EXPECT_EQ(c, u"Renault Samsung!");
}

TEST(CString, SelfAssignmentAndMoveKeepTheValue)
{
    CString a(u"Ford");
    CString& alias = a;
    a = alias;
    EXPECT_EQ(a, u"Ford");
    a += alias;
    EXPECT_EQ(a, u"FordFord");
    CString moved = std::move(a);
    EXPECT_EQ(moved, u"FordFord");
    EXPECT_TRUE(a.IsEmpty()); // NOLINT: a moved-from string is empty
}

TEST(CString, EmptyAndLengthInCodeUnits)
{
    const CString empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.GetLength(), 0);
    EXPECT_EQ(empty.GetString()[0], u'\0');
    EXPECT_TRUE(CString(static_cast<const WCHAR*>(nullptr)).IsEmpty());

    EXPECT_EQ(CString(u"굴림체").GetLength(), 3);
    EXPECT_EQ(CString(u"\U0001F600").GetLength(), 2); // one surrogate pair
}

TEST(CString, ComparesInCodeUnitOrder)
{
    EXPECT_LT(CString(u"Audi"), CString(u"BMW"));
    EXPECT_EQ(CString(u"BMW").Compare(u"BMW"), 0);
    EXPECT_GT(CString(u"Volvo").Compare(CString(u"Audi")), 0);
    EXPECT_NE(CString(u"a"), CString(u"ab"));
    EXPECT_EQ(CString(u"ab") + u"c", u"abc");
    EXPECT_EQ(u"x" + CString(u"y"), u"xy");
}

TEST(CString, Utf8RoundTrips)
{
    const char* cases[] = {"", "Mercedez-Benz", "난수삽입(&I)", "로컬 응용 프로그램", "emoji \xF0\x9F\x98\x80 end",
                           "\xE2\x82\xAC 5",
                           // The last and first code points of each length.
                           "\x7F", "\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xEF\xBF\xBF", "\xF0\x90\x80\x80",
                           "\xF4\x8F\xBF\xBF",
                           // A surrogate pair as the very last units of a string.
                           "ends with \xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"};
    for (const char* utf8 : cases) {
        const CString s = CString::FromUtf8(utf8);
        EXPECT_EQ(s.ToUtf8(), utf8);
    }
    EXPECT_EQ(CString::FromUtf8("난수"), u"난수");
    const CString pair = CString::FromUtf8("\xF0\x9F\x98\x80");
    ASSERT_EQ(pair.GetLength(), 2);
    EXPECT_EQ(pair[0], 0xD83D);
    EXPECT_EQ(pair[1], 0xDE00);
    // Each length in its code units: U+07FF still two bytes, U+0800 three.
    EXPECT_EQ(CString::FromUtf8("\xDF\xBF"), u"\u07FF");
    EXPECT_EQ(CString::FromUtf8("\xE0\xA0\x80"), u"\u0800");
    EXPECT_EQ(CString(u"\u07FF").ToUtf8(), "\xDF\xBF");
    EXPECT_EQ(CString(u"\u0800").ToUtf8(), "\xE0\xA0\x80");
}

TEST(CString, MalformedInputBecomesReplacementCharacters)
{
    EXPECT_EQ(CString::FromUtf8("a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(CString::FromUtf8("\xC3"), u"\uFFFD");         // truncated sequence
    EXPECT_EQ(CString::FromUtf8("\xC0\xAF"), u"\uFFFD");     // overlong form
    EXPECT_EQ(CString::FromUtf8("\xED\xA0\x80"), u"\uFFFD"); // an encoded surrogate
    const WCHAR lone[] = {u'x', 0xD800, u'y', 0};
    EXPECT_EQ(CString(lone).ToUtf8(), "x\xEF\xBF\xBDy");
    // A high surrogate as the last unit pairs with nothing past the end.
    const WCHAR last[] = {u'x', 0xD83D, 0};
    EXPECT_EQ(CString(last).ToUtf8(), "x\xEF\xBF\xBD");
    // A sequence cut by the end of the text is not completed by what lies
    // beyond it in memory.
    EXPECT_EQ(CString::FromUtf8(std::string_view("a\xE0\xA0\x80", 3)), u"a\uFFFD");
}

TEST(CStringSystemNames, BytesThatAreNoUtf8ComeBackExactly)
{
    const struct {
        const char* pszWhat;
        std::string bytes;
        std::u16string units;
    } cases[] = {
        {"plain", "a/b.kvl", u"a/b.kvl"},
        {"Hangul", "\xea\xb0\x80.kvl", u"\uac00.kvl"},
        {"lone bytes", "\xff\xfe.png", u"\xdcff\xdcfe.png"},
        {"a cut sequence", "\xea\xb0", u"\xdcea\xdcb0"},
        {"an overlong slash", "\xc0\xaf", u"\xdcc0\xdcaf"},
        {"a surrogate in UTF-8", "\xed\xb2\x80", u"\xdced\xdcb2\xdc80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", u"\xdcf4\xdc90\xdc80\xdc80"},
        {"a four-byte character", "\xf0\x9f\x98\x80", u"\xd83d\xde00"},
        {"a valid one after a bad byte", "\xff\xea\xb0\x80", u"\xdcff\uac00"},
    };
    for (const auto& c : cases) {
        const CString str = CString::FromSystem(c.bytes);
        EXPECT_EQ(std::u16string(str.View()), c.units) << c.pszWhat;
        EXPECT_EQ(str.ToSystem(), c.bytes) << c.pszWhat;
    }
    // Every byte from 0x80 to 0xFF, alone and in pairs.
    for (int a = 0x80; a <= 0xFF; ++a) {
        for (int b = 0; b <= 0xFF; b += 0x11) {
            const std::string bytes{static_cast<char>(a), static_cast<char>(b), 'x'};
            EXPECT_EQ(CString::FromSystem(bytes).ToSystem(), bytes) << a << " " << b;
        }
    }
    // Two different names never become one.
    EXPECT_NE(CString::FromSystem("\xff\xfe"), CString::FromSystem("\xfe\xff"));
    EXPECT_NE(CString::FromSystem("\xff"), CString::FromSystem("\xef\xbf\xbd")); // U+FFFD itself
}

TEST(CStringSystemNames, MessagesShowKeptBytesReadably)
{
    EXPECT_EQ(CString::FromSystem("/tmp/\xff\xfe.png").ToDisplay(), u"/tmp/\\xFF\\xFE.png");
    EXPECT_EQ(CString::FromSystem("/tmp/가.png").ToDisplay(), u"/tmp/가.png");
    const CString plain(u"plain");
    EXPECT_TRUE(plain.ToDisplay().SharesBufferWith(plain)) << "nothing to show differently: the same string";
}
