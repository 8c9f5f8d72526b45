// The recent-file list written as the program ends, when it cannot be: every
// failing step of the writer, a real full tmpfs, a settings file that is a
// pipe, read-only, unreadable or under a file instead of a folder. Each time
// the user is told once, in Korean, of the settings file and the reason; the
// run's status is no success; the settings file keeps every byte and nothing
// is left beside it.
#include "reliability_files_fixture.h"

#include "alloc_counter.h"
#include "atomicfile.h"
#include "recentfilelist.h"
#include "settings.h"
#include "stdids.h"
#include "test_files.h"
#include "texts.h"
#include "winapp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace reliability_files;

AfxFileStep g_failingStep;
int FailTheStep(AfxFileStep step) { return step == g_failingStep ? EIO : 0; }

enum class Place { Fine, FaultCreate, FaultWrite, FaultSync, FaultRename, FullDisk, Pipe, ReadOnly, Unreadable, UnderAFile };

TEST_F(ReliabilityBadPlaces, ARecentFileListThatCannotBeWrittenAtTheEndIsToldOnce)
{
    // The program of the fixture is ended and started again for each case.
    m_pProgram.reset();
    const QByteArray old = "[Recent%20File%20List]\nFile1=/the/old/list.kvl\n\n[Other]\nkept=yes\n";
    const QString fullDisk = Home() + "/full disk";
    ASSERT_TRUE(QDir().mkpath(fullDisk));
    const bool bMounted =
        IsRoot() && ::mount("tmpfs", QFile::encodeName(fullDisk).constData(), "tmpfs", 0, "size=64k,nr_inodes=64") == 0;
    const struct {
        Place place;
        const char* pszName;
        int nErrno; // the reason told; 0: the list is written
        bool bAsRootToo;
    } cases[] = {
        {Place::Fine, "a settings file that can be written", 0, true},
        {Place::FaultCreate, "the temporary file cannot be made", EIO, true},
        {Place::FaultWrite, "a write fails", EIO, true},
        {Place::FaultSync, "the sync fails", EIO, true},
        {Place::FaultRename, "the rename fails", EIO, true},
        {Place::FullDisk, "a full disk", ENOSPC, true},
        {Place::Pipe, "a pipe in place of the file", AFX_ENOTREGULAR, true},
        {Place::ReadOnly, "a read-only file", EACCES, true},
        {Place::Unreadable, "a file that cannot be read", EACCES, false},
        {Place::UnderAFile, "a file in place of its folder", ENOTDIR, true},
    };
    int nCases = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        if (IsRoot() && !c.bAsRootToo) {
            std::printf("[ skipped  ] %s: permission bits do not stop root\n", c.pszName);
            continue;
        }
        if (c.place == Place::FullDisk && !bMounted) {
            std::printf("[ skipped  ] %s: no tmpfs can be mounted here\n", c.pszName);
            continue;
        }
        ++nCases;
        const QString config = c.place == Place::FullDisk ? fullDisk + "/config" : Home() + QString("/config%1").arg(nCases);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        const QString folder = config + "/로컬 응용 프로그램 마법사에서 생성된 응용 프로그램";
        const QString file = folder + "/Korvalith.conf";
        ASSERT_TRUE(QDir().mkpath(c.place == Place::UnderAFile ? config : folder));
        if (c.place == Place::UnderAFile) {
            ASSERT_TRUE(WriteBytes(folder, old));
        } else if (c.place == Place::Pipe) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0644), 0);
        } else {
            ASSERT_TRUE(WriteBytes(file, old));
        }

        theApp.m_nExitCode = 0;
        m_pProgram = std::make_unique<reliability::CStartedProgram>(500);
        ASSERT_TRUE(m_pProgram->Started());
        // The run changes the list: a document saved under a new name.
        const CString strDoc = AfxFromQString(m_dir + QString("/saved in case %1.kvl").arg(nCases));
        ASSERT_TRUE(Doc()->DoSave(strDoc));
        m_messages.clear();

        const QStringList before = Entries(folder);
        switch (c.place) {
        case Place::FaultCreate:
        case Place::FaultWrite:
        case Place::FaultSync:
        case Place::FaultRename:
            g_failingStep = c.place == Place::FaultCreate  ? AfxFileStep::CreateTemp
                            : c.place == Place::FaultWrite ? AfxFileStep::Write
                            : c.place == Place::FaultSync  ? AfxFileStep::Sync
                                                           : AfxFileStep::Rename;
            AfxSetFileFaultHook(FailTheStep);
            break;
        case Place::FullDisk: {
            const QByteArray block(4096, 'f');
            for (int i = 0; WriteBytes(fullDisk + QString("/filler%1").arg(i), block); ++i) {
            }
            for (int i = 0; WriteBytes(fullDisk + QString("/empty%1").arg(i), QByteArray()); ++i) {
            }
            break;
        }
        case Place::ReadOnly:
            ASSERT_EQ(ChangeMode(file, 0444), 0);
            break;
        case Place::Unreadable:
            ASSERT_EQ(ChangeMode(file, 0200), 0);
            break;
        default:
            break;
        }

        const int nStatus = m_pProgram->Exit();
        AfxSetFileFaultHook(nullptr);
        if (c.place == Place::ReadOnly || c.place == Place::Unreadable)
            ChangeMode(file, 0644);
        if (c.place == Place::FullDisk) {
            for (const QString& name : Entries(fullDisk))
                if (name.startsWith("filler") || name.startsWith("empty"))
                    QFile::remove(fullDisk + "/" + name);
        }

        if (c.nErrno == 0) {
            EXPECT_TRUE(m_messages.empty()) << (m_messages.empty() ? "" : m_messages[0].ToUtf8());
            EXPECT_EQ(nStatus, 0);
            const QByteArray now = ReadBytes(file);
            EXPECT_TRUE(now.contains(QString("saved in case %1.kvl").arg(nCases).toUtf8())) << now.toStdString();
            EXPECT_TRUE(now.contains("kept=yes"));
        } else {
            ASSERT_EQ(m_messages.size(), 1u);
            const std::string strText = m_messages[0].ToUtf8();
            std::printf("[ message  ] %s: %s\n", c.pszName, strText.c_str());
            EXPECT_TRUE(HasHangul(m_messages[0])) << strText;
            EXPECT_NE(strText.find("Korvalith.conf"), std::string::npos) << strText;
            EXPECT_NE(strText.find(AfxErrnoText(c.nErrno).ToUtf8()), std::string::npos) << strText;
            EXPECT_EQ(nStatus, 1) << "a run that lost its list does not end as a success";
            // Every byte of the old settings, and nothing beside them.
            if (c.place == Place::UnderAFile) {
                EXPECT_EQ(ReadBytes(folder), old);
            } else {
                if (c.place != Place::Pipe) {
                    EXPECT_EQ(ReadBytes(file), old);
                }
                EXPECT_EQ(Entries(folder), before);
            }
        }
        m_messages.clear();
        m_pProgram.reset();
    }
    if (bMounted)
        ::umount(QFile::encodeName(fullDisk).constData());
    theApp.m_nExitCode = 0;
    std::printf("[ figures  ] %d cases of a recent-file list written at the end\n", nCases);
    // The fixture's TearDown ends a program of its own.
    m_pProgram = std::make_unique<reliability::CStartedProgram>(500);
}

}  // namespace

