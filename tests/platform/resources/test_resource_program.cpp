// The program's own resources, read back from the stored formats that the
// resource compiler embedded in this test program.
#include "program_ids.h"
#include "resources.h"

#include <QBitmap>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

// Typed as UINT whatever the macros expand to, so that the braced list {kMainFrame, kDocType} in
// IconsLoadInQt deduces a single element type.
constexpr UINT kMainFrame = IDR_MAINFRAME;
constexpr UINT kDocType = IDR_DOCTYPE;
constexpr UINT kAboutBox = IDD_ABOUTBOX;
constexpr UINT kInsertRandom = ID_EDIT_INSERT_RANDOM;

// The view's context menu and its dialogs, and their strings: the
// resources the program has beyond those of its main window, numbered
// after the window's (resources from 130, commands from 32773 below the
// platform's standard ids, texts from 200).
bool IsViewResource(WORD wType, WORD wID)
{
    // Only menus and dialogs can count as the view's: menu 128 is the window's and menu 130 the
    // view's, but a resource of another type numbered 130 stays with the main set. The upper end,
    // 200, is excluded.
    return (wType == RT_MENU || wType == RT_DIALOG) && wID >= 130 && wID < 200;
}
bool IsViewString(UINT nID)
{
    // Both ranges leave out their upper end. 0xE000 is 57344, so text 57344 counts as the
    // window's, while 32773 is the first command that counts as the view's.
    return (nID >= 32773 && nID < 0xE000) || (nID >= 200 && nID < 300);
}
// The program's texts beside the window's: the drawing's, the command line's,
// a reader's.
bool IsProgramText(UINT nID)
{
    // Starts where the second range of IsViewString ends, so no id can fall in both groups: 299 is
    // the view's, 300 a program text.
    return nID >= 300 && nID < 1000;
}

std::u16string Load(UINT nID)
{
    std::u16string s;
    // EXPECT and not ASSERT, because gtest's fatal assertions only compile in functions that
    // return void. A failed load is reported with its id and the caller's comparison still runs.
    EXPECT_TRUE(AfxLoadString(nID, &s)) << nID;
    return s;
}

