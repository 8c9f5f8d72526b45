// The one writer of files: what it does with each kind of target, every
// failing step, a real full disk, temporary files left by a killed writer,
// and file names that are bytes.
#include "appstate.h"
#include "atomicfile.h"
#include "cstring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A folder of the test's own, removed with everything in it at the end.
class CScratch {
public:
    CScratch()
    {
        char szTemplate[] = "/tmp/atomicfile-XXXXXX";
        const char* psz = ::mkdtemp(szTemplate);
        m_strPath = psz ? psz : "";
    }
    ~CScratch()
    {
        if (!m_strPath.empty())
            std::system(("chmod -R u+w '" + m_strPath + "' 2>/dev/null; rm -rf '" + m_strPath + "'").c_str());
    }
    const std::string& Path() const { return m_strPath; }
    std::string operator/(const std::string& strName) const { return m_strPath + "/" + strName; }

private:
    std::string m_strPath;
};

std::string ReadAll(const std::string& strPath)
{
    std::string s;
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return "<none>";
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        s.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return s;
}

bool WriteAll(const std::string& strPath, const std::string& s, mode_t mode = 0644)
{
    const int fd = ::open(strPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (fd < 0)
        return false;
    const bool bOk = ::write(fd, s.data(), s.size()) == static_cast<ssize_t>(s.size());
    ::fchmod(fd, mode);
    return ::close(fd) == 0 && bOk;
}

std::vector<std::string> Names(const std::string& strFolder)
{
    std::vector<std::string> names;
    if (DIR* p = ::opendir(strFolder.c_str())) {
        while (const dirent* e = ::readdir(p))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.emplace_back(e->d_name);
        ::closedir(p);
    }
    std::sort(names.begin(), names.end());
    return names;
}

int Write(const std::string& strPath, const std::string& s, unsigned nFlags = 0)
{
    CAtomicFile file;
    if (const int nErrno = file.Open(strPath, nFlags))
        return nErrno;
    file.Write(s.data(), s.size());
    return file.Commit();
}

mode_t ModeOf(const std::string& strPath, bool bFollow = true)
{
    struct stat st {};
    if ((bFollow ? ::stat(strPath.c_str(), &st) : ::lstat(strPath.c_str(), &st)) != 0)
        return 0;
    return st.st_mode;
}

bool IsRoot() { return ::geteuid() == 0; }

} // namespace

