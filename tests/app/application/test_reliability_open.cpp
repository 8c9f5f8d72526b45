// Bad files to open, through the running program: a missing file, a folder,
// a file without read permission, a path through a file. Each gets one Korean
// message and changes nothing; a 1 GiB file and a path with Hangul and spaces
// open without being read into memory.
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

// Each case opens a path that must give a null document, then hands its name and the keys dumped
// beforehand to the fixture's check.
TEST_F(ReliabilityBadPlaces, FilesThatCannotBeOpenedAreToldAndChangeNothing)
{
    ASSERT_TRUE(QDir().mkpath(m_dir + "/a folder"));
    ASSERT_TRUE(WriteBytes(m_dir + "/a folder/inside.kvl", "inside"));
    ASSERT_TRUE(WriteBytes(m_dir + "/secret.kvl", "secret bytes"));
    // Mode 0 takes the read bit from the owner too, so even the user who made the file is refused.
    ASSERT_EQ(ChangeMode(m_dir + "/secret.kvl", 0), 0);
    struct Case {
        const char* pszWhat;
        QString path;
        // Set for the one case that rests on permission bits, which a root process passes; the
        // other three do not depend on them.
        bool bNeedsOrdinaryUser;
    };
    const Case cases[] = {
        {"a missing file", m_dir + "/missing.kvl", false},
        {"a folder", m_dir + "/a folder", false},
        {"a file without read permission", m_dir + "/secret.kvl", true},
        {"a path through a file", m_dir + "/secret.kvl/tree.kvl", false},
    };
    for (const Case& c : cases) {
        if (c.bNeedsOrdinaryUser && IsRoot()) {
            std::printf("[ skipped  ] %s: permission bits do not stop root (the run as nobody covers it)\n", c.pszWhat);
            continue;
        }
        // Dumped afresh for each case, so that a change is charged to the case that made it.
        const std::string strTree = TheTree().DumpKeys(" / ");
        EXPECT_EQ(theApp.OpenDocumentFile(AfxFromQString(c.path)), nullptr) << c.pszWhat;
        ExpectToldOnceAndNothingChanged(c.pszWhat, strTree);
    }
    EXPECT_EQ(ReadBytes(m_dir + "/a folder/inside.kvl"), QByteArray("inside"));
    // The owner needs the read bit back first: at mode 0 an ordinary user could not read the bytes
    // to compare them.
    ChangeMode(m_dir + "/secret.kvl", 0644);
    EXPECT_EQ(ReadBytes(m_dir + "/secret.kvl"), QByteArray("secret bytes"));
}

TEST_F(ReliabilityBadPlaces, LargeFilesAndHangulPathsOpenWithoutReadingThemIntoMemory)
{
    // 1 GiB that takes no disk: a sparse file.
    const QString big = m_dir + "/big.kvl";
    {
        // The inner block closes the file before the program opens it. Resize alone sets the
        // length, 1 << 30 = 1,073,741,824 bytes.
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(1) << 30));
    }
    const QString hangul = m_dir + "/나무 그림 파일 (사본).kvl";
    ASSERT_TRUE(WriteBytes(hangul, "x"));
    for (const QString& path : {big, hangul}) {
        const std::string strTree = TheTree().DumpKeys(" / ");
        const long nRssBefore = reliability::ResidentKiB();
        EXPECT_EQ(theApp.OpenDocumentFile(AfxFromQString(path)), Doc()) << path.toStdString();
        const long nRssGrowth = reliability::ResidentKiB() - nRssBefore;
        EXPECT_TRUE(m_messages.empty()) << path.toStdString();
        EXPECT_EQ(Doc()->GetPathName(), AfxFromQString(path));
        // The title is the file name without its folder but with its extension, such as "big.kvl".
        EXPECT_EQ(Doc()->GetTitle(), AfxFromQString(QFileInfo(path).fileName()));
        EXPECT_EQ(TheTree().DumpKeys(" / "), strTree) << "opening reads nothing into the tree";
        // The limit is 65,536 KiB, or 64 MiB. Holding the whole 1 GiB file would add 1,048,576
        // KiB, sixteen times as much.
        EXPECT_LT(nRssGrowth, 64 * 1024) << "the file was read into memory";
        std::printf("[ figures  ] opened %s (%lld bytes): resident size grew by %ld KiB\n",
                    QFileInfo(path).fileName().toStdString().c_str(), QFileInfo(path).size(), nRssGrowth);
        ExpectGoesOn(path.toStdString());
    }
    EXPECT_EQ(QFileInfo(big).size(), qint64(1) << 30);
    EXPECT_EQ(ReadBytes(hangul), QByteArray("x"));
}

}  // namespace
