// The settings file at the edges of the file system: a file that cannot be
// read is never written over, what a write does not concern stays as it was
// written, the mode and a symbolic link are kept, nothing is written without
// a home folder, names that are bytes come back exactly, two programs
// writing their recent files merge them, and programs writing at once lose
// none of each other's entries.
#include "fresh_config_home.h"
#include "archive.h"
#include "recentfilelist.h"
#include "settings.h"
#include "stdids.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char16_t kKey[] = u"로컬 응용 프로그램 마법사에서 생성된 응용 프로그램";
const char16_t kSection[] = u"Recent File List";

// The POSIX calls below take bytes, so Qt's paths are turned into the file system's encoding
// first.
QByteArray Enc(const QString& s) { return QFile::encodeName(s); }

// Copies char by char into 16-bit units. That is right for ASCII alone; a UTF-8 sequence would
// come apart into separate characters.
std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::vector<CString> Names(const CRecentFileList& list)
{
    std::vector<CString> names;
    for (int i = 0; i < list.GetCount(); ++i)
        names.push_back(list[i]);
    return names;
}

class SettingsEdges : public FreshConfigHome {
protected:
    // Each call gives a new store, so nothing one store keeps in memory is passed on to the next.
    CSettingsStore Store() const { return CSettingsStore(kKey, u"Korvalith"); }
    QStringList Beside() const
    {
        // QDir::System is needed to see pipes and device nodes, and QDir::Hidden to see names with
        // a leading dot. Without them a leftover could go unnoticed.
        return QDir(QFileInfo(SettingsFile()).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                                         QDir::NoDotAndDotDot);
    }
};

} // namespace

