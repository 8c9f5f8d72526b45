// A program killed in the middle of a Save. This test program is started
// again, many times, in a helper mode that saves a document in a loop
// (alternating two contents of different lengths) and writes the recent-file
// list after each save, as the program does on its way out; each time it is
// killed with SIGKILL at a random moment. The target must then hold one of
// the two contents whole, never a mixture or a cut-off one, and the settings
// file must read back undamaged.
#include "archive.h"
#include "document.h"
#include "qtstring_p.h"
#include "recentfilelist.h"
#include "settings.h"
#include "stdids.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

namespace {

constexpr const char* kLoopVariable = "KORVALITH_SAVE_LOOP_DIR";
constexpr qsizetype kLengthA = 300000;
constexpr qsizetype kLengthB = 200000;

QByteArray Content(bool bFirst) { return QByteArray(bFirst ? kLengthA : kLengthB, bFirst ? 'A' : 'B'); }

// A document whose file holds one of the two contents.
class CContentDoc : public CDocument {
public:
    bool m_bFirst = true;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            const QByteArray bytes = Content(m_bFirst);
            ar.Write(bytes.constData(), static_cast<UINT>(bytes.size()));
        }
    }
};

// The helper mode: saves until killed. Disabled, so that only the test below
// runs it (in a process of its own).
TEST(ReliabilityKillDuringSave, DISABLED_SaveLoop)
{
    const QString dir = qEnvironmentVariable(kLoopVariable);
    if (dir.isEmpty())
        GTEST_SKIP() << "the helper of KilledSavesLeaveOldOrNewContent, run only by it";
    const QString target = dir + "/나무 tree.kvl";
    CSettingsStore store = CSettingsStore::FromFile(AfxFromQString(dir + "/settings.conf"));
    CRecentFileList list(ID_FILE_MRU_FILE1, u"Recent File List", u"File%d", 4);
    CContentDoc doc;
    std::printf("ready %s\n", qgetenv("HOME").constData());
    std::fflush(stdout);
    for (int nRound = 0;; ++nRound) {
        doc.m_bFirst = nRound % 2 == 1;  // the file starts as A: the first save writes B
        ASSERT_TRUE(doc.OnSaveDocument(AfxFromQString(target)));
        list.Add(AfxFromQString(dir + QString("/file%1.kvl").arg(nRound % 7)));
        ASSERT_TRUE(list.WriteList(store));
    }
}

// Starts the helper and returns the temporary home it made (gtest's own
// lines come before the helper's).
QByteArray StartHelper(QProcess& helper, const QString& dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kLoopVariable, dir);
    // The helper's temporary home inside the test's folder: a killed helper
    // cannot remove it, the test's folder takes it along.
    QDir(dir).mkpath("tmp");
    env.insert("TMPDIR", dir + "/tmp");
    helper.setProcessEnvironment(env);
    helper.start(QCoreApplication::applicationFilePath(),
                 {"--gtest_also_run_disabled_tests", "--gtest_filter=ReliabilityKillDuringSave.DISABLED_SaveLoop"});
    QByteArray out;
    while (helper.waitForReadyRead(30000)) {
        out += helper.readAllStandardOutput();
        const qsizetype nStart = out.startsWith("ready ") ? 0 : out.indexOf("\nready ") + 1;
        const qsizetype nEnd = nStart > 0 || out.startsWith("ready ") ? out.indexOf('\n', nStart) : -1;
        if (nEnd > 0)
            return out.mid(nStart + 6, nEnd - nStart - 6);
    }
    return QByteArray();
}

// The kills in two halves of their own, each with its own moments to kill
// at (the seed of its random delays), that run side by side.
class ReliabilityKillsDuringSave : public ::testing::TestWithParam<unsigned> {};

TEST_P(ReliabilityKillsDuringSave, KilledSavesLeaveOldOrNewContent)
{
#ifdef __SANITIZE_ADDRESS__
    constexpr int kKills = 50;  // each start of the helper is slow under the sanitizers
#else
    constexpr int kKills = 100;
#endif
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString target = work.path() + "/나무 tree.kvl";
    const QString settings = work.path() + "/settings.conf";
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(Content(true)), kLengthA);
    }

    std::mt19937 random(GetParam());
    std::uniform_int_distribution<int> delayMicros(0, 30000);
    int nA = 0, nB = 0, nTempLeft = 0, nSettingsRead = 0;
    for (int nKill = 0; nKill < kKills; ++nKill) {
        QProcess helper;
        const QByteArray home = StartHelper(helper, work.path());
        ASSERT_FALSE(home.isEmpty()) << helper.readAllStandardError().toStdString();
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        helper.kill();  // SIGKILL: nothing of the helper runs after it
        ASSERT_TRUE(helper.waitForFinished());
        ASSERT_EQ(helper.exitStatus(), QProcess::CrashExit) << "the helper stopped before it was killed";
        // The helper's own temporary home, which a killed process cannot remove.
        if (QString::fromLocal8Bit(home).startsWith(work.path() + "/tmp/"))
            QDir(QString::fromLocal8Bit(home)).removeRecursively();

        // The target: content A (the one before the first save, and every
        // second save's) or content B, whole.
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the target is gone after kill " << nKill;
        const QByteArray bytes = f.readAll();
        if (bytes == Content(true))
            ++nA;
        else if (bytes == Content(false))
            ++nB;
        else
            FAIL() << "kill " << nKill << " left " << bytes.size() << " bytes that are neither content";

        if (QFileInfo::exists(settings)) {
            ++nSettingsRead;
            CSettingsStore store = CSettingsStore::FromFile(AfxFromQString(settings));
            CRecentFileList list(ID_FILE_MRU_FILE1, u"Recent File List", u"File%d", 4);
            list.ReadList(store);
            EXPECT_FALSE(store.WasDamaged()) << "kill " << nKill;
            EXPECT_GE(list.GetCount(), 1) << "the settings lost their recent files at kill " << nKill;
        }
        // A write cut short leaves its temporary file (a hidden name beside
        // its target). The next save of the document and the next write of
        // the list, here, remove what the killed ones left.
        const auto left = [&] {
            return QDir(work.path()).entryList(QStringList{".*"}, QDir::Files | QDir::Hidden);
        };
        if (const qsizetype nLeft = left().size(); nLeft > 0) {
            nTempLeft += static_cast<int>(nLeft);
            CContentDoc doc;
            doc.m_bFirst = bytes == Content(true);
            ASSERT_TRUE(doc.OnSaveDocument(AfxFromQString(target)));
            CSettingsStore store = CSettingsStore::FromFile(AfxFromQString(settings));
            CRecentFileList list(ID_FILE_MRU_FILE1, u"Recent File List", u"File%d", 4);
            list.ReadList(store);
            list.Add(AfxFromQString(work.path() + QString("/cleared%1.kvl").arg(nKill)));
            ASSERT_TRUE(list.WriteList(store));
            EXPECT_EQ(left(), QStringList()) << "the next writes left what kill " << nKill << " left";
        }
    }
    std::printf("[ figures  ] %d kills during a save loop: the target held content A whole %d times and B whole "
                "%d times, never anything else; the kills left %d temporary files, each removed by the next save or "
                "list write; the settings file read back undamaged all %d times it existed\n",
                kKills, nA, nB, nTempLeft, nSettingsRead);
    EXPECT_GT(nTempLeft, 0) << "no kill landed in the middle of a write; the test would show nothing";
}
INSTANTIATE_TEST_SUITE_P(Halves, ReliabilityKillsDuringSave, ::testing::Values(12345u, 67890u));

}  // namespace
