// The resource loader on data of its own: modules, language choice, and
// parsers that refuse damaged bytes instead of reading past them.
#include "resources.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Bytes = std::vector<BYTE>;

void Put16(Bytes& b, unsigned v)
{
    b.push_back(static_cast<BYTE>(v & 0xFF));
    b.push_back(static_cast<BYTE>((v >> 8) & 0xFF));
}

void Put32(Bytes& b, unsigned v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// One entry of a compiled resource file with numeric type and name.
void AddEntry(Bytes& module, WORD wType, WORD wID, WORD wLang, const Bytes& data)
{
    Put32(module, static_cast<unsigned>(data.size()));
    Put32(module, 32);
    Put16(module, 0xFFFF);
    Put16(module, wType);
    Put16(module, 0xFFFF);
    Put16(module, wID);
    Put32(module, 0);
    Put16(module, 0x1030);
    Put16(module, wLang);
    Put32(module, 0);
    Put32(module, 0);
    module.insert(module.end(), data.begin(), data.end());
    while (module.size() % 4)
        module.push_back(0);
}

Bytes StringBundle(int nSlot, const std::u16string& s)
{
    Bytes b;
    for (int i = 0; i < 16; ++i) {
        Put16(b, i == nSlot ? static_cast<unsigned>(s.size()) : 0);
        if (i == nSlot)
            for (char16_t c : s)
                Put16(b, c);
    }
    return b;
}

// A module registered for one test, gone afterwards.
class CTestModule {
public:
    explicit CTestModule(Bytes bytes) : m_bytes(std::move(bytes))
    {
        m_bOk = AfxRegisterResourceModule(m_bytes.data(), m_bytes.size());
    }
    ~CTestModule() { AfxUnregisterResourceModule(m_bytes.data()); }
    BOOL Registered() const { return m_bOk; }

private:
    Bytes m_bytes;
    BOOL m_bOk = FALSE;
};

Bytes ResourceBytes(WORD wType, WORD wID)
{
    AFX_RESOURCE res;
    EXPECT_TRUE(AfxFindResource(wType, wID, &res));
    return Bytes(res.pData, res.pData + res.cbData);
}

}  // namespace

TEST(ResourceLoader, RefusesDamagedModules)
{
    Bytes good;
    AddEntry(good, RT_STRING, 0x0FF1, 0x0412, StringBundle(1, u"x"));
    std::vector<AFX_RESOURCE> list;
    ASSERT_TRUE(AfxEnumResourceModule(good.data(), good.size(), &list));
    ASSERT_EQ(list.size(), 1u);
    for (std::size_t n = 1; n < good.size(); ++n) {
        if (n >= 32 + 34)
            break;  // a cut in the trailing padding still holds the whole entry
        EXPECT_FALSE(AfxEnumResourceModule(good.data(), n, &list)) << n;
        EXPECT_TRUE(list.empty());
    }
    Bytes bad = good;
    bad[0] = 0xFF;  // data size beyond the end
    EXPECT_FALSE(AfxRegisterResourceModule(bad.data(), bad.size()));
    EXPECT_FALSE(AfxRegisterResourceModule(nullptr, 0));
}

TEST(ResourceLoader, PrefersTheAskedLanguageAndLaterModules)
{
    // String 0xFFF1 lives in bundle 0x0FFF + 1; the program has none there.
    Bytes english, korean;
    AddEntry(english, RT_STRING, 0x1000, 0x0409, StringBundle(1, u"Ready"));
    AddEntry(korean, RT_STRING, 0x1000, 0x0412, StringBundle(1, u"준비"));
    AddEntry(korean, RT_STRING, 0x1000, 0x0000, StringBundle(1, u"neutral"));
    CTestModule a(english);
    CTestModule b(korean);
    ASSERT_TRUE(a.Registered());
    ASSERT_TRUE(b.Registered());
    std::u16string s;
    EXPECT_TRUE(AfxLoadString(0xFFF1, &s));
    EXPECT_EQ(s, u"준비");
    EXPECT_TRUE(AfxLoadString(0xFFF1, &s, 0x0409));
    EXPECT_EQ(s, u"Ready");
    EXPECT_TRUE(AfxLoadString(0xFFF1, &s, 0x0809));  // same primary language
    EXPECT_EQ(s, u"Ready");
    EXPECT_TRUE(AfxLoadString(0xFFF1, &s, 0x0407));  // neutral before any other
    EXPECT_EQ(s, u"neutral");
    EXPECT_FALSE(AfxLoadString(0xFFF2, &s));          // an empty slot is no string
    EXPECT_FALSE(AfxLoadString(0x10000, &s));         // beyond the id range
}

