// The command line's forms: what each asks the program to do.
#include "cmdline.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// Takes the arguments without the program's name: an empty list stands for a program started with
// none.
CCommandLineInfo Parse(std::initializer_list<const char16_t*> args)
{
    std::vector<CString> list;
    for (const char16_t* arg : args)
        list.emplace_back(arg);
    CCommandLineInfo info;
    AfxParseCommandArgs(list, info);
    return info;
}

std::vector<CString> Strings(std::initializer_list<const char16_t*> args)
{
    std::vector<CString> list;
    for (const char16_t* arg : args)
        list.emplace_back(arg);
    return list;
}

} // namespace

TEST(CommandLine, TheShellCommands)
{
    struct Case {
        // An initializer_list only refers to its array. The arrays live as long as cases because
        // the braces there build them in place; a Case copied out of the test would refer to dead
        // ones.
        std::initializer_list<const char16_t*> args;
        int nCommand;
        const char16_t* file;
        const char16_t* printer;
    };
    // "-pt" takes the printer first and the file after it, while "-p" may stand on either side of
    // its file. A lone "-" is a file name, and after "--" so is "-p". Letter case does not matter
    // in "-P" and "-Register".
    const Case cases[] = {
        {{}, CCommandLineInfo::FileNew, u"", u""},
        {{u"/home/a/tree.kvl"}, CCommandLineInfo::FileOpen, u"/home/a/tree.kvl", u""},
        {{u"relative name.kvl"}, CCommandLineInfo::FileOpen, u"relative name.kvl", u""},
        {{u"-"}, CCommandLineInfo::FileOpen, u"-", u""},
        {{u"-p", u"/x.kvl"}, CCommandLineInfo::FilePrint, u"/x.kvl", u""},
        {{u"-P", u"/x.kvl"}, CCommandLineInfo::FilePrint, u"/x.kvl", u""},
        {{u"/x.kvl", u"-p"}, CCommandLineInfo::FilePrint, u"/x.kvl", u""},
        {{u"-pt", u"Office Laser", u"/x.kvl"}, CCommandLineInfo::FilePrintTo, u"/x.kvl", u"Office Laser"},
        {{u"--", u"-p"}, CCommandLineInfo::FileOpen, u"-p", u""},
        {{u"-dde"}, CCommandLineInfo::FileDDE, u"", u""},
        {{u"-Register"}, CCommandLineInfo::AppRegister, u"", u""},
        {{u"-unregserver"}, CCommandLineInfo::AppUnregister, u"", u""},
    };
    for (const Case& c : cases) {
        const CCommandLineInfo info = Parse(c.args);
        SCOPED_TRACE(info.m_strFileName.ToUtf8());
        EXPECT_EQ(info.m_nShellCommand, c.nCommand);
        EXPECT_EQ(info.m_strFileName, c.file);
        EXPECT_EQ(info.m_strPrinterName, c.printer);
        EXPECT_TRUE(info.m_strError.IsEmpty()) << info.m_strError.ToUtf8();
    }
}

// A program's options on top of the platform's: "--level N" and "--quiet".
class CProgramCommandLineInfo : public CCommandLineInfo {
public:
    // The name comes with one dash fewer than was typed: "--level" is looked up as "-level". The
    // kind returned decides whether a value is needed or refused.
    OptionKind FindOption(const CString& strName) const override
    {
        return strName == u"-level" ? OptionWithValue : strName == u"-quiet" ? OptionFlag : NoOption;
    }
    // Here the option has both its dashes, unlike in FindOption. A flag comes with an empty value,
    // so m_given grows by two strings for each option and its pairs stay aligned.
    void OnOption(const CString& strOption, const CString& strValue) override
    {
        m_given.push_back(strOption);
        m_given.push_back(strValue);
    }
    std::vector<CString> m_given; // name, value, name, value ...
};

// Parse cannot serve here: it fills a plain CCommandLineInfo, which knows neither option and has
// no m_given to return.
CProgramCommandLineInfo ParseProgram(std::initializer_list<const char16_t*> args)
{
    CProgramCommandLineInfo info;
    AfxParseCommandArgs(Strings(args), info);
    return info;
}

TEST(CommandLine, HelpVersionAndAProgramsOwnOptions)
{
    const CCommandLineInfo help = Parse({u"--help"});
    EXPECT_TRUE(help.m_bShowHelp);
    EXPECT_FALSE(help.m_bShowVersion);
    EXPECT_TRUE(Parse({u"--version"}).m_bShowVersion);

    // Both spellings of a value, a value that begins with '-', a flag, a file between.
    const CProgramCommandLineInfo program =
        ParseProgram({u"--level", u"-5", u"--level=30", u"--quiet", u"/t.kvl", u"--level", u"a=b"});
    // "-5" is taken as the value although it begins with a dash, "--level=30" is parted at its
    // '=', and the '=' inside the separate value "a=b" is left alone. The file between the options
    // does not reach OnOption.
    EXPECT_EQ(program.m_given,
              Strings({u"--level", u"-5", u"--level", u"30", u"--quiet", u"", u"--level", u"a=b"}));
    EXPECT_EQ(program.m_nShellCommand, CCommandLineInfo::FileOpen);
    EXPECT_EQ(program.m_strFileName, u"/t.kvl");
    EXPECT_TRUE(program.m_strError.IsEmpty());

    // The platform alone knows none of them; after "--" they are file names.
    EXPECT_EQ(Parse({u"--level=3"}).m_strError, u"알 수 없는 옵션입니다: --level=3");
    const CProgramCommandLineInfo after = ParseProgram({u"--", u"--quiet"});
    EXPECT_TRUE(after.m_given.empty());
    EXPECT_EQ(after.m_strFileName, u"--quiet");
    // Unlike "-5", "--" is not taken as a value, so the option before it is left without one.
    EXPECT_EQ(ParseProgram({u"--level", u"--", u"x"}).m_strError, u"--level 옵션에 값이 필요합니다.");
    EXPECT_EQ(ParseProgram({u"--quiet=yes"}).m_strError, u"--quiet 옵션의 값이 올바르지 않습니다: yes");
    EXPECT_EQ(ParseProgram({u"--level"}).m_strError, u"--level 옵션에 값이 필요합니다.");

    // "-p=FILE" is "-p FILE".
    const CCommandLineInfo print = Parse({u"-p=/x.kvl"});
    EXPECT_EQ(print.m_nShellCommand, CCommandLineInfo::FilePrint);
    EXPECT_EQ(print.m_strFileName, u"/x.kvl");
}

