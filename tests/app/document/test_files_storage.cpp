// Writing and reading document files: the save replaces the target whole or
// not at all, every failure is told once in Korean with the file and the
// reason, and an open that fails changes nothing.
#include "fresh_config_home.h"
#include "archive.h"
#include "document.h"
#include "msgbox.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace {

// A document that writes a few bytes, so that a half-written file would show.
class CBytesDoc : public CDocument {
public:
    // The 9 leaves out the literal's terminator, so a save yields exactly nine bytes. A load asks
    // for up to 64 bytes and keeps the count that Read returns: a file holding "abc" gives m_nRead
    // 3.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar.Write("new bytes", 9);
        else
            m_nRead = ar.Read(m_buffer, sizeof m_buffer);
    }
    UINT m_nRead = 0;
    char m_buffer[64] = {};
};

// Gives each test a docs folder under its own home and collects the texts of message boxes, so a
// test can say both that a message came and that none did.
class FileStorage : public FreshConfigHome {
protected:
    void SetUp() override
    {
        FreshConfigHome::SetUp();
        // The lambda captures this, so it must not outlive the fixture. The hook it replaces is
        // kept for TearDown to put back.
        m_oldHook = AfxSetMessageBoxHook([this](const AfxMessageBoxRecord& r) {
            m_messages.push_back(r.strText);
            return IDOK;
        });
        m_dir = Home() + "/docs";
        QDir().mkpath(m_dir);
    }
    void TearDown() override
    {
        // The fault hook outlasts the test body. Clearing it here covers a test that ended before
        // its own reset.
        AfxSetFileFaultHook(nullptr);
        AfxSetMessageBoxHook(m_oldHook);
        FreshConfigHome::TearDown();
    }
    // The one message shown, checked for the file's path and the reason.
    void ExpectOneMessage(const QString& path, const char16_t* pszReason, const char16_t* pszWhat)
    {
        // A failed ASSERT leaves only this helper, not the calling test, and keeps front() from
        // being used on an empty vector.
        ASSERT_EQ(m_messages.size(), 1u);
        const std::string text = m_messages.front().ToUtf8();
        EXPECT_NE(text.find(path.toStdString()), std::string::npos) << text;
        EXPECT_NE(text.find(CString(pszReason).ToUtf8()), std::string::npos) << text;
        EXPECT_NE(text.find(CString(pszWhat).ToUtf8()), std::string::npos) << text;
        // Emptied so that the next case of a loop again expects exactly one message.
        m_messages.clear();
    }
    // Hidden entries are listed too, so a leftover temporary file whose name starts with a dot
    // would also show.
    QStringList FolderEntries() const { return QDir(m_dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

    QString m_dir;
    std::vector<CString> m_messages;
    AfxMessageBoxHook m_oldHook;
};

// The fault hook's lambda captures nothing and reads its step and errno from these two, so both
// must be set before the save runs.
int g_nFaultErrno = 0;
AfxFileStep g_faultStep = AfxFileStep::Write;

} // namespace

TEST_F(FileStorage, SaveReplacesTheFileWholeAndKeepsItsPermissions)
{
    const QString path = m_dir + "/tree.kvl";
    // 32 bytes against the 9 that the save writes: overwriting in place without truncating would
    // leave a tail of the old text.
    ASSERT_TRUE(WriteBytes(path, "old content, longer than the new"));
    // Under a umask of 022 a new file would get 0644, and mkstemp makes 0600, so 0640 after the
    // save means the old mode was carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    CBytesDoc doc;
    ASSERT_TRUE(doc.OnSaveDocument(AfxFromQString(path)));
    EXPECT_EQ(ReadBytes(path), QByteArray("new bytes"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits: 0100640 & 0777 is 0640.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(FolderEntries(), QStringList{"tree.kvl"}) << "no temporary file is left";
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(FileStorage, EveryFailedStepOfASaveKeepsTheOldBytes)
{
    const QString path = m_dir + "/tree.kvl";
    struct Case {
        AfxFileStep step;
        int nErrno;
        const char16_t* reason;
    };
    const Case cases[] = {
        {AfxFileStep::CreateTemp, EACCES, u"접근 권한이 없습니다."},
        {AfxFileStep::Write, ENOSPC, u"디스크 공간이 부족합니다."},
        {AfxFileStep::Sync, EIO, u"입출력 오류가 발생했습니다."},
        {AfxFileStep::Rename, EROFS, u"읽기 전용 파일 시스템입니다."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step));
        // Written afresh on each pass, so that a case that damaged the file cannot spoil the next
        // one.
        ASSERT_TRUE(WriteBytes(path, "the old bytes"));
        g_faultStep = c.step;
        g_nFaultErrno = c.nErrno;
        // Zero lets a step go ahead. In the Write case CreateTemp gets 0 and runs, then Write gets
        // ENOSPC.
        AfxSetFileFaultHook([](AfxFileStep step) { return step == g_faultStep ? g_nFaultErrno : 0; });
        CBytesDoc doc;
        // A name other than the target's, so a failed save that took over the new path would show
        // in GetPathName below.
        doc.SetPathName(u"/unchanged/name.kvl", FALSE);
        EXPECT_FALSE(doc.OnSaveDocument(AfxFromQString(path)));
        AfxSetFileFaultHook(nullptr);
        ExpectOneMessage(path, c.reason, u"저장할 수 없습니다");
        EXPECT_EQ(ReadBytes(path), QByteArray("the old bytes"));
        EXPECT_EQ(FolderEntries(), QStringList{"tree.kvl"});
        EXPECT_EQ(doc.GetPathName(), u"/unchanged/name.kvl");
    }
}

TEST_F(FileStorage, RealSaveFailuresAreReportedNotClaimedAsSuccess)
{
    // A folder where the file should be, and a path through a plain file:
    // both fail for root as well.
    QDir().mkpath(m_dir + "/a folder");
    ASSERT_TRUE(WriteBytes(m_dir + "/plain", "keep"));
    struct Case {
        QString path;
        const char16_t* reason;
    };
    // No fault hook here: the file system itself refuses these paths. The last two differ in that
    // "plain" exists but is no folder, while "missing folder" does not exist at all.
    const Case cases[] = {
        {m_dir + "/a folder", u"파일이 아니라 폴더입니다."},
        {m_dir + "/plain/tree.kvl", u"경로의 일부가 폴더가 아닙니다."},
        {m_dir + "/missing folder/tree.kvl", u"파일이나 폴더가 없습니다."},
    };
    for (const Case& c : cases) {
        CBytesDoc doc;
        EXPECT_FALSE(doc.OnSaveDocument(AfxFromQString(c.path)));
        ExpectOneMessage(c.path, c.reason, u"저장할 수 없습니다");
    }
    EXPECT_EQ(ReadBytes(m_dir + "/plain"), QByteArray("keep"));
    EXPECT_TRUE(QFileInfo(m_dir + "/a folder").isDir());
}

TEST_F(FileStorage, AReadOnlyFolderRefusesTheSaveAndKeepsTheFile)
{
    if (IsRoot())
        GTEST_SKIP() << "permission bits do not stop root; the fault hook covers this path";
    const QString path = m_dir + "/tree.kvl";
    ASSERT_TRUE(WriteBytes(path, "the old bytes"));
    // Creating or renaming an entry needs write permission on the folder, whatever the mode of the
    // file. EXPECT below lets the test reach the chmod back to 0755, without which the file could
    // not be deleted.
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir).constData(), 0555), 0);
    CBytesDoc doc;
    EXPECT_FALSE(doc.OnSaveDocument(AfxFromQString(path)));
    ::chmod(QFile::encodeName(m_dir).constData(), 0755);
    ExpectOneMessage(path, u"접근 권한이 없습니다.", u"저장할 수 없습니다");
    EXPECT_EQ(ReadBytes(path), QByteArray("the old bytes"));
}