QByteArray Bytes(const std::vector<BYTE>& v)
{
    // This constructor copies the bytes, so the array stays valid after the vector is gone.
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

WORD Word(const BYTE* p)
{
    // Puts the value together from single bytes, low byte first, so p needs no alignment and the
    // byte order of the host does not matter. Bytes 00 E1 give 0xE100, which is 57600. The caller
    // must make sure that two bytes are readable.
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

DWORD DWord(const BYTE* p)
{
    // The upper half is widened before the shift: a WORD would be promoted to int, and a set top
    // bit would be shifted into the sign.
    return Word(p) | (static_cast<DWORD>(Word(p + 2)) << 16);
}

}  // namespace

// Counts the resources by type, in one map for the view and one for the rest. Adding a menu,
// dialog, icon or other counted type to the program means changing a number here. A type without a
// count line, such as the strings, still has its language checked.
TEST(ProgramResources, EveryResourceIsKoreanButTheManifest)
{
    std::vector<AFX_RESOURCE> all = AfxEnumResources();
    ASSERT_FALSE(all.empty());
    std::map<WORD, int> types;
    std::map<WORD, int> viewTypes;
    for (const AFX_RESOURCE& res : all) {
        if (IsViewResource(res.wType, res.wID))
            ++viewTypes[res.wType];
        else
            ++types[res.wType];
        if (res.wType == RT_MANIFEST)
            EXPECT_EQ(res.wLanguage, 0x0409);
        else
            EXPECT_EQ(res.wLanguage, 0x0412) << res.wType << "/" << res.wID;
    }
    // operator[] yields 0 for a type that was not seen, so a missing resource fails as 0 against
    // the expected count.
    EXPECT_EQ(types[RT_MENU], 1);
    EXPECT_EQ(types[RT_ACCELERATOR], 1);
    EXPECT_EQ(types[RT_TOOLBAR], 1);
    EXPECT_EQ(types[RT_BITMAP], 1);
    EXPECT_EQ(types[RT_GROUP_ICON], 2);
    // The nine images of the application icon and the two of the document icon, which
    // IconImagesAndTheirDepths goes through one by one.
    EXPECT_EQ(types[RT_ICON], 11);
    EXPECT_EQ(types[RT_DIALOG], 1);
    EXPECT_EQ(types[RT_VERSION], 1);
    EXPECT_EQ(types[RT_MANIFEST], 1);
    // Beside them, the view's context menu and its five dialogs.
    EXPECT_EQ(viewTypes[RT_MENU], 1);
    EXPECT_EQ(viewTypes[RT_DIALOG], 5);
}

TEST(ProgramResources, ToolbarIsTheFourteenWords)
{
    AFX_RESOURCE res;
    ASSERT_TRUE(AfxFindResource(RT_TOOLBAR, kMainFrame, &res));
    ASSERT_EQ(res.cbData, 28u);
    // Version 1, button size 16 by 15, a count of 10, then the ten items themselves. A 0 among the
    // items is a separator, which leaves eight buttons.
    const WORD expected[14] = {1, 16, 15, 10, 57600, 57601, 57603, 0, 57635, 57634, 57637, 0, 57607, 57664};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(Word(res.pData + 2 * i), expected[i]) << "word " << i + 1;

    AFX_TOOLBAR_TEMPLATE bar;
    ASSERT_TRUE(AfxLoadToolBarTemplate(kMainFrame, &bar));
    EXPECT_EQ(bar.wWidth, 16);
    EXPECT_EQ(bar.wHeight, 15);
    // The parsed items keep the separators as 0, in the same way as the stored words.
    EXPECT_EQ(std::count(bar.items.begin(), bar.items.end(), 0u), 2);
    // This command has no button; it is reached through the Edit menu and Ctrl+I, as the menu and
    // accelerator tests show.
    EXPECT_EQ(std::count(bar.items.begin(), bar.items.end(), kInsertRandom), 0);
}

TEST(ProgramResources, ToolbarBitmapHeaderAndPalette)
{
    AFX_RESOURCE res;
    ASSERT_TRUE(AfxFindResource(RT_BITMAP, kMainFrame, &res));
    // The resource holds the bitmap from its 40-byte info header on, without the 14-byte file
    // header, so the offsets below count from the info header.
    const BYTE* p = res.pData;
    EXPECT_EQ(DWord(p), 40u);
    EXPECT_EQ(DWord(p + 4), 128u);
    EXPECT_EQ(DWord(p + 8), 15u);  // positive: bottom-up
    EXPECT_EQ(Word(p + 12), 1);
    EXPECT_EQ(Word(p + 14), 4);
    EXPECT_EQ(DWord(p + 16), 0u);   // BI_RGB
    // A row takes 128 * 4 / 8 = 64 bytes, already a multiple of four, and 15 rows make 960.
    EXPECT_EQ(DWord(p + 20), 960u);
    EXPECT_EQ(DWord(p + 24), 0u);
    EXPECT_EQ(DWord(p + 28), 0u);
    // Zero colours used means the full table for the depth: 16 entries of 4 bytes, the 64 bytes
    // counted in the total size below.
    EXPECT_EQ(DWord(p + 32), 0u);
    EXPECT_EQ(DWord(p + 36), 0u);
    EXPECT_EQ(res.cbData, 40u + 64u + 960u);
    // Listed as red, green, blue, the reverse of the stored order, hence the crossed indexes in
    // the loop. The order of the entries matters, since the pixels are indexes into this table.
    // Index 7 is the light grey that the next test makes transparent.
    const BYTE palette[16][3] = {{0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0},
                                 {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                 {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
                                 {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (int i = 0; i < 16; ++i) {
        const BYTE* q = p + 40 + 4 * i;  // blue, green, red, reserved
        EXPECT_EQ(q[2], palette[i][0]) << i;
        EXPECT_EQ(q[1], palette[i][1]) << i;
        EXPECT_EQ(q[0], palette[i][2]) << i;
        EXPECT_EQ(q[3], 0) << i;
    }
}

TEST(ProgramResources, ToolbarBitmapLoadsInQtWithLightGreyAsTransparent)
{
    std::vector<BYTE> file;
    ASSERT_TRUE(AfxLoadBitmapFile(kMainFrame, &file));
    // The resource's 40 + 64 + 960 = 1064 bytes with the 14-byte file header put in front.
    ASSERT_EQ(file.size(), 14u + 1064u);
    QImage image = QImage::fromData(Bytes(file), "BMP");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(128, 15));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(192, 192, 192));  // background corner
    QPixmap pixmap = QPixmap::fromImage(image);
    // The mask goes by exact colour, so light grey inside a picture would become transparent as
    // well as the background. QPixmap needs a QGuiApplication to exist before this runs.
    pixmap.setMask(pixmap.createMaskFromColor(QColor(192, 192, 192)));
    QImage masked = pixmap.toImage();
    EXPECT_EQ(masked.pixelColor(0, 0).alpha(), 0);
    // Every button image has drawn pixels, and the first image's page is opaque white.
    for (int b = 0; b < 8; ++b) {
        // Counts the pixels that survive the mask, the comparison adding 0 or 1. Button b covers
        // the columns 16 * b to 16 * b + 15, so the eighth ends at column 127, the last of the
        // strip.
        int nDrawn = 0;
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 16; ++x)
                nDrawn += masked.pixelColor(16 * b + x, y).alpha() != 0;
        EXPECT_GT(nDrawn, 20) << "image " << b + 1;
    }
    // QColor compares alpha too, so this shows both that the pixel is white and that the mask left
    // it opaque.
    EXPECT_EQ(masked.pixelColor(6, 8), QColor(255, 255, 255));
    // The question mark is yellow.
    EXPECT_EQ(image.pixelColor(7 * 16 + 7, 1), QColor(255, 255, 0));
}

TEST(ProgramResources, StringTableHasTheSixtyThreeStrings)
{
    int nCount = 0;
    int nViewCount = 0;
    int nTextCount = 0;
    // The counter is wider than 16 bits on purpose: a WORD would wrap from 0xFFFF to 0 and the
    // loop would not end.
    for (UINT id = 0; id <= 0xFFFF; ++id) {
        std::size_t n = 0;
        if (AfxFindString(id, &n) != nullptr)
            ++(IsViewString(id) ? nViewCount : IsProgramText(id) ? nTextCount : nCount);
    }
    // What neither range test claims. Ids below 200, such as 100 and 128, and those from 57344 up
    // land here, so a new string outside the two ranges changes this number.
    EXPECT_EQ(nCount, 63);
    EXPECT_EQ(nViewCount, 26); // the context menu's prompts and the view's own texts
    EXPECT_EQ(nTextCount, 54);
    // A text of lines written as adjacent literals is one string.
    const std::u16string strUsage = Load(311);
    // rfind with position 0 can match only at the start, so this is a starts-with test.
    EXPECT_EQ(strUsage.rfind(u"  --seed N              난수 생성기를 N으로 초기화합니다.\n", 0), 0u);
    // The text looked for runs across a line break, so it is found only if neighbouring literals
    // were joined with nothing lost or added between them.
    EXPECT_NE(strUsage.find(u"트리 전체를 파일(%1)로 그리고 끝냅니다.\n  --layout tree"), std::u16string::npos);
    EXPECT_EQ(Load(315), u"키가 없습니다. 키를 하나 이상 입력하십시오(예: 5, 15, 25 또는 1-100).");
    EXPECT_EQ(Load(32773), u"고른 키를 트리에 넣습니다.\n키 삽입");
    EXPECT_EQ(Load(100), u"OLE를 초기화할 수 없습니다. OLE 라이브러리 버전이 올바른지 확인하십시오.");
    // Seven fields separated by six line breaks. The empty ones have to stay, because a field is
    // known by its position.
    EXPECT_EQ(Load(128), u"Korvalith\n\nKorvalith\n\n\nKorvalith.Document\nKorvalith.Document");
    EXPECT_EQ(Load(57344), u"Korvalith");
    EXPECT_EQ(Load(57345), u"준비");
    // The part before the line break is the status bar prompt, the part after it the tooltip.
    EXPECT_EQ(Load(57600), u"새 문서를 만듭니다.\n새로 만들기");
    EXPECT_EQ(Load(57631), u"현재 문서를 엽니다.");
    EXPECT_EQ(Load(59137), u"CAP");
    EXPECT_EQ(Load(59393), u"상태 표시줄을 표시하거나 숨깁니다.\n상태 표시줄 설정/해제");
    EXPECT_EQ(Load(61203), u"작업 목록을 활성화합니다.");
    EXPECT_EQ(Load(61445), u"인쇄 미리 보기 모드를 닫습니다.\n미리 보기 취소");
    // Starts non-empty, so that the emptiness checked below proves that the failed load cleared
    // it.
    std::u16string s = u"x";
    EXPECT_FALSE(AfxLoadString(kInsertRandom, &s));
    EXPECT_TRUE(s.empty());
    EXPECT_FALSE(AfxLoadString(57608, &s));  // ID_FILE_PRINT_DIRECT has no prompt
}

TEST(ProgramResources, MainMenuStructure)
{
    std::vector<AFX_MENU_ITEM> bar;
    ASSERT_TRUE(AfxLoadMenuTemplate(kMainFrame, &bar));
    AFX_RESOURCE res;
    ASSERT_TRUE(AfxFindResource(RT_MENU, kMainFrame, &res));
    EXPECT_EQ(Word(res.pData), 0);  // standard template, version 0
    EXPECT_EQ(Word(res.pData + 2), 0);

    struct Item {
        const char16_t* text;
        UINT id;
        UINT flags;
    };
    // Separators are told by their id of 0, which the IsSeparator check below relies on; no real
    // command in the table may use that id.
    const Item sep{u"", 0, 0};
    const std::vector<std::pair<const char16_t*, std::vector<Item>>> expected = {
        {u"파일(&F)",
         {{u"새로 만들기(&N)\tCtrl+N", 57600, 0}, {u"열기(&O)...\tCtrl+O", 57601, 0},
          {u"저장(&S)\tCtrl+S", 57603, 0}, {u"다른 이름으로 저장(&A)...", 57604, 0}, sep,
          {u"인쇄(&P)...\tCtrl+P", 57607, 0}, {u"인쇄 미리 보기(&V)", 57609, 0},
          {u"인쇄 설정(&R)...", 57606, 0}, sep, {u"최근에 사용한 파일", 57616, MF_GRAYED}, sep,
          {u"끝내기(&X)", 57665, 0}}},
        {u"편집(&E)",
         {{u"실행 취소(&U)\tCtrl+Z", 57643, 0}, sep, {u"잘라내기(&T)\tCtrl+X", 57635, 0},
          {u"복사(&C)\tCtrl+C", 57634, 0}, {u"붙여넣기(&P)\tCtrl+V", 57637, 0}, sep,
          {u"난수삽입(&I)\tCtrl+I", kInsertRandom, 0}}},
        {u"보기(&V)", {{u"도구 모음(&T)", 59392, 0}, {u"상태 표시줄(&S)", 59393, 0}}},
        {u"도움말(&H)", {{u"Korvalith 정보(&A)...", 57664, 0}}},
    };
    // Fatal on a mismatch, because the loop indexes expected by the positions in bar.
    ASSERT_EQ(bar.size(), expected.size());
    for (std::size_t i = 0; i < bar.size(); ++i) {
        EXPECT_TRUE(bar[i].IsPopup());
        EXPECT_EQ(bar[i].strText, expected[i].first);
        // Compared whole, not by bit: the stored template marks its last popup with MF_END, and
        // that mark must not reach the parsed flags.
        EXPECT_EQ(bar[i].nFlags, UINT{MF_POPUP});
        ASSERT_EQ(bar[i].children.size(), expected[i].second.size()) << i;
        for (std::size_t j = 0; j < bar[i].children.size(); ++j) {
            const AFX_MENU_ITEM& item = bar[i].children[j];
            const Item& want = expected[i].second[j];
            EXPECT_EQ(item.strText, want.text) << i << "," << j;
            EXPECT_EQ(item.nID, want.id) << i << "," << j;
            // Also an exact comparison, so only the recent-files placeholder may be greyed and the
            // last item of a popup must not carry the end mark.
            EXPECT_EQ(item.nFlags, want.flags) << i << "," << j;
            EXPECT_EQ(item.IsSeparator(), want.id == 0);
            EXPECT_TRUE(item.children.empty());
        }
    }
}

TEST(ProgramResources, FifteenAcceleratorsInOrder)
{
    std::vector<ACCEL> keys;
    ASSERT_TRUE(AfxLoadAcceleratorTable(kMainFrame, &keys));
    AFX_RESOURCE res;
    ASSERT_TRUE(AfxFindResource(RT_ACCELERATOR, kMainFrame, &res));
    // A stored entry takes 8 bytes: flags, key, command and padding, a word each.
    EXPECT_EQ(res.cbData, 15u * 8u);
    // The last of the fifteen entries starts at byte 14 * 8 = 112, and its first word holds the
    // flags.
    EXPECT_EQ(Word(res.pData + 14 * 8) & ACCEL_END, ACCEL_END);  // the last entry is marked
    // Compared by position, so reordering the table in the resource fails here even with the same
    // keys. Letters stand for themselves, since their virtual-key codes are the upper-case ASCII
    // codes.
    const struct {
        WORD key;
        BYTE mods;
        WORD cmd;
    } expected[15] = {
        {'C', FCONTROL, 57634}, {VK_INSERT, FCONTROL, 57634}, {VK_DELETE, FSHIFT, 57635},
        {'X', FCONTROL, 57635}, {'V', FCONTROL, 57637}, {VK_INSERT, FSHIFT, 57637},
        {VK_BACK, FALT, 57643}, {'Z', FCONTROL, 57643}, {'N', FCONTROL, 57600},
        {'O', FCONTROL, 57601}, {'P', FCONTROL, 57607}, {'S', FCONTROL, 57603},
        {VK_F6, 0, 57680}, {VK_F6, FSHIFT, 57681}, {'I', FCONTROL, kInsertRandom},
    };
    ASSERT_EQ(keys.size(), 15u);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(keys[i].key, expected[i].key) << i + 1;
        // An exact match, so the end mark seen in the raw data of the last entry must be gone
        // after parsing.
        EXPECT_EQ(keys[i].fVirt, FVIRTKEY | FNOINVERT | expected[i].mods) << i + 1;
        EXPECT_EQ(keys[i].cmd, expected[i].cmd) << i + 1;
    }
}

TEST(ProgramResources, IconImagesAndTheirDepths)
{
    std::vector<AFX_ICON_IMAGE> app, doc;
    ASSERT_TRUE(AfxLoadIconGroup(kMainFrame, &app));
    ASSERT_TRUE(AfxLoadIconGroup(kDocType, &doc));
    const int sizes[3] = {48, 32, 16};
    const int depths[3] = {4, 8, 24};
    ASSERT_EQ(app.size(), 9u);
    // The images run through the three sizes within a depth, then on to the next depth: image 5
    // has sizes[2] and depths[1], 16 pixels at 8 bits.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(app[i].bWidth, sizes[i % 3]) << i;
        EXPECT_EQ(app[i].bHeight, sizes[i % 3]) << i;
        EXPECT_EQ(app[i].wBitCount, depths[i / 3]) << i;
        // The field is a single byte, so the 256 colours of an 8-bit image do not fit and are
        // written as 0, as for 24-bit images, which have no table.
        EXPECT_EQ(app[i].bColorCount, depths[i / 3] == 4 ? 16 : 0) << i;
    }
    ASSERT_EQ(doc.size(), 2u);
    EXPECT_EQ(doc[0].bWidth, 32);
    EXPECT_EQ(doc[1].bWidth, 16);
    EXPECT_EQ(doc[0].wBitCount, 4);
    EXPECT_EQ(doc[1].wBitCount, 4);

    // Each image is an uncompressed DIB of twice its height (colour bits and a 1-bit mask).
    std::set<WORD> ids;
    for (const auto* group : {&app, &doc}) {
        for (const AFX_ICON_IMAGE& image : *group) {
            AFX_RESOURCE res;
            ASSERT_TRUE(AfxFindResource(RT_ICON, image.nID, &res));
            // insert reports false for an id already present, so no two images of either icon may
            // share an RT_ICON resource.
            EXPECT_TRUE(ids.insert(image.nID).second);
            EXPECT_EQ(res.cbData, image.dwBytesInRes);
            const int n = image.bWidth;
            // Rows are padded to whole 32-bit units: 16 pixels at 24 bits are 384 bits, 12 units,
            // 48 bytes. The mask row of the same image needs 16 bits and still takes 4 bytes.
            const std::size_t rowColour = ((n * image.wBitCount + 31) / 32) * 4;
            const std::size_t rowMask = ((n + 31) / 32) * 4;
            // Four bytes a colour: 4 << 4 is 64 for 16 colours, 4 << 8 is 1024 for 256.
            const std::size_t palette = image.wBitCount <= 8 ? (std::size_t{4} << image.wBitCount) : 0;
            EXPECT_EQ(DWord(res.pData), 40u);
            EXPECT_EQ(DWord(res.pData + 8), static_cast<DWORD>(2 * n));
            EXPECT_EQ(DWord(res.pData + 16), 0u);  // BI_RGB
            // For a 16-pixel image at 4 bits this is 40 + 64 + 16 * (8 + 4) = 296. The height
            // field says 32, but both the colour rows and the mask rows number 16.
            EXPECT_EQ(res.cbData, 40 + palette + n * (rowColour + rowMask));
        }
    }
}