TEST(CommandLine, BadArgumentsSayWhatIsWrongInKorean)
{
    struct Case {
        std::initializer_list<const char16_t*> args;
        const char16_t* error;
    };
    // "-pt printer" fails because the printer's name uses up the only argument and no file
    // follows. With two files the message names the second, "/b". Options are quoted with the
    // dashes they were typed with.
    const Case cases[] = {
        {{u"--frobnicate"}, u"알 수 없는 옵션입니다: --frobnicate"},
        {{u"-x", u"/a"}, u"알 수 없는 옵션입니다: -x"},
        {{u"--seed"}, u"알 수 없는 옵션입니다: --seed"},
        {{u"-p"}, u"-p 옵션에 값이 필요합니다."},
        {{u"-pt", u"printer"}, u"-pt 옵션에 값이 필요합니다."},
        {{u"-p", u"--"}, u"-p 옵션에 값이 필요합니다."},
        {{u"--dump"}, u"알 수 없는 옵션입니다: --dump"},
        {{u"/a", u"/b"}, u"파일은 하나만 열 수 있습니다: /b"},
    };
    for (const Case& c : cases) {
        const CCommandLineInfo info = Parse(c.args);
        EXPECT_EQ(info.m_strError, c.error) << info.m_strError.ToUtf8();
    }
}

TEST(CommandLine, SplittingKeepsQuotedSpacesAndHangul)
{
    // Blanks outside quotes part the arguments, however many there are, and those at the ends add
    // no empty ones. A backslash before a quote makes the quote part of the argument: a\"b becomes
    // a"b.
    EXPECT_EQ(AfxSplitCommandLine(u"  -p \"/home/사용자/내 트리.kvl\"  a\\\"b "),
              Strings({u"-p", u"/home/사용자/내 트리.kvl", u"a\"b"}));
    EXPECT_TRUE(AfxSplitCommandLine(nullptr).empty());
    EXPECT_TRUE(AfxSplitCommandLine(u"   ").empty());
}

TEST(CommandLine, SplitsQuotedArguments)
{
    const auto args = AfxSplitCommandLine(u"  a \"b c\" d\\\"e ");
    // Stops the test here if the count is wrong, since the lines below index three elements.
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0].ToUtf8(), "a");
    EXPECT_EQ(args[1].ToUtf8(), "b c");
    EXPECT_EQ(args[2].ToUtf8(), "d\"e");
    const char* argv[] = {"prog", "x y", "plain"};
    // The program's name is left out of the line, and of the two arguments only the one with a
    // blank is put in quotes.
    EXPECT_EQ(CString(AfxBuildCommandLine(3, argv)).ToUtf8(), "\"x y\" plain");
}

// Long arguments: a path of 100 000 characters with quotes, blanks and
// trailing backslashes, and a line of 100 000 short ones, come back whole
// from the line built of them; the process's own line is not split again,
// any other line is.
TEST(CommandLine, LongArgumentsComeBackWhole)
{
    std::string big;
    // Both pieces are four characters long, so 25000 of them make the 100 000.
    for (int i = 0; i < 25000; ++i)
        big += i % 7 == 0 ? "a \"b" : "x\\yz";
    // Ends the argument in two backslashes. As it holds blanks it is quoted, and these would come
    // right before the closing quote, where a backslash could turn that quote into a plain
    // character.
    big += "\\\\";
    std::vector<std::string> many;
    for (int i = 0; i < 100000; ++i)
        many.push_back(i % 3 == 0 ? "-x" : std::to_string(i));
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-p", big, "b c"}, many}) {
        // argv holds pointers into the strings of args, which must stay unchanged while it is
        // used. Its first entry stands for the program and is not among the results, so the sizes
        // compared below are equal.
        std::vector<const char*> argv{"prog"};
        for (const std::string& arg : args)
            argv.push_back(arg.c_str());
        const std::vector<CString> expected = AfxCommandArgs(static_cast<int>(argv.size()), argv.data());
        ASSERT_EQ(expected.size(), args.size());
        EXPECT_EQ(expected[0].ToUtf8(), args[0]);
        EXPECT_EQ(expected[1].ToUtf8(), args[1]);
        const CString line(AfxBuildCommandLine(static_cast<int>(argv.size()), argv.data()));
        // The built line must split into the same list that AfxCommandArgs makes straight from
        // argv, and AfxCommandLineArgs must agree whichever way it gets its answer.
        EXPECT_EQ(AfxSplitCommandLine(line), expected);
        EXPECT_EQ(AfxCommandLineArgs(line), expected);
    }
    // This line was not built from any argv, so its quotes have to be read to get two arguments.
    EXPECT_EQ(AfxCommandLineArgs(u"one \"two three\""), Strings({u"one", u"two three"}));
    EXPECT_TRUE(AfxCommandLineArgs(nullptr).empty());
}