TEST_F(FileStorage, AFullDeviceIsAFailure)
{
    if (!QFileInfo::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // A document is never saved into a device: refused before a byte is written.
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(u"/dev/full", CFile::modeCreate | CFile::modeWrite, &error));
    EXPECT_EQ(error.m_lOsError, AFX_ENOTREGULAR);
    // Where a device is written in place (a picture to a device), its full disk is a failure.
    CAtomicFile writer;
    // Open and Commit return an error number, 0 for success, while Write returns only yes or no.
    // Commit still reports the ENOSPC of the write that failed before it.
    ASSERT_EQ(writer.Open("/dev/full", CAtomicFile::writeSpecialInPlace), 0);
    EXPECT_FALSE(writer.Write("x", 1));
    EXPECT_EQ(writer.Commit(), ENOSPC);
    EXPECT_TRUE(QFileInfo("/dev/full").exists() && !QFileInfo("/dev/full").isFile()) << "the device stays a device";
}

TEST_F(FileStorage, OpenReadsThroughSerializeAndFailuresChangeNothing)
{
    const QString path = m_dir + "/tree.kvl";
    ASSERT_TRUE(WriteBytes(path, "abc"));
    CBytesDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(AfxFromQString(path)));
    EXPECT_EQ(doc.m_nRead, 3u);
    EXPECT_TRUE(m_messages.empty());

    QDir().mkpath(m_dir + "/a folder");
    ASSERT_TRUE(WriteBytes(m_dir + "/plain", "x"));
    struct Case {
        QString path;
        const char16_t* reason;
    };
    const Case cases[] = {
        {m_dir + "/missing.kvl", u"파일이나 폴더가 없습니다."},
        {m_dir + "/a folder", u"파일이 아니라 폴더입니다."},
        {m_dir + "/plain/tree.kvl", u"경로의 일부가 폴더가 아닙니다."},
    };
    for (const Case& c : cases) {
        // The same document serves all cases, so its name is set again before each one. GetTitle
        // then has to be the last part of this path.
        doc.SetPathName(AfxFromQString(path), FALSE);
        EXPECT_FALSE(doc.OnOpenDocument(AfxFromQString(c.path)));
        ExpectOneMessage(c.path, c.reason, u"열 수 없습니다");
        EXPECT_EQ(doc.GetPathName(), AfxFromQString(path));
        EXPECT_EQ(doc.GetTitle(), u"tree.kvl");
    }
}