TEST(ProgramResources, IconsLoadInQt)
{
    for (UINT id : {kMainFrame, kDocType}) {
        std::vector<BYTE> file;
        ASSERT_TRUE(AfxLoadIconFile(id, &file));
        QImage image = QImage::fromData(Bytes(file), "ICO");
        ASSERT_FALSE(image.isNull()) << id;
        EXPECT_TRUE(image.hasAlphaChannel());
        // Alpha 0 here can only come from the icon's mask, as a 4-bit image has no alpha of its
        // own.
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);  // transparent corner
        QPixmap pixmap;
        ASSERT_TRUE(pixmap.loadFromData(Bytes(file), "ICO"));
        QIcon icon(pixmap);
        EXPECT_FALSE(icon.isNull());
    }
    // The application icon shows a blue index box above red leaves.
    std::vector<BYTE> file;
    ASSERT_TRUE(AfxLoadIconFile(kMainFrame, &file));
    QImage image = QImage::fromData(Bytes(file), "ICO").convertToFormat(QImage::Format_ARGB32);
    // The row limits and pixel counts below are made for a 48-pixel image, so another size must
    // stop the test.
    ASSERT_EQ(image.width(), 48);
    int nBlueTop = 0, nRedBottom = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            QColor c = image.pixelColor(x, y);
            // Only the exact pure colour counts. Rows 20 to 27 belong to neither half, which
            // leaves room for the space between box and leaves.
            if (c == QColor(0, 0, 255) && y < 20)
                ++nBlueTop;
            if (c == QColor(255, 0, 0) && y >= 28)
                ++nRedBottom;
        }
    }
    // Lower limits, not exact counts, so small changes to the drawing pass.
    EXPECT_GT(nBlueTop, 50);
    EXPECT_GT(nRedBottom, 100);
}