TEST(ResourceLoader, ModulesComeAndGo)
{
    Bytes m;
    AddEntry(m, RT_RCDATA, 7, 0x0412, Bytes{1, 2, 3});
    AFX_RESOURCE res;
    {
        CTestModule module(m);
        ASSERT_TRUE(AfxFindResource(RT_RCDATA, 7, &res));
        EXPECT_EQ(res.cbData, 3u);
        EXPECT_EQ(res.pData[2], 3);
    }
    EXPECT_FALSE(AfxFindResource(RT_RCDATA, 7, &res));
}

// Every shortened copy of a well-formed resource must be refused, never read past.
TEST(ResourceLoader, ParsersRefuseEveryTruncation)
{
    struct Case {
        const char* name;
        WORD wType;
        WORD wID;
        std::function<BOOL(const Bytes&)> parse;
    };
    const Case cases[] = {
        {"menu", RT_MENU, 128, [](const Bytes& b) { std::vector<AFX_MENU_ITEM> v; return AfxParseMenuTemplate(b.data(), b.size(), &v); }},
        {"accelerators", RT_ACCELERATOR, 128, [](const Bytes& b) { std::vector<ACCEL> v; return AfxParseAcceleratorTable(b.data(), b.size(), &v); }},
        {"toolbar", RT_TOOLBAR, 128, [](const Bytes& b) { AFX_TOOLBAR_TEMPLATE t; return AfxParseToolBarTemplate(b.data(), b.size(), &t); }},
        {"dialog", RT_DIALOG, 100, [](const Bytes& b) { AFX_DIALOG_TEMPLATE d; return AfxParseDialogTemplate(b.data(), b.size(), &d); }},
        {"version", RT_VERSION, 1, [](const Bytes& b) { AFX_VERSION_INFO v; return AfxParseVersionInfo(b.data(), b.size(), &v); }},
    };
    for (const Case& c : cases) {
        Bytes full = ResourceBytes(c.wType, c.wID);
        ASSERT_TRUE(c.parse(full)) << c.name;
        for (std::size_t n = 0; n < full.size(); ++n) {
            // A copy of exactly n bytes, so that a read past its end is caught by the sanitizer.
            Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
            cut.shrink_to_fit();
            EXPECT_FALSE(c.parse(cut)) << c.name << " cut to " << n;
        }
    }
}

TEST(ResourceLoader, ParsedResultsAreEmptyAfterFailure)
{
    std::vector<AFX_MENU_ITEM> items(3);
    EXPECT_FALSE(AfxLoadMenuTemplate(999, &items));
    EXPECT_TRUE(items.empty());
    AFX_DIALOG_TEMPLATE dlg;
    dlg.strCaption = u"stale";
    EXPECT_FALSE(AfxLoadDialogTemplate(999, &dlg));
    EXPECT_TRUE(dlg.strCaption.empty());
    std::vector<BYTE> file{1};
    EXPECT_FALSE(AfxLoadIconFile(999, &file));
    EXPECT_TRUE(file.empty());
    const BYTE shortDib[20] = {40};
    EXPECT_FALSE(AfxMakeBitmapFile(shortDib, sizeof shortDib, &file));
    EXPECT_TRUE(file.empty());
}

TEST(ResourceLoader, BitmapFileHeaderPointsAtTheBits)
{
    std::vector<BYTE> file;
    ASSERT_TRUE(AfxLoadBitmapFile(128, &file));
    ASSERT_GE(file.size(), 54u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    auto dword = [&](std::size_t at) {
        return file[at] | (file[at + 1] << 8) | (file[at + 2] << 16) | (static_cast<DWORD>(file[at + 3]) << 24);
    };
    EXPECT_EQ(dword(2), file.size());
    EXPECT_EQ(dword(10), 14u + 40u + 64u);
}