TEST_F(SettingsEdges, AFileThatCannotBeReadIsNeverWrittenOver)
{
    struct Case {
        const char* pszWhat;
        bool bOrdinaryUserOnly;
    };
    const Case cases[] = {
        {"a pipe", false},          // reading it would block: not even opened
        {"a device node", false},   // made in the test's own folder
        {"a folder", false},
        {"no read permission", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        if (c.bOrdinaryUserOnly && IsRoot()) {
            // Printed and passed over with continue, since GTEST_SKIP would leave the whole test
            // and drop the other cases.
            std::printf("[ skipped  ] %s: permission bits do not stop root (the run as nobody covers it)\n", c.pszWhat);
            continue;
        }
        // The previous case may have left a pipe, a node or a folder at this path. The first call
        // removes whatever is not a folder, the second a folder.
        QFile::remove(SettingsFile());
        QDir(SettingsFile()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(SettingsFile()).absolutePath()));
        const QByteArray path = Enc(SettingsFile());
        QByteArray kept;
        if (std::string(c.pszWhat) == "a pipe") {
            ASSERT_EQ(::mkfifo(path.constData(), 0644), 0);
        } else if (std::string(c.pszWhat) == "a device node") {
            // Making a device node needs a privilege that many runs lack, so a refusal passes over
            // this case and does not fail the test.
            if (::mknod(path.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
                std::printf("[ skipped  ] %s: no device node can be made here\n", c.pszWhat);
                continue;
            }
        } else if (std::string(c.pszWhat) == "a folder") {
            ASSERT_TRUE(QDir().mkpath(SettingsFile()));
        } else {
            // This is the one case with contents, so kept stays empty in the others and the
            // comparison of bytes at the end is left out for them.
            kept = "[Recent%20File%20List]\nFile1=/kept/by/the/user.kvl\n[Other]\nX=1\n";
            ASSERT_TRUE(WriteBytes(SettingsFile(), kept));
            ASSERT_EQ(::chmod(path.constData(), 0), 0);
        }
        struct stat before {};
        // lstat describes the entry at the path itself; its inode and mode are compared after the
        // refused writes.
        ASSERT_EQ(::lstat(path.constData(), &before), 0);

        CSettingsStore store = Store();
        CRecentFileList list(ID_FILE_MRU_FILE1, kSection, u"File%d", 4);
        list.ReadList(store);
        EXPECT_EQ(list.GetCount(), 0);
        // An unreadable file gives an empty list just as a missing one does. This flag tells the
        // two apart, and writing must be refused here: it would put one new entry in place of
        // everything the file holds.
        EXPECT_TRUE(store.WasUnreadable());
        // The list lives on in memory; writing it is refused.
        list.Add(u"/home/user/new.kvl");
        EXPECT_FALSE(list.WriteList(store));
        EXPECT_EQ(list.GetCount(), 1);
        // The refusal holds for a single value in another section too, not just for the list.
        EXPECT_FALSE(store.WriteString(u"Other", u"X", u"2"));

        struct stat after {};
        ASSERT_EQ(::lstat(path.constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(Beside(), QStringList{"Korvalith.conf"}) << "something was left beside it";
        if (!kept.isEmpty()) {
            ::chmod(path.constData(), 0644);
            // The mode has to be opened up first so that the test itself can read the file and
            // compare it.
            EXPECT_EQ(ReadBytes(SettingsFile()), kept);
        }
    }
}

TEST_F(SettingsEdges, WhatAWriteDoesNotConcernStaysAsItWasWritten)
{
    // The sample mixes a comment, a comma in a value, percent-encoded names, a byte array and a
    // quoted value. A reader that parsed all this and wrote it out again could change the spelling
    // of lines nobody touched.
    const QByteArray before = "; the user's own note\n"
                              "[General]\n"
                              "top=level, list\n"
                              "\n"
                              "[Recent%20File%20List]\n"
                              "File1=/old/one.kvl\n"
                              "File2=/old/two.kvl\n"
                              "\n"
                              "[Window]\n"
                              "geometry=@ByteArray(\\x1\\xd9\\xd0\\xcb)\n"
                              "Unknown%20Key=\"  quoted, kept  \"\n";
    ASSERT_TRUE(WriteBytes(SettingsFile(), before));
    // 0640 differs from the 0644 that a new file gets under the usual umask, so a mode that was
    // not carried over would show.
    ASSERT_EQ(::chmod(Enc(SettingsFile()).constData(), 0640), 0);
    CSettingsStore store = Store();
    // The section is named with plain spaces here and with %20 in the file; both must lead to the
    // same section, or the old entries would remain beside the new one.
    ASSERT_TRUE(store.WriteSection(kSection, {{CString(u"File1"), CString(u"/new/one.kvl")}}));
    const QByteArray after = ReadBytes(SettingsFile());
    // Every line of the other sections is there byte for byte.
    for (const QByteArray& line : {QByteArray("; the user's own note"), QByteArray("top=level, list"),
                                   QByteArray("[Window]"), QByteArray("geometry=@ByteArray(\\x1\\xd9\\xd0\\xcb)"),
                                   QByteArray("Unknown%20Key=\"  quoted, kept  \"")})
        EXPECT_TRUE(after.contains(line + "\n")) << line.constData() << "\n" << after.constData();
    // File2 is not in the new section, so it goes as well as the old File1.
    EXPECT_FALSE(after.contains("/old/"));
    EXPECT_EQ(store.GetString(u"Window", u"Unknown Key"), u"  quoted, kept  ");
    // The comma belongs to the text: the value comes back as one string and is not cut into a
    // list.
    EXPECT_EQ(store.GetString(u"General", u"top"), u"level, list");
    const auto entries = store.GetSection(kSection);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].second, u"/new/one.kvl");
    struct stat st {};
    ASSERT_EQ(::stat(Enc(SettingsFile()).constData(), &st), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also carries.
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the mode is kept";
}

TEST_F(SettingsEdges, ASymbolicLinkStaysALinkAndItsTargetIsUpdated)
{
    // The real file lies in another folder, as with settings kept in one place and linked from
    // there.
    const QString real = Home() + "/dotfiles/Korvalith.conf";
    ASSERT_TRUE(WriteBytes(real, "[Other]\nX=1\n"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(SettingsFile()).absolutePath()));
    ASSERT_EQ(::symlink(Enc(real).constData(), Enc(SettingsFile()).constData()), 0);
    CSettingsStore store = Store();
    ASSERT_TRUE(store.WriteString(kSection, u"File1", u"/a.kvl"));
    // Renaming a new file onto the link's own path would turn the link into a plain file and leave
    // the target old. The write has to follow the link and update what it points to.
    EXPECT_TRUE(QFileInfo(SettingsFile()).isSymLink());
    EXPECT_TRUE(ReadBytes(real).contains("File1=/a.kvl"));
    EXPECT_TRUE(ReadBytes(real).contains("[Other]\nX=1\n"));
}

TEST_F(SettingsEdges, WithoutAHomeFolderNothingIsWritten)
{
    const struct {
        const char* pszWhat;
        const char* pszHome; // null: unset
    } cases[] = {
        {"HOME unset", nullptr},
        {"HOME empty", ""},
        {"HOME relative", "relative/home"},
        {"HOME the root", "/"},
        {"HOME missing", "/nonexistent/home/of/nobody"},
    };
    // With XDG_CONFIG_HOME gone, the place of the file depends on HOME alone.
    qunsetenv("XDG_CONFIG_HOME");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        if (c.pszHome)
            qputenv("HOME", c.pszHome);
        else
            qunsetenv("HOME");
        CSettingsStore store = Store();
        // An empty path means that there is no place for the file. The store takes no other folder
        // instead: writes fail and reads give the default.
        EXPECT_TRUE(store.GetFilePath().IsEmpty()) << store.GetFilePath().ToUtf8();
        EXPECT_FALSE(store.WriteString(kSection, u"File1", u"/a.kvl"));
        EXPECT_EQ(store.GetString(kSection, u"File1", u"none"), u"none");
    }
    // This is where HOME set to the root would have led; the next line checks that the missing
    // home was not created either.
    EXPECT_FALSE(QFileInfo::exists("/.config/로컬 응용 프로그램 마법사에서 생성된 응용 프로그램"));
    EXPECT_FALSE(QFileInfo::exists("/nonexistent"));
    qputenv("HOME", Enc(Home()));
}

TEST_F(SettingsEdges, NamesThatAreBytesComeBackExactly)
{
    // None of these names is valid UTF-8, so a plain conversion to UTF-16 and back would lose
    // bytes. The third literal is split because a hex escape takes in every hex digit that
    // follows, and "a1" would become part of it.
    const CString names[] = {
        CString::FromSystem("/tmp/\xff\xfe.kvl"),
        CString::FromSystem("/tmp/\xfe\xff.kvl"),
        CString::FromSystem("/tmp/\xed\xb2\x80" "a1.kvl"), // a surrogate written as UTF-8, then hex digits
        CString::FromSystem("/tmp/\x80\x81\xc3.kvl"),
    };
    CSettingsStore store = Store();
    CRecentFileList list(ID_FILE_MRU_FILE1, kSection, u"File%d", 4);
    for (const CString& name : names)
        list.Add(name);
    ASSERT_TRUE(list.WriteList(store));
    CRecentFileList again(ID_FILE_MRU_FILE1, kSection, u"File%d", 4);
    again.ReadList(store);
    ASSERT_EQ(again.GetCount(), 4);
    // The name added last comes first, so index 0 is compared with names[3]. The comparison is
    // made on the system's bytes, not on the text shown.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(again[i].ToSystem(), names[3 - i].ToSystem());
    EXPECT_FALSE(store.WasDamaged());
    // Shown readably in the menu.
    EXPECT_EQ(again.GetMenuTexts()[0].ToUtf8(), "&1 /tmp/\\x80\\x81\\xC3.kvl");
}

TEST_F(SettingsEdges, TwoProgramsThatSaveLaterMergeTheirRecentFiles)
{
    CSettingsStore store = Store();
    // Both start with the same list on disk.
    CRecentFileList seed(ID_FILE_MRU_FILE1, kSection, u"File%d", 4);
    seed.Add(u"/shared/old.kvl");
    ASSERT_TRUE(seed.WriteList(store));
    CRecentFileList first(ID_FILE_MRU_FILE1, kSection, u"File%d", 4);
    CRecentFileList second(ID_FILE_MRU_FILE1, kSection, u"File%d", 4);
    // Both lists read the file before either writes, so neither knows of the other's additions.
    first.ReadList(store);
    second.ReadList(store);
    first.Add(u"/first/a.kvl");
    second.Add(u"/second/b.kvl");
    second.Add(u"/second/c.kvl");
    ASSERT_TRUE(first.WriteList(store));
    // The file now holds /first/a.kvl, which this list has never seen. The write must take it in
    // from the file and not merely put its own three entries there.
    ASSERT_TRUE(second.WriteList(store));
    CRecentFileList after(ID_FILE_MRU_FILE1, kSection, u"File%d", 4);
    after.ReadList(store);
    // The later one's own files first, then the other's, trimmed to four.
    EXPECT_EQ(Names(after), (std::vector<CString>{CString(u"/second/c.kvl"), CString(u"/second/b.kvl"),
                                                  CString(u"/shared/old.kvl"), CString(u"/first/a.kvl")}));
    // Four in the file too: one more as "File5" would be read by nothing and
    // come back into a list of a larger size.
    EXPECT_EQ(store.GetSection(kSection).size(), 4u);
    // An entry a program took out itself (it could not be opened) does not come back.
    CRecentFileList third(ID_FILE_MRU_FILE1, kSection, u"File%d", 4);
    third.ReadList(store);
    // Index 2 is /shared/old.kvl, which is still in the file when the list is written. The merge
    // has to know that it was taken out here, or it would come back as if another program had
    // added it.
    third.Remove(2);
    ASSERT_TRUE(third.WriteList(store));
    after.ReadList(store);
    EXPECT_EQ(Names(after), (std::vector<CString>{CString(u"/second/c.kvl"), CString(u"/second/b.kvl"),
                                                  CString(u"/first/a.kvl")}));
    // Four of this list's own and one more written meanwhile: five merged,
    // the other's goes.
    CRecentFileList fourth(ID_FILE_MRU_FILE1, kSection, u"File%d", 4);
    CRecentFileList fifth(ID_FILE_MRU_FILE1, kSection, u"File%d", 4);
    // Both start from c, b, a. The fifth list writes e, c, b, a first; the fourth then has d, c,
    // b, a of its own, which fills all four places, so e is left out.
    fourth.ReadList(store);
    fifth.ReadList(store);
    fourth.Add(u"/fourth/d.kvl");
    fifth.Add(u"/fifth/e.kvl");
    ASSERT_TRUE(fifth.WriteList(store));
    ASSERT_TRUE(fourth.WriteList(store));
    EXPECT_EQ(store.GetSection(kSection).size(), 4u);
    after.ReadList(store);
    EXPECT_EQ(Names(after), (std::vector<CString>{CString(u"/fourth/d.kvl"), CString(u"/second/c.kvl"),
                                                  CString(u"/second/b.kvl"), CString(u"/first/a.kvl")}));
}

TEST_F(SettingsEdges, ProgramsWritingAtOnceLoseNoneOfEachOthersEntries)
{
    // Real processes write the same file at the same moment, each its own
    // entry over and over: every write reads the file, changes it and
    // writes it back, and without the lock one would write over another's.
    constexpr int kWriters = 8;
    // Eight writers with 25 writes each make 200 rounds of reading, changing and writing back the
    // one file.
    constexpr int kWrites = 25;
    ASSERT_TRUE(Store().WriteString(u"Other", u"Kept", u"yes"));
    // The pipe is a starting gate: the children block reading from it until the parent closes its
    // write end.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // Each child closes its own copy of the write end, because the read ends only when no copy
        // is left open anywhere. A copy kept here would hold all the children at the gate for
        // good.
        if (pid == 0) {
            ::close(go[1]);
            char c;
            // All start when the pipe closes.
            while (::read(go[0], &c, 1) < 0 && errno == EINTR) {
            }
            CSettingsStore store = Store();
            bool bOk = true;
            for (int i = 1; i <= kWrites; ++i) {
                // The write stands before bOk so that it is still made after an earlier one
                // failed; the other way round, && would skip it.
                bOk = store.WriteString(u"Writers", Wide("Writer" + std::to_string(w)).c_str(),
                                        Wide(std::to_string(i)).c_str()) &&
                      bOk;
            }
            ::_exit(bOk ? 0 : 1);
        }
        writers.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]);
    // The gate is already open here. Waiting before the pipe was closed would never end, with the
    // children still blocked on it.
    for (const pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer's write failed";
    }
    const CSettingsStore after = Store();
    for (int w = 0; w < kWriters; ++w) {
        const std::u16string entry = Wide("Writer" + std::to_string(w));
        // A writer's last value is 25. A smaller number, or the default 0, would mean that another
        // program wrote back an older copy of the file over this entry.
        EXPECT_EQ(after.GetInt(u"Writers", entry.c_str(), 0), static_cast<UINT>(kWrites)) << "writer " << w;
    }
    EXPECT_EQ(after.GetString(u"Other", u"Kept"), CString(u"yes"));
    // No temporary or lock file may remain beside the settings after all the writes.
    EXPECT_EQ(Beside(), QStringList{"Korvalith.conf"});
}

