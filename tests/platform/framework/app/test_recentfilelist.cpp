// The recent-file list: at most its size, most recent first, shortened
// names, and kept in the settings store between runs.
#include "fresh_config_home.h"
#include "cmdtarget.h"
#include "recentfilelist.h"
#include "settings.h"
#include "stdids.h"

#include <string>
#include <sys/stat.h>

namespace {

const char16_t kKey[] = u"로컬 응용 프로그램 마법사에서 생성된 응용 프로그램";

// gtest builds the fixture anew for each test, so a test starts with an empty list that has room
// for four entries, stored under the keys File1 to File4.
class RecentFiles : public FreshConfigHome {
protected:
    CRecentFileList list{ID_FILE_MRU_FILE1, u"Recent File List", u"File%d", 4};
};

std::vector<CString> Names(const CRecentFileList& list)
{
    std::vector<CString> names;
    for (int i = 0; i < list.GetCount(); ++i)
        names.push_back(list[i]);
    return names;
}

} // namespace

TEST_F(RecentFiles, HoldsAtMostFourMostRecentFirst)
{
    for (const char16_t* path : {u"/d/1", u"/d/2", u"/d/3", u"/d/4", u"/d/5"})
        list.Add(path);
    // Five paths go into four places, so the oldest, /d/1, drops out.
    EXPECT_EQ(Names(list), (std::vector<CString>{CString(u"/d/5"), CString(u"/d/4"), CString(u"/d/3"), CString(u"/d/2")}));
    // The same file again moves up instead of repeating, however it is spelt.
    list.Add(u"/d/x/../3");
    // The spelling /d/x/../3 is reduced to /d/3, which moves from third place to the front; /d/5
    // and /d/4 shift down by one and /d/2 stays last.
    EXPECT_EQ(Names(list), (std::vector<CString>{CString(u"/d/3"), CString(u"/d/5"), CString(u"/d/4"), CString(u"/d/2")}));
    // Indexes count from zero, so this takes out /d/5 and /d/4 moves up into its place.
    list.Remove(1);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list[1], u"/d/4");
    list.Remove(7); // no such entry
    EXPECT_EQ(list.GetCount(), 3);
}

TEST_F(RecentFiles, MenuTextsAreNumberedAndShortened)
{
    list.Add(u"/home/user/projects/korvalith/trees/a very long file name.kvl");
    list.Add(u"/srv/R&D/b.kvl");
    list.Add(u"/x.kvl");
    const std::vector<CString> texts = list.GetMenuTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], u"&1 /x.kvl");
    // A single ampersand in a menu text marks the access key, as before the number here, so one
    // that belongs to the path has to be doubled.
    EXPECT_EQ(texts[1], u"&2 /srv/R&&D/b.kvl");
    EXPECT_EQ(texts[2], u"&3 /home/.../a very long file name.kvl");
}