TEST(ProgramResources, AboutDialogTemplate)
{
    AFX_DIALOG_TEMPLATE dlg;
    ASSERT_TRUE(AfxLoadDialogTemplate(kAboutBox, &dlg));
    EXPECT_TRUE(dlg.bExtended);
    EXPECT_EQ(dlg.x, 0);
    EXPECT_EQ(dlg.y, 0);
    EXPECT_EQ(dlg.cx, 170);
    EXPECT_EQ(dlg.cy, 62);
    // The whole style is compared, so an extra bit fails too. DS_SETFONT is what makes the
    // template carry the font fields checked below.
    EXPECT_EQ(dlg.dwStyle, DWORD{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS});
    EXPECT_EQ(dlg.dwExStyle, 0u);
    EXPECT_EQ(dlg.dwHelpID, 0u);
    EXPECT_TRUE(dlg.menu.IsEmpty());
    EXPECT_TRUE(dlg.windowClass.IsEmpty());
    EXPECT_EQ(dlg.strCaption, u"Korvalith 정보");
    EXPECT_EQ(dlg.strFaceName, u"MS Shell Dlg");
    EXPECT_EQ(dlg.wPointSize, 9);
    EXPECT_EQ(dlg.wWeight, 0);
    EXPECT_EQ(dlg.bItalic, 0);
    EXPECT_EQ(dlg.bCharSet, DEFAULT_CHARSET);
    // Fatal, since the four items are taken by index from here on.
    ASSERT_EQ(dlg.items.size(), 4u);

    const AFX_DIALOG_ITEM& icon = dlg.items[0];
    EXPECT_EQ(icon.eClass, AfxControlClass::Static);
    EXPECT_EQ(icon.nID, -1);
    EXPECT_TRUE(icon.text.bOrdinal);
    // For a static control with SS_ICON the text names the icon to show, here by number, and is
    // not a caption.
    EXPECT_EQ(icon.text.wOrdinal, 128);
    EXPECT_EQ(icon.dwStyle, DWORD{WS_CHILD | WS_VISIBLE | SS_ICON});
    // Comparing the four numbers as one vector makes a failure print the whole rectangle.
    EXPECT_EQ(std::vector<int>({icon.x, icon.y, icon.cx, icon.cy}), std::vector<int>({14, 14, 21, 20}));

    const AFX_DIALOG_ITEM& version = dlg.items[1];
    EXPECT_EQ(version.eClass, AfxControlClass::Static);
    EXPECT_EQ(version.nID, -1);
    EXPECT_EQ(version.text.strName, u"Korvalith, Version 1.0");
    // SS_NOPREFIX makes an ampersand in the text show as it is instead of underlining the next
    // letter.
    EXPECT_EQ(version.dwStyle, DWORD{WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | WS_GROUP});
    EXPECT_EQ(std::vector<int>({version.x, version.y, version.cx, version.cy}), std::vector<int>({42, 14, 114, 8}));

    const AFX_DIALOG_ITEM& second = dlg.items[2];
    EXPECT_EQ(second.eClass, AfxControlClass::Static);
    // Only required to be there; its wording is left open.
    EXPECT_FALSE(second.text.strName.empty());
    EXPECT_EQ(second.dwStyle, DWORD{WS_CHILD | WS_VISIBLE | SS_LEFT | WS_GROUP});
    EXPECT_EQ(std::vector<int>({second.x, second.y, second.cx, second.cy}), std::vector<int>({42, 26, 114, 8}));

    const AFX_DIALOG_ITEM& ok = dlg.items[3];
    EXPECT_EQ(ok.eClass, AfxControlClass::Button);
    EXPECT_EQ(ok.nID, IDOK);
    EXPECT_EQ(ok.text.strName, u"확인");
    EXPECT_EQ(ok.dwStyle, DWORD{WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP});
    EXPECT_EQ(std::vector<int>({ok.x, ok.y, ok.cx, ok.cy}), std::vector<int>({113, 41, 50, 14}));

    for (const AFX_DIALOG_ITEM& item : dlg.items) {
        EXPECT_EQ(item.dwExStyle, 0u);
        EXPECT_EQ(item.dwHelpID, 0u);
        EXPECT_TRUE(item.creationData.empty());
    }
}

