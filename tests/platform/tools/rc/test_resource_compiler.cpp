// The resource compiler run on small scripts of its own: what it accepts is
// read back through the loader, and what it refuses fails the build step.
#include "rc_compile.h"
#include "resources.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::vector<AFX_RESOURCE> Entries(const CCompileResult& r)
{
    std::vector<AFX_RESOURCE> v;
    EXPECT_TRUE(AfxEnumResourceModule(r.res.constData(), static_cast<std::size_t>(r.res.size()), &v));
    return v;
}

}  // namespace

TEST(ResourceCompiler, DefinesConditionsCommentsAndQuotes)
{
    const QByteArray script =
        "#include \"ids.h\"\n"
        "#include \"stdids.h\"\n"
        "LANGUAGE LANG_KOREAN, SUBLANG_KOREAN\n"
        "/* a comment\n"
        "#define IDX 99\n"
        "   over lines */\n"
        "#ifdef FLAVOUR\n"
        "STRINGTABLE BEGIN IDX \"with flavour\" END\n"
        "#else\n"
        "STRINGTABLE BEGIN IDX \"say \"\"hi\"\"\\tnow\" // trailing\n"
        " IDY, \"둘\" END\n"
        "#endif\n"
        "IDX MENU BEGIN POPUP \"&A\" BEGIN MENUITEM \"B\", IDY, CHECKED MENUITEM SEPARATOR END END\n";
    CCompileResult r = Compile(script);
    ASSERT_EQ(r.nExit, 0) << r.strErrors.toStdString();
    std::vector<AFX_RESOURCE> v = Entries(r);
    ASSERT_EQ(v.size(), 3u);  // the menu, then string bundles 1 and 2
    EXPECT_EQ(v[0].wType, RT_MENU);
    EXPECT_EQ(v[0].wID, 7);
    EXPECT_EQ(v[0].wLanguage, 0x0412);
    std::vector<AFX_MENU_ITEM> menu;
    ASSERT_TRUE(AfxParseMenuTemplate(v[0].pData, v[0].cbData, &menu));
    ASSERT_EQ(menu.size(), 1u);
    ASSERT_EQ(menu[0].children.size(), 2u);
    EXPECT_EQ(menu[0].children[0].nID, 0x17u);
    EXPECT_EQ(menu[0].children[0].nFlags, UINT{MF_CHECKED});
    EXPECT_TRUE(menu[0].children[1].IsSeparator());

    EXPECT_EQ(v[1].wType, RT_STRING);
    EXPECT_EQ(v[1].wID, 1);
    EXPECT_EQ(v[2].wID, 2);
    ASSERT_TRUE(AfxRegisterResourceModule(r.res.constData(), static_cast<std::size_t>(r.res.size())));
    std::u16string s;
    EXPECT_TRUE(AfxLoadString(7, &s));
    EXPECT_EQ(s, u"say \"hi\"\tnow");
    EXPECT_TRUE(AfxLoadString(0x17, &s));
    EXPECT_EQ(s, u"둘");
    AfxUnregisterResourceModule(r.res.constData());
    r = Compile(script, {"-D", "FLAVOUR"});
    ASSERT_EQ(r.nExit, 0) << r.strErrors.toStdString();
    EXPECT_EQ(Entries(r).size(), 2u);  // the menu and the one flavoured string
}

// A long string of a string table is written as adjacent literals, one line
// each; a doubled quote inside one literal is still a quote.
TEST(ResourceCompiler, AdjacentLiteralsOfAStringTableMakeOneString)
{
    const QByteArray script = "STRINGTABLE BEGIN\n"
                              " 5 \"first line\\n\"\n"
                              "   \"second \"\"line\"\"\\n\"   \"end\"\n"
                              " 6, \"next\"\n"
                              "END\n";
    CCompileResult r = Compile(script);
    ASSERT_EQ(r.nExit, 0) << r.strErrors.toStdString();
    ASSERT_TRUE(AfxRegisterResourceModule(r.res.constData(), static_cast<std::size_t>(r.res.size())));
    std::u16string s;
    EXPECT_TRUE(AfxLoadString(5, &s));
    EXPECT_EQ(s, u"first line\nsecond \"line\"\nend");
    EXPECT_TRUE(AfxLoadString(6, &s));
    EXPECT_EQ(s, u"next");
    AfxUnregisterResourceModule(r.res.constData());
}

TEST(ResourceCompiler, RefusesBadScripts)
{
    const char* const bad[] = {
        "1 MENU BEGIN MENUITEM \"x\", UNKNOWN_NAME END\n",   // unknown name
        "STRINGTABLE BEGIN 1 \"unterminated END\n",          // unterminated string
        "1 MENU BEGIN END\n",                                 // empty menu
        "STRINGTABLE BEGIN 1 \"a\" 1 \"b\" END\n",            // string defined twice
        "1 BITMAP \"missing.bmp\"\n",                         // missing file
        "#ifdef X\n1 MENU BEGIN END\n",                       // unterminated #if
        "1 DIALOGEX 0, 0, 10, 10 BEGIN WIDGET \"x\", 1, 0, 0, 1, 1 END\n",
    };
    for (const char* script : bad) {
        CCompileResult r = Compile(script);
        EXPECT_NE(r.nExit, 0) << script;
        EXPECT_TRUE(r.strErrors.contains("error")) << script;
        EXPECT_TRUE(r.res.isEmpty()) << script;
    }
}