TEST_F(SettingsEdges, AFailingWriteKeepsTheOldSettings)
{
    CSettingsStore store = Store();
    ASSERT_TRUE(store.WriteString(kSection, u"File1", u"/old.kvl"));
    const QByteArray before = ReadBytes(SettingsFile());
    // Each round makes one step of a save fail, from creating the temporary file to renaming it
    // into place.
    for (const AfxFileStep step : {AfxFileStep::CreateTemp, AfxFileStep::Write, AfxFileStep::Sync, AfxFileStep::Rename}) {
        // The hook below captures nothing, so it learns which step to fail through a static
        // variable. That is initialised once, hence the separate assignment in each round.
        static AfxFileStep s_step;
        s_step = step;
        // An errno value makes the step fail and 0 lets it pass, so the steps before the chosen
        // one really run.
        AfxSetFileFaultHook([](AfxFileStep s) { return s == s_step ? ENOSPC : 0; });
        EXPECT_FALSE(store.WriteString(kSection, u"File1", u"/new.kvl"));
        // The hook is removed before the checks, so that later file work runs without the fault.
        AfxSetFileFaultHook(nullptr);
        // Even when the rename fails, with the new contents fully written, the old file is
        // untouched and the temporary one is gone.
        EXPECT_EQ(ReadBytes(SettingsFile()), before);
        EXPECT_EQ(Beside(), QStringList{"Korvalith.conf"});
    }
}