TEST(RecentFileNames, AbbreviationKeepsTheFirstFolderAndTheName)
{
    struct Case {
        const char16_t* path;
        int nMax;
        const char16_t* expected;
    };
    // The tree.kvl path has 38 characters. At 30 it becomes /home/.../korvalith/tree.kvl with 28,
    // since keeping "projects" as well would make 37. At 20 "korvalith" goes too, which leaves 18
    // characters, and the limits of 14 and 5 shorten it no further.
    const Case cases[] = {
        {u"/short/name.kvl", 30, u"/short/name.kvl"},
        {u"/home/user/projects/korvalith/tree.kvl", 30, u"/home/.../korvalith/tree.kvl"},
        {u"/home/user/projects/korvalith/tree.kvl", 20, u"/home/.../tree.kvl"},
        // Shorter than that, the first folder and the name stay all the same.
        {u"/home/user/projects/korvalith/tree.kvl", 14, u"/home/.../tree.kvl"},
        {u"/home/user/projects/korvalith/tree.kvl", 5, u"/home/.../tree.kvl"},
        {u"/home/user/projects/an-extremely-long-file-name-indeed.kvl", 30,
         u"/home/.../an-extremely-long-file-name-indeed.kvl"},
        {u"/home/사용자/문서/나무/아주 긴 이름의 나무 파일 - 2026년 12월.kvl", 30,
         u"/home/.../아주 긴 이름의 나무 파일 - 2026년 12월.kvl"},
        // Where "..." would stand for less than itself, the path stays whole.
        {u"/a/b/an-extremely-long-file-name-indeed.kvl", 20, u"/a/b/an-extremely-long-file-name-indeed.kvl"},
        {u"/a-folder-whose-name-is-long-itself/tree.kvl", 30, u"/a-folder-whose-name-is-long-itself/tree.kvl"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AfxAbbreviateName(CString(c.path), c.nMax, TRUE), c.expected) << CString(c.path).ToUtf8();
    // With FALSE the limit wins over the file name, where TRUE above lets the result grow past it.
    EXPECT_LE(AfxAbbreviateName(CString(u"/a/b/an-extremely-long-file-name-indeed.kvl"), 20, FALSE).GetLength(), 20);
}

TEST_F(RecentFiles, SurvivesARestartThroughTheSettingsStore)
{
    CSettingsStore store(kKey, u"Korvalith");
    for (const char16_t* path : {u"/d/1", u"/d/한글 이름", u"/d/3"})
        list.Add(path);
    ASSERT_TRUE(list.WriteList(store));

    // A second list and a separate store object play the next run, so what they find can only have
    // come through the file.
    CRecentFileList next(ID_FILE_MRU_FILE1, u"Recent File List", u"File%d", 4);
    next.ReadList(CSettingsStore(kKey, u"Korvalith"));
    EXPECT_EQ(Names(next), Names(list));

    // A shorter list written back leaves no stale entries behind.
    next.Remove(0);
    // The list read back is /d/3, the Korean name, /d/1. Taking out the first entry twice leaves
    // /d/1, and the third list shows that the old File2 and File3 are gone from the file.
    next.Remove(0);
    ASSERT_TRUE(next.WriteList(store));
    CRecentFileList third(ID_FILE_MRU_FILE1, u"Recent File List", u"File%d", 4);
    third.ReadList(store);
    EXPECT_EQ(Names(third), std::vector<CString>{CString(u"/d/1")});
}

TEST_F(RecentFiles, ReadingSkipsGapsRepeatsAndWhatIsBeyondTheSize)
{
    CSettingsStore store(kKey, u"Korvalith");
    ASSERT_TRUE(store.WriteSection(u"Recent File List", {{CString(u"File1"), CString(u"/a")},
                                                         {CString(u"File3"), CString(u"/a")},
                                                         {CString(u"File4"), CString(u"/b")},
                                                         {CString(u"File5"), CString(u"/c")}}));
    // The missing File2 is a gap to step over, not the end of the list. File3 repeats /a and is
    // dropped, File4 gives /b, and File5 lies beyond the size of four.
    list.ReadList(store);
    EXPECT_EQ(Names(list), (std::vector<CString>{CString(u"/a"), CString(u"/b")}));
}

TEST_F(RecentFiles, TheEmptyListShowsTheGreyedPlaceholder)
{
    list.m_strOriginal = u"최근에 사용한 파일";
    CCmdUI ui(ID_FILE_MRU_FILE1);
    list.UpdateMenu(&ui);
    EXPECT_FALSE(ui.m_bEnabled);
    list.Add(u"/d/1");
    // A new CCmdUI makes sure that the enabled state comes from this call and not from the one
    // before.
    CCmdUI ui2(ID_FILE_MRU_FILE1);
    list.UpdateMenu(&ui2);
    EXPECT_TRUE(ui2.m_bEnabled);
}

TEST_F(RecentFiles, AListLeftAsItWasReadIsNotWrittenBack)
{
    CSettingsStore store(kKey, u"Korvalith");
    for (const char16_t* path : {u"/d/1", u"/d/2"})
        list.Add(path);
    ASSERT_TRUE(list.WriteList(store));
    const std::string strFile = store.GetFilePath().ToSystem();
    struct stat before {};
    ASSERT_EQ(stat(strFile.c_str(), &before), 0);

    // A run that opened nothing (--help, --dump, a picture) reads the list
    // and writes it on its way out: the file is not replaced.
    CRecentFileList next(ID_FILE_MRU_FILE1, u"Recent File List", u"File%d", 4);
    next.ReadList(store);
    ASSERT_TRUE(next.WriteList(store));
    struct stat after {};
    ASSERT_EQ(stat(strFile.c_str(), &after), 0);
    // A save puts a new file in the old one's place, which changes the inode number, so an
    // unchanged number shows that nothing was replaced. Contents alone could not show it, as a
    // rewrite would give the same bytes.
    EXPECT_EQ(after.st_ino, before.st_ino);

    // Once it changes, it is written.
    next.Add(u"/d/3");
    ASSERT_TRUE(next.WriteList(store));
    ASSERT_EQ(stat(strFile.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
}
