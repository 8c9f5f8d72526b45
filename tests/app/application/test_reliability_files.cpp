// Bad places to save, through the running program: over a read-only file,
// into a read-only folder, to a name that is a folder, on a full disk. Each
// gets one Korean message, the tree, the document's name and every existing
// file stay as they were, and the program takes the next command.
#include "reliability_files_fixture.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace {

using namespace reliability_files;

// A small tmpfs filled to the last block and inode, as root; FALSE where
// mounting is not allowed.
class CFullDisk {
public:
    explicit CFullDisk(const QString& dir) : m_dir(dir)
    {
        if (::geteuid() != 0 || !QDir().mkpath(dir))
            return;
        m_bMounted = ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, "size=64k,nr_inodes=16") == 0;
    }
    ~CFullDisk()
    {
        if (m_bMounted)
            ::umount(QFile::encodeName(m_dir).constData());
    }
    bool Mounted() const { return m_bMounted; }
    // Fills what is left with files of one block each, then with empty ones.
    void Fill()
    {
        const QByteArray block(4096, 'f');
        for (int i = 0; WriteBytes(m_dir + QString("/filler%1").arg(i), block); ++i) {
        }
        for (int i = 0; WriteBytes(m_dir + QString("/empty%1").arg(i), QByteArray()); ++i) {
        }
    }

private:
    QString m_dir;
    bool m_bMounted = false;
};

int NoSpaceOnWrite(AfxFileStep step) { return step == AfxFileStep::CreateTemp ? ENOSPC : 0; }

TEST_F(ReliabilityBadPlaces, SavesThatCannotBeDoneAreToldAndKeepEveryByte)
{
    const QByteArray old = "the old bytes of a file that must not be lost";
    // Saving over a read-only file.
    const QString readOnly = m_dir + "/read-only.kvl";
    ASSERT_TRUE(WriteBytes(readOnly, old));
    ASSERT_EQ(ChangeMode(readOnly, 0444), 0);
    // Saving into a read-only folder.
    const QString lockedDir = m_dir + "/locked";
    ASSERT_TRUE(QDir().mkpath(lockedDir));
    ASSERT_TRUE(WriteBytes(lockedDir + "/tree.kvl", old));
    ASSERT_EQ(ChangeMode(lockedDir, 0555), 0);
    // Saving to a name that is a folder.
    const QString folder = m_dir + "/a folder.kvl";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(WriteBytes(folder + "/inside", old));
    // Saving on a full disk.
    const QString diskDir = Home() + "/full disk";
    CFullDisk disk(diskDir);
    QString fullTarget = diskDir + "/tree.kvl";
    if (disk.Mounted()) {
        ASSERT_TRUE(WriteBytes(fullTarget, old));
        disk.Fill();
    } else {
        ASSERT_TRUE(QDir().mkpath(diskDir));
        ASSERT_TRUE(WriteBytes(fullTarget, old));
        std::printf("[ emulated ] no tmpfs could be mounted: the full disk is the file layer's ENOSPC\n");
    }
    const QStringList diskBefore = Entries(diskDir);

    struct Case {
        const char* pszWhat;
        QString target;
        QString kept;  // a file whose bytes must stay
        bool bNeedsOrdinaryUser;
        bool bFullDisk;
    };
    const Case cases[] = {
        {"over a read-only file", readOnly, readOnly, false, false},
        {"into a read-only folder", lockedDir + "/tree.kvl", lockedDir + "/tree.kvl", true, false},
        {"to a name that is a folder", folder, folder + "/inside", false, false},
        {"on a full disk", fullTarget, fullTarget, false, true},
    };
    for (const Case& c : cases) {
        if (c.bNeedsOrdinaryUser && IsRoot()) {
            std::printf("[ skipped  ] saving %s: permission bits do not stop root (the run as nobody covers it)\n",
                        c.pszWhat);
            continue;
        }
        const QString folderOfTarget = QFileInfo(c.target).absolutePath();
        const QStringList before = Entries(folderOfTarget);
        if (c.bFullDisk && !disk.Mounted())
            AfxSetFileFaultHook(NoSpaceOnWrite);
        const std::string strTree = TheTree().DumpKeys(" / ");
        EXPECT_FALSE(Doc()->DoSave(AfxFromQString(c.target))) << c.pszWhat;
        AfxSetFileFaultHook(nullptr);
        ExpectToldOnceAndNothingChanged(std::string("saving ") + c.pszWhat, strTree);
        EXPECT_EQ(ReadBytes(c.kept), old) << c.pszWhat;
        EXPECT_EQ(Entries(folderOfTarget), before) << c.pszWhat << ": something was left beside the target";
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(Entries(diskDir), diskBefore);
    EXPECT_FALSE(QFileInfo(readOnly).isWritable() && !IsRoot()) << "the file is still read-only";
    ChangeMode(lockedDir, 0755);
    ChangeMode(readOnly, 0644);

    // A path with Hangul and spaces saves.
    const QString hangul = m_dir + "/새 나무 파일.kvl";
    EXPECT_TRUE(Doc()->DoSave(AfxFromQString(hangul)));
    EXPECT_TRUE(m_messages.empty());
    EXPECT_TRUE(QFileInfo(hangul).isFile());
    EXPECT_EQ(Doc()->GetTitle(), u"새 나무 파일.kvl");
}

}  // namespace