TEST(AtomicFile, EveryKindOfTargetIsWrittenThroughKeptInPlaceOrRefused)
{
    CScratch dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string old = "the old bytes";
    enum Kind { Missing, Regular, Symlink, Dangling, Chain, Fifo, Device, Folder, ReadOnly, ReadOnlyThroughLink };
    struct Case {
        const char* pszWhat;
        Kind kind;
        unsigned nFlags;
        int nExpected;          // Open's or Commit's result
        const char* pszContent; // what the file named reads afterwards (null: not checked)
    };
    const Case cases[] = {
        {"a new file", Missing, 0, 0, "new"},
        {"a regular file", Regular, 0, 0, "new"},
        {"a symbolic link", Symlink, 0, 0, "new"},
        {"a dangling link", Dangling, 0, 0, "new"},
        {"a chain of links", Chain, 0, 0, "new"},
        {"a pipe (saving)", Fifo, 0, AFX_ENOTREGULAR, nullptr},
        {"a pipe without a reader (in place)", Fifo, CAtomicFile::writeSpecialInPlace, ENXIO, nullptr},
        {"a device node (saving)", Device, 0, AFX_ENOTREGULAR, nullptr},
        {"a device node (in place)", Device, CAtomicFile::writeSpecialInPlace, 0, nullptr},
        {"a folder", Folder, CAtomicFile::writeSpecialInPlace, EISDIR, nullptr},
        {"a read-only file", ReadOnly, 0, EACCES, "the old bytes"},
        {"a read-only file through a link", ReadOnlyThroughLink, CAtomicFile::writeSpecialInPlace, EACCES,
         "the old bytes"},
    };
    int nCase = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        const std::string sub = dir / std::to_string(nCase++);
        ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
        const std::string target = sub + "/target";
        const std::string real = sub + "/real";
        switch (c.kind) {
        case Missing:
            break;
        case Regular:
            ASSERT_TRUE(WriteAll(target, old, 0640));
            break;
        case Symlink:
            ASSERT_TRUE(WriteAll(real, old, 0640));
            ASSERT_EQ(::symlink("real", target.c_str()), 0);
            break;
        case Dangling:
            ASSERT_EQ(::symlink("real", target.c_str()), 0);
            break;
        case Chain:
            ASSERT_TRUE(WriteAll(real, old, 0640));
            ASSERT_EQ(::symlink("real", (sub + "/middle").c_str()), 0);
            ASSERT_EQ(::symlink((sub + "/middle").c_str(), target.c_str()), 0);
            break;
        case Fifo:
            ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
            break;
        case Device:
            // The null device, made in the test's own folder (root only).
            if (::mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
                std::printf("[ skipped  ] %s: no device node can be made here\n", c.pszWhat);
                continue;
            }
            break;
        case Folder:
            ASSERT_EQ(::mkdir(target.c_str(), 0755), 0);
            break;
        case ReadOnly:
            ASSERT_TRUE(WriteAll(target, old, 0444));
            break;
        case ReadOnlyThroughLink:
            ASSERT_TRUE(WriteAll(real, old, 0444));
            ASSERT_EQ(::symlink("real", target.c_str()), 0);
            break;
        }
        const mode_t modeBefore = ModeOf(target, false);
        const std::vector<std::string> before = Names(sub);
        EXPECT_EQ(Write(target, "new", c.nFlags), c.nExpected);
        if (c.pszContent) {
            EXPECT_EQ(ReadAll(target), c.pszContent);
        }
        // Nothing is left beside the target, and a new file is all that may appear.
        std::vector<std::string> after = Names(sub);
        const std::vector<std::string> expected = c.kind == Missing    ? std::vector<std::string>{"target"}
                                                  : c.kind == Dangling ? std::vector<std::string>{"real", "target"}
                                                                       : before;
        EXPECT_EQ(after, expected);
        // What the target was it stays: a link a link, a pipe a pipe, a device a device.
        if (c.kind != Missing) {
            EXPECT_EQ(ModeOf(target, false) & S_IFMT, modeBefore & S_IFMT);
        }
        if (c.kind == Regular || c.kind == Symlink || c.kind == Chain) {
            EXPECT_EQ(ModeOf(target) & 07777, 0640u) << "the mode is kept";
        }
        if (c.kind == Missing) {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            EXPECT_EQ(ModeOf(target) & 07777, 0666u & ~mask);
        }
    }
    EXPECT_EQ(AfxCountTempFilesInProgress(), 0);
}

TEST(AtomicFile, APipeWithAReaderIsWrittenInPlace)
{
    CScratch dir;
    const std::string fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The reader: exits 0 when the bytes came through whole.
        const int fd = ::open(fifo.c_str(), O_RDONLY);
        std::string s;
        char buf[256];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
            s.append(buf, static_cast<size_t>(n));
        ::_exit(s == "through the pipe" ? 0 : 1);
    }
    int nResult = ENXIO;
    // The reader opens its end soon; until then the pipe has no reader.
    for (int nTry = 0; nTry < 2000 && nResult == ENXIO; ++nTry) {
        nResult = Write(fifo, "through the pipe", CAtomicFile::writeSpecialInPlace);
        if (nResult == ENXIO)
            ::usleep(1000);
    }
    EXPECT_EQ(nResult, 0);
    int nStatus = 0;
    ASSERT_EQ(::waitpid(pid, &nStatus, 0), pid);
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
    EXPECT_TRUE(S_ISFIFO(ModeOf(fifo, false)));
}

namespace {
AfxFileStep g_failStep;
int g_nFailErrno;
int FailOneStep(AfxFileStep step) { return step == g_failStep ? g_nFailErrno : 0; }
} // namespace

