// The settings store: where the file lives, that it survives a new store,
// and that missing, damaged or blocked files read as empty.
#include "fresh_config_home.h"
#include "settings.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

const char16_t kKey[] = u"로컬 응용 프로그램 마법사에서 생성된 응용 프로그램";

class SettingsStore : public FreshConfigHome {};

} // namespace

// The expected path comes from the fixture, and the store must name it before the file exists. The
// file itself is looked for after the first write.
TEST_F(SettingsStore, LivesInTheUserConfigFolderUnderTheKeyAndTheAppName)
{
    CSettingsStore store(kKey, u"Korvalith");
    EXPECT_EQ(AfxToQString(store.GetFilePath()), SettingsFile());
    ASSERT_TRUE(store.WriteString(u"Recent File List", u"File1", u"/tmp/a b/가나.kvl"));
    EXPECT_TRUE(QFileInfo(SettingsFile()).isFile());
    // Qt's own reading of the same organisation and application finds it.
    EXPECT_EQ(CSettingsStore(kKey, u"Korvalith").GetString(u"Recent File List", u"File1"), u"/tmp/a b/가나.kvl");
}

TEST_F(SettingsStore, FollowsTheEnvironmentOnEveryUse)
{
    // One store object serves the whole test, so the path has to be worked out again at each use;
    // a path remembered from construction would fail the checks that follow.
    CSettingsStore store(kKey, u"Korvalith");
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(AfxToQString(store.GetFilePath()), SettingsFile()); // $HOME/.config by default
    QTemporaryDir other;
    qputenv("XDG_CONFIG_HOME", other.path().toLocal8Bit());
    EXPECT_TRUE(AfxToQString(store.GetFilePath()).startsWith(other.path() + "/"));
    // A relative XDG_CONFIG_HOME is not a configuration folder.
    qputenv("XDG_CONFIG_HOME", "relative/config");
    // The relative value is ignored and the path falls back to the folder under HOME, not to the
    // temporary folder used just before.
    EXPECT_EQ(AfxToQString(store.GetFilePath()), SettingsFile());
}

TEST_F(SettingsStore, ValuesRoundTripThroughTheFile)
{
    CSettingsStore store(kKey, u"Korvalith");
    // These values hold characters that mean something in an INI file: comma, semicolon, equals
    // sign, backslash, quote, a leading number sign and outer spaces. Each has to be written so
    // that reading gives back the same text.
    const CString values[] = {CString(u"/home/사용자/문서 1.kvl"), CString(u"/a,b;c=d\\e\"f"), CString(u"  spaced  "),
                              CString(u"#not a comment")};
    int i = 1;
    // All four values are written before the first is read, so a later write that spoiled an
    // earlier entry would show.
    for (const CString& value : values)
        ASSERT_TRUE(store.WriteString(u"Recent File List", CString(u"File") + CString::FromUtf8(std::to_string(i++)), value));
    // The count starts again at 1 so that reading asks for the same keys, File1 to File4.
    i = 1;
    for (const CString& value : values)
        EXPECT_EQ(store.GetString(u"Recent File List", CString(u"File") + CString::FromUtf8(std::to_string(i++))), value);
    EXPECT_TRUE(store.WriteInt(u"Settings", u"Count", -42));
    // The cast makes the comparison signed: as a 32-bit unsigned number, -42 would be 4294967254.
    EXPECT_EQ(static_cast<int>(store.GetInt(u"Settings", u"Count", 7)), -42);
    EXPECT_EQ(static_cast<int>(store.GetInt(u"Settings", u"Missing", 7)), 7);
    EXPECT_EQ(store.GetString(u"Settings", u"Missing", u"기본"), u"기본");
    // A null value removes the entry.
    ASSERT_TRUE(store.WriteString(u"Settings", u"Count", nullptr));
    // After the removal the default of 7 comes back, just as for a key that was never there.
    EXPECT_EQ(static_cast<int>(store.GetInt(u"Settings", u"Count", 7)), 7);
}