TEST_F(FileStorage, AnUnreadableFileCannotBeOpened)
{
    if (IsRoot())
        GTEST_SKIP() << "permission bits do not stop root from reading; see the path-through-a-file case";
    const QString path = m_dir + "/secret.kvl";
    ASSERT_TRUE(WriteBytes(path, "abc"));
    // With mode 0 the file exists but cannot be read, so the reason must be permission and not a
    // missing file.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
    CBytesDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(AfxFromQString(path)));
    ExpectOneMessage(path, u"접근 권한이 없습니다.", u"열 수 없습니다");
}

TEST_F(FileStorage, AFileLeftInAnExceptionIsThrownAway)
{
    const QString path = m_dir + "/tree.kvl";
    ASSERT_TRUE(WriteBytes(path, "the old bytes"));
    try {
        // Declared inside the try, so its destructor runs while the exception unwinds, before the
        // checks below. Without a Close, the four bytes written must not reach the target.
        CFile file;
        ASSERT_TRUE(file.Open(AfxFromQString(path), CFile::modeCreate | CFile::modeWrite));
        file.Write("half", 4);
        throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
    }
    EXPECT_EQ(ReadBytes(path), QByteArray("the old bytes"));
    EXPECT_EQ(FolderEntries(), QStringList{"tree.kvl"});
}