TEST(AtomicFile, EveryFailingStepKeepsTheOldBytesAndLeavesNothing)
{
    CScratch dir;
    const std::string target = dir / "tree.kvl";
    ASSERT_TRUE(WriteAll(target, "old", 0600));
    const struct {
        AfxFileStep step;
        int nErrno;
    } cases[] = {
        {AfxFileStep::CreateTemp, ENOSPC}, {AfxFileStep::Write, ENOSPC}, {AfxFileStep::Write, EIO},
        {AfxFileStep::Sync, EIO},          {AfxFileStep::Rename, EXDEV}, {AfxFileStep::Rename, EACCES},
    };
    for (const auto& c : cases) {
        g_failStep = c.step;
        g_nFailErrno = c.nErrno;
        AfxSetFileFaultHook(FailOneStep);
        EXPECT_EQ(Write(target, std::string(100000, 'n')), c.nErrno) << static_cast<int>(c.step);
        AfxSetFileFaultHook(nullptr);
        EXPECT_EQ(ReadAll(target), "old");
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"tree.kvl"});
        EXPECT_EQ(ModeOf(target) & 07777, 0600u);
    }
    // A content marked failed (the drawing ran out of memory) is not put in place.
    CAtomicFile file;
    ASSERT_EQ(file.Open(target), 0);
    file.Write("half", 4);
    file.Fail(ENOMEM);
    EXPECT_EQ(file.Commit(), ENOMEM);
    EXPECT_EQ(ReadAll(target), "old");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"tree.kvl"});
}