TEST(ProgramResources, VersionBlock)
{
    AFX_VERSION_INFO info;
    ASSERT_TRUE(AfxLoadVersionInfo(&info));
    const VS_FIXEDFILEINFO& f = info.fixed;
    EXPECT_EQ(f.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(f.dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(f.dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(f.dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(f.dwProductVersionLS, 0x00000001u);
    EXPECT_EQ(f.dwFileFlagsMask, 0x3Fu);
#ifdef _DEBUG
    EXPECT_EQ(f.dwFileFlags, DWORD{VS_FF_DEBUG});
#else
    EXPECT_EQ(f.dwFileFlags, 0u);
#endif
    EXPECT_EQ(f.dwFileOS, 4u);
    EXPECT_EQ(f.dwFileType, 1u);
    EXPECT_EQ(f.dwFileSubtype, 0u);
    EXPECT_EQ(f.dwFileDateMS, 0u);
    EXPECT_EQ(f.dwFileDateLS, 0u);
    ASSERT_EQ(info.stringTables.size(), 1u);
    const AFX_VERSION_STRING_TABLE& t = info.stringTables[0];
    // Eight hex digits: language 0412, Korean, then code page 03b5, which is 949.
    EXPECT_EQ(t.strKey, u"041203b5");
    const std::map<std::u16string, std::u16string> fixed = {
        {u"FileVersion", u"1.0.0.1"}, {u"ProductVersion", u"1.0.0.1"},
        {u"InternalName", u"Korvalith.exe"}, {u"OriginalFilename", u"Korvalith.exe"}};
    for (const auto& [key, value] : fixed) {
        // Fatal before the next line follows the pointer, as Find gives null for a name that is
        // not there.
        ASSERT_NE(t.Find(key), nullptr);
        EXPECT_EQ(*t.Find(key), value);
    }
    // These must exist and hold something, but their wording may change without touching the test.
    for (const char16_t* key : {u"CompanyName", u"FileDescription", u"ProductName", u"LegalCopyright"}) {
        ASSERT_NE(t.Find(key), nullptr) << "missing entry";
        EXPECT_FALSE(t.Find(key)->empty());
    }
    // The same pair as the table's key in one DWORD, with the language in the low word and the
    // code page in the high one. If the two disagree, a reader that builds the key from the
    // translation does not find the table.
    EXPECT_EQ(info.translations, std::vector<DWORD>{0x03B50412u});

    // The values --help, --version and the desktop entry read are this table's.
    AFX_VERSION_STRING_TABLE strings;
    // A second way to the same strings, which must agree with the full parse above in key and
    // values.
    ASSERT_TRUE(AfxLoadVersionStrings(&strings));
    EXPECT_EQ(strings.strKey, t.strKey);
    EXPECT_EQ(strings.values, t.values);
    EXPECT_EQ(AfxGetVersionString(u"FileDescription"), *t.Find(u"FileDescription"));
    // An unknown name gives an empty string, not a failure.
    EXPECT_EQ(AfxGetVersionString(u"NoSuchValue"), u"");
}

TEST(ProgramResources, Manifest)
{
    std::vector<BYTE> m;
    ASSERT_TRUE(AfxLoadManifest(&m));
    // The exact size, so any edit of the manifest has to change this number as well.
    ASSERT_EQ(m.size(), 1196u);
    // The three bytes of the UTF-8 byte order mark, left out of the text searched below.
    EXPECT_EQ(m[0], 0xEF);
    EXPECT_EQ(m[1], 0xBB);
    EXPECT_EQ(m[2], 0xBF);
    std::string text(m.begin() + 3, m.end());
    // Every line ends with CR LF, and there is no bare LF.
    std::size_t nLF = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++nLF;
            EXPECT_GT(i, 0u);
            EXPECT_EQ(text[i - 1], '\r');
        }
    }
    EXPECT_GT(nLF, 10u);
    for (const char* want : {"standalone=\"yes\"", "manifestVersion=\"1.0\"", "level=\"asInvoker\"",
                             "uiAccess=\"false\"", "name=\"Microsoft.Windows.Common-Controls\"",
                             "version=\"6.0.0.0\"", "publicKeyToken=\"6595b64144ccf1df\"", "language=\"*\""})
        EXPECT_NE(text.find(want), std::string::npos) << want;
    std::size_t nArch = 0;
    // p moves on by one after a match, or find would return the same place for ever; npos ends the
    // loop.
    for (std::size_t p = 0; (p = text.find("processorArchitecture=\"x86\"", p)) != std::string::npos; ++p)
        ++nArch;
    EXPECT_EQ(nArch, 3u);
}

TEST(ProgramResources, LookupPrefersTheAskedLanguageThenAny)
{
    AFX_RESOURCE res;
    // Asks for Korean by name, while the lookup of the manifest below leaves the language to the
    // default.
    EXPECT_TRUE(AfxFindResource(RT_MENU, kMainFrame, &res, 0x0412));
    EXPECT_EQ(res.wLanguage, 0x0412);
    // Asked in English, the Korean menu is still found, as the only one.
    EXPECT_TRUE(AfxFindResource(RT_MENU, kMainFrame, &res, 0x0409));
    EXPECT_EQ(res.wLanguage, 0x0412);
    // The manifest exists only in English, so finding it without asking for a language shows the
    // fallback from the other side.
    EXPECT_TRUE(AfxFindResource(RT_MANIFEST, 1, &res));
    EXPECT_EQ(res.wLanguage, 0x0409);
    EXPECT_FALSE(AfxFindResource(RT_MENU, 129, &res));
    // res still held the manifest from the lookup before, so a null pointer here shows that a
    // failed lookup clears it.
    EXPECT_EQ(res.pData, nullptr);
}