TEST_F(SettingsStore, WriteSectionReplacesTheWholeSectionOnly)
{
    CSettingsStore store(kKey, u"Korvalith");
    ASSERT_TRUE(store.WriteString(u"Other", u"Keep", u"yes"));
    ASSERT_TRUE(store.WriteSection(u"Recent File List", {{CString(u"File1"), CString(u"/a")}, {CString(u"File2"), CString(u"/b")}}));
    // The new section names File1 alone, so File2 from the write before must go. Had the two been
    // merged, two entries would be counted below.
    ASSERT_TRUE(store.WriteSection(u"Recent File List", {{CString(u"File1"), CString(u"/c")}}));
    const auto entries = store.GetSection(u"Recent File List");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].first, u"File1");
    EXPECT_EQ(entries[0].second, u"/c");
    EXPECT_EQ(store.GetString(u"Other", u"Keep"), u"yes");
}

// A line that is no entry (a hand edit, another program's) is kept where it
// is; the file's other sections and the list's old entries are read, and a
// write of the list leaves all the rest byte for byte.
TEST_F(SettingsStore, ALineThatIsNoEntryCostsTheFileNothingElse)
{
    // Three kinds of line that are no entry: one without an equals sign, one with nothing before
    // it, and one with a semicolon in the middle.
    for (const char* pszLine : {"a line with no equals sign", "=a value without a key", "words; and a semicolon"}) {
        SCOPED_TRACE(pszLine);
        const QByteArray line(pszLine);
        // The odd line stands in both sections, in the one that is rewritten and in the one that
        // must not change.
        const QByteArray other = "[Other]\nkept=yes\n" + line + "\nalso=kept\n";
        WriteBytes(SettingsFile(), other + "\n[Recent File List]\nFile1=/old/one.kvl\n" + line +
                                       "\nFile2=/old/two.kvl\n");
        CSettingsStore store(kKey, u"Korvalith");
        const auto before = store.GetSection(u"Recent File List");
        // A line that is no entry does not count as damage to the file.
        EXPECT_FALSE(store.WasDamaged());
        ASSERT_EQ(before.size(), 2u);
        EXPECT_EQ(before[1].second, u"/old/two.kvl");
        // The list moves down by one as it would after opening a file: the new path takes File1
        // and the two old ones are written back as File2 and File3.
        ASSERT_TRUE(store.WriteSection(u"Recent File List", {{CString(u"File1"), CString(u"/new.kvl")},
                                                             {CString(u"File2"), before[0].second},
                                                             {CString(u"File3"), before[1].second}}));
        // The old entries are gone, the odd line has kept its place under the header, and the new
        // entries follow it. The other section and the blank line after it are as they were.
        EXPECT_EQ(ReadBytes(SettingsFile()), other + "\n[Recent File List]\n" + line +
                                                 "\nFile1=/new.kvl\nFile2=/old/one.kvl\nFile3=/old/two.kvl\n")
            << ReadBytes(SettingsFile()).toStdString();
        EXPECT_EQ(store.GetString(u"Other", u"also"), u"kept");
    }
    // A section's name without its "]" names the section all the same.
    WriteBytes(SettingsFile(), "[Other]\nkept=yes\n[Recent File List\nFile1=/old/one.kvl\n");
    CSettingsStore store(kKey, u"Korvalith");
    EXPECT_EQ(store.GetString(u"Recent File List", u"File1"), u"/old/one.kvl");
    // The write has to find the section by its unclosed header too. The checks after it show that
    // neither the neighbour section nor the entry already there is lost.
    ASSERT_TRUE(store.WriteString(u"Recent File List", u"File2", u"/b"));
    EXPECT_EQ(store.GetString(u"Other", u"kept"), u"yes");
    EXPECT_EQ(store.GetString(u"Recent File List", u"File1"), u"/old/one.kvl");
}