namespace {

using namespace reliability_files;

// Memory that runs out while the recent-file list is written (the merge with
// the file on disk, the new content, the writer): every allocation of the
// write fails in turn. Each time the write says so (ENOMEM) and the file keeps
// every byte, or (an allocation it can do without) it writes the file whole;
// nothing is left beside it, and the next write works. A failure before the
// file was read escaped the store as an exception.
TEST(RecentFileListOutOfMemory, EveryFailingAllocationKeepsTheFileAndLeavesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/Korvalith.conf";
    const QByteArray old = "[Recent%20File%20List]\nFile1=/the/old/list.kvl\n\n[Other]\nkept=yes\n";
    ASSERT_TRUE(WriteBytes(file, old));
    CSettingsStore store = CSettingsStore::FromFile(AfxFromQString(file));
    const auto newList = [&] {
        auto pList = std::make_unique<CRecentFileList>(ID_FILE_MRU_FILE1, u"Recent File List", u"File%d", 4);
        pList->ReadList(store);
        pList->Add(u"/a/new/document.kvl");
        pList->Add(u"/another/one.kvl");
        return pList;
    };
    // How many allocations one write makes.
    size_t nTotal = 0;
    QByteArray whole;
    {
        const auto pList = newList();
        const alloc_counter::CScope scope;
        ASSERT_TRUE(pList->WriteList(store));
        nTotal = scope.Allocations();
        whole = ReadBytes(file);
        ASSERT_TRUE(WriteBytes(file, old));
    }
    ASSERT_GT(nTotal, 0u);
    int nFailed = 0;
    int nWrittenAll = 0;
    for (size_t n = 1; n <= nTotal; ++n) {
        SCOPED_TRACE(n);
        const auto pList = newList();
        alloc_counter::FailAt(n);
        const BOOL bWritten = pList->WriteList(store);
        const bool bFailed = !alloc_counter::FailPending();
        alloc_counter::FailAt(0);
        if (!bFailed)
            break; // the write needed fewer this time
        ++nFailed;
        // Failed and said so with the old file kept, or (an allocation the
        // write can do without) written whole.
        if (bWritten) {
            ++nWrittenAll;
            EXPECT_EQ(ReadBytes(file), whole);
            ASSERT_TRUE(WriteBytes(file, old));
        } else {
            EXPECT_EQ(store.GetWriteError(), ENOMEM);
            EXPECT_EQ(ReadBytes(file), old);
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"Korvalith.conf"});
    }
    std::printf("[ figures  ] the recent-file list: %zu allocations a write, %d of them failed in turn, %d times "
                "written whole all the same\n",
                nTotal, nFailed, nWrittenAll);
    EXPECT_EQ(nFailed, static_cast<int>(nTotal));
    const auto pList = newList();
    EXPECT_TRUE(pList->WriteList(store));
    EXPECT_TRUE(ReadBytes(file).contains("document.kvl"));
    EXPECT_TRUE(ReadBytes(file).contains("kept=yes"));
}

} // namespace