TEST(AtomicFile, ARealFullDiskKeepsTheOldBytes)
{
    CScratch dir;
    const std::string mnt = dir / "small";
    ASSERT_EQ(::mkdir(mnt.c_str(), 0755), 0);
    if (!IsRoot() || ::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here (root only)";
    const std::string target = mnt + "/tree.kvl";
    EXPECT_TRUE(WriteAll(target, std::string(20000, 'o')));
    EXPECT_EQ(Write(target, std::string(200000, 'n')), ENOSPC);
    EXPECT_EQ(ReadAll(target), std::string(20000, 'o'));
    EXPECT_EQ(Names(mnt), std::vector<std::string>{"tree.kvl"});
    // What fits is written.
    EXPECT_EQ(Write(target, std::string(10000, 'n')), 0);
    EXPECT_EQ(ReadAll(target), std::string(10000, 'n'));
    ::umount(mnt.c_str());
}

TEST(AtomicFile, ReplacedFilesKeepTheirOwner)
{
    if (!IsRoot())
        GTEST_SKIP() << "only root can give a file away";
    CScratch dir;
    const std::string target = dir / "theirs.kvl";
    ASSERT_TRUE(WriteAll(target, "old", 0664));
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    EXPECT_EQ(Write(target, "new"), 0);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
}

// While it lives, the application is registered under the program's name,
// as the program registers itself: temporary files carry that name.
class CKorvalithNamed {
public:
    CKorvalithNamed() { AfxSetAppState(&m_state); }
    ~CKorvalithNamed() { AfxSetAppState(nullptr); }

private:
    AFX_APP_STATE m_state{nullptr, [](void*) -> LPCWSTR { return u"Korvalith"; }, nullptr, nullptr};
};

TEST(AtomicFile, TemporaryFilesOfKilledWritersGoWithTheNextWrite)
{
    CKorvalithNamed named;
    CScratch dir;
    const std::string target = dir / "tree.kvl";
    ASSERT_TRUE(WriteAll(target, "old"));
    // A writer killed in the middle: its process is gone.
    const pid_t pidDead = ::fork();
    if (pidDead == 0)
        ::_exit(0);
    ::waitpid(pidDead, nullptr, 0);
    const std::string dead = ".korvalith-" + std::to_string(pidDead) + "-tree.kvl.Ab12Cd";
    const std::string alive = ".korvalith-1-tree.kvl.Ef34Gh";                    // pid 1 lives
    const std::string other = ".korvalith-" + std::to_string(pidDead) + "-other.kvl.Ij56Kl"; // another file's
    const std::string user = ".korvalith-notes";                                 // a user's own file
    for (const std::string& name : {dead, alive, other, user})
        ASSERT_TRUE(WriteAll(dir / name, "left"));
    EXPECT_EQ(Write(target, "new"), 0);
    std::vector<std::string> kept{alive, user, other, "tree.kvl"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Names(dir.Path()), kept);
    EXPECT_EQ(ReadAll(target), "new");
}

TEST(AtomicFile, ASignalHandlerCanRemoveTheTemporaryFilesInProgress)
{
    CKorvalithNamed named;
    CScratch dir;
    CAtomicFile file;
    ASSERT_EQ(file.Open(dir / "tree.kvl"), 0);
    file.Write("half", 4);
    EXPECT_EQ(AfxCountTempFilesInProgress(), 1);
    ASSERT_EQ(Names(dir.Path()).size(), 1u);
    EXPECT_EQ(Names(dir.Path())[0].rfind(".korvalith-" + std::to_string(::getpid()) + "-tree.kvl.", 0), 0u);
    AfxRemoveTempFilesNow();
    EXPECT_TRUE(Names(dir.Path()).empty());
    EXPECT_EQ(AfxCountTempFilesInProgress(), 0);
    file.Abort();
}

TEST(AtomicFile, OpeningForReadingNeverBlocks)
{
    CScratch dir;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
    ASSERT_TRUE(WriteAll(dir / "file", "bytes"));
    ASSERT_EQ(::symlink("file", (dir / "link").c_str()), 0);
    ASSERT_EQ(::symlink("pipe", (dir / "link to pipe").c_str()), 0);
    const struct {
        const char* pszName;
        int nErrno;
    } cases[] = {
        {"pipe", AFX_ENOTREGULAR}, {"link to pipe", AFX_ENOTREGULAR}, {"file", 0}, {"link", 0}, {"", EISDIR},
        {"missing", ENOENT},
    };
    for (const auto& c : cases) {
        int nErrno = -1;
        const int fd = AfxOpenRegularFileForReading(dir / c.pszName, nErrno);
        EXPECT_EQ(nErrno, c.nErrno) << c.pszName;
        EXPECT_EQ(fd >= 0, c.nErrno == 0) << c.pszName;
        if (fd >= 0)
            ::close(fd);
    }
    int nErrno = 0;
    EXPECT_LT(AfxOpenRegularFileForReading("/dev/null", nErrno), 0);
    EXPECT_EQ(nErrno, AFX_ENOTREGULAR);
}

TEST(AtomicFile, NamesThatAreNoUtf8GetFilesOfTheirOwn)
{
    CScratch dir;
    // Every byte 0x80..0xFF alone in a name, and two names that decode alike as text.
    std::vector<std::string> names;
    for (int b = 0x80; b <= 0xFF; ++b)
        names.push_back(std::string("n") + static_cast<char>(b) + ".kvl");
    names.push_back("\xff\xfe.kvl");
    names.push_back("\xfe\xff.kvl");
    for (const std::string& name : names) {
        const CString str = CString::FromSystem(dir / name);
        ASSERT_EQ(str.ToSystem(), dir / name);
        EXPECT_EQ(Write(str.ToSystem(), name), 0);
    }
    EXPECT_EQ(Names(dir.Path()).size(), names.size());
    for (const std::string& name : names)
        EXPECT_EQ(ReadAll(dir / name), name);
}

TEST(AtomicFile, PermissionBitsDecideForAnOrdinaryUser)
{
    if (IsRoot())
        GTEST_SKIP() << "permission bits do not stop root (the run as nobody covers this)";
    CScratch dir;
    const std::string locked = dir / "locked";
    ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
    ASSERT_TRUE(WriteAll(locked + "/tree.kvl", "old", 0644));
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    const struct {
        const char* pszWhat;
        std::string target;
        int nErrno;
    } cases[] = {
        {"a file in a folder one may not write", locked + "/tree.kvl", EACCES},
        {"a new file in that folder", locked + "/new.kvl", EACCES},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Write(c.target, "new"), c.nErrno) << c.pszWhat;
        EXPECT_EQ(Names(locked), std::vector<std::string>{"tree.kvl"}) << c.pszWhat;
    }
    EXPECT_EQ(ReadAll(locked + "/tree.kvl"), "old");
    ::chmod(locked.c_str(), 0755);
}