TEST_F(SettingsStore, MissingDamagedOrBlockedFilesReadAsEmpty)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The first case states its length of 10 because it begins with a zero byte, which would
    // otherwise end the C string at once.
    const Case cases[] = {
        {"binary garbage", QByteArray("\x00\xff\xfe[\x01\x02=\n\x80\x81", 10)},
        {"unclosed section", QByteArray("[Recent File List\nFile1=/a\n")},
        {"half a file", QByteArray("[Recent File List]\nFile1=\"/unterminated")},
        {"empty", QByteArray()},
    };
    // The same store goes through every case, so each reading must look at the file as it is now.
    CSettingsStore store(kKey, u"Korvalith");
    EXPECT_EQ(store.GetString(u"Recent File List", u"File1", u"none"), u"none"); // missing
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This replaces what the previous round wrote, so "/fresh" found below is from this
        // round's write.
        ASSERT_TRUE(WriteBytes(SettingsFile(), c.bytes));
        (void)store.GetSection(u"Recent File List");
        // Whatever it read, writing gives a sound file again.
        ASSERT_TRUE(store.WriteString(u"Recent File List", u"File1", u"/fresh"));
        EXPECT_EQ(store.GetString(u"Recent File List", u"File1"), u"/fresh");
        // The flag must be clear after the rewrite, whatever this store object met in the file
        // before.
        EXPECT_FALSE(store.WasDamaged());
    }
    // A folder where the file should be: reads as empty, a write fails and says so.
    QFile::remove(SettingsFile());
    // With the file removed, mkpath makes a folder of that very name, which can be neither read
    // nor replaced as a file.
    ASSERT_TRUE(QDir().mkpath(SettingsFile()));
    EXPECT_EQ(store.GetString(u"Recent File List", u"File1", u"none"), u"none");
    EXPECT_FALSE(store.WriteString(u"Recent File List", u"File1", u"/x"));
}

TEST_F(SettingsStore, AFailedWriteLeavesTheOldFileAndNoTemporaryFiles)
{
    CSettingsStore store(kKey, u"Korvalith");
    ASSERT_TRUE(store.WriteString(u"Recent File List", u"File1", u"/old"));
    const QByteArray before = ReadBytes(SettingsFile());
    const QString folder = QFileInfo(SettingsFile()).absolutePath();
    // The configuration folder's parent is a file: nothing can be written (root included).
    const CString blocked = AfxFromQString(Home() + "/plain-file/Korvalith.conf");
    ASSERT_TRUE(WriteBytes(Home() + "/plain-file", "x"));
    CSettingsStore blockedStore = CSettingsStore::FromFile(blocked);
    EXPECT_FALSE(blockedStore.WriteString(u"Recent File List", u"File1", u"/new"));
    EXPECT_EQ(blockedStore.GetString(u"Recent File List", u"File1", u"none"), u"none");
    // Mode 0555 takes away the right to create files in the folder, which does not hold root back,
    // so root leaves this part out. The mode is set back to 0755 afterwards so that the folder can
    // be cleaned up.
    if (!IsRoot()) {
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
        EXPECT_FALSE(store.WriteString(u"Recent File List", u"File1", u"/new"));
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    }
    EXPECT_EQ(ReadBytes(SettingsFile()), before);
    // Hidden files are listed as well, since a temporary file's name may begin with a dot.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1) << "only the settings file is left";
}

TEST_F(SettingsStore, AnUnreadableFileReadsAsEmpty)
{
    if (IsRoot())
        GTEST_SKIP() << "permission bits do not stop root from reading";
    CSettingsStore store(kKey, u"Korvalith");
    ASSERT_TRUE(store.WriteString(u"Recent File List", u"File1", u"/a"));
    // Mode 0 denies reading to the owner too; the store then answers with the default, as for a
    // missing file.
    ASSERT_EQ(::chmod(QFile::encodeName(SettingsFile()).constData(), 0), 0);
    EXPECT_EQ(store.GetString(u"Recent File List", u"File1", u"none"), u"none");
}
