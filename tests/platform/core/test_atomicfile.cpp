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
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <map>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

// A folder of the test's own, removed with everything in it at the end.
class CScratch {
public:
    // mkdtemp fills in the XXXXXX inside the buffer it is given, so the template has to be a
    // writable array and not a literal. When it fails the path stays empty, which a test can
    // assert on and which the destructor takes as nothing to remove.
    CScratch()
    {
        char szTemplate[] = "/tmp/atomicfile-XXXXXX";
        const char* psz = ::mkdtemp(szTemplate);
        m_strPath = psz ? psz : "";
    }
    ~CScratch()
    {
        // The chmod goes first because an ordinary user's rm cannot take entries out of a folder
        // without write permission, which a test cut short may leave behind.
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

// The mode is set again through fchmod because open applies it only when it creates the file, and
// then less the umask: 0664 under a umask of 022 would come out as 0644. A mode of 0444 still
// works, since permission is checked at the open and not at the write.
bool WriteAll(const std::string& strPath, const std::string& s, mode_t mode = 0644)
{
    const int fd = ::open(strPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (fd < 0)
        return false;
    const bool bOk = ::write(fd, s.data(), s.size()) == static_cast<ssize_t>(s.size());
    ::fchmod(fd, mode);
    return ::close(fd) == 0 && bOk;
}

// Names starting with a dot are listed too, so a temporary file left behind shows up. The list is
// sorted because readdir promises no order and the tests compare whole lists.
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

// Runs one whole save and gives back the first errno it learns of, 0 for success. The result of
// Write is not looked at here; a write that failed is expected to come out of Commit.
int Write(const std::string& strPath, const std::string& s, unsigned nFlags = 0)
{
    CAtomicFile file;
    if (const int nErrno = file.Open(strPath, nFlags))
        return nErrno;
    file.Write(s.data(), s.size());
    return file.Commit();
}

// The result holds the type bits as well as the permissions, so callers mask it with S_IFMT or
// 07777. With bFollow false a link is reported as the link itself. 0 stands for a path that cannot
// be examined.
mode_t ModeOf(const std::string& strPath, bool bFollow = true)
{
    struct stat st {};
    if ((bFollow ? ::stat(strPath.c_str(), &st) : ::lstat(strPath.c_str(), &st)) != 0)
        return 0;
    return st.st_mode;
}

bool IsRoot() { return ::geteuid() == 0; }

} // namespace

// Each case builds its target in a subfolder of its own, notes the listing and the type, writes
// "new" once, and then compares result, content, listing, type and mode with what was there
// before.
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
    // Pipes and devices appear with and without writeSpecialInPlace: without it they are refused
    // as not regular, with it they are opened as they are, and a pipe nobody reads then gives
    // ENXIO. Their content is not checked, as reading them back would not return "new". The
    // read-only cases make no exception for root, so EACCES is expected there too.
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
            // 0640 differs from the 0644 a new file gets under the common umask of 022, so the
            // check further down can tell a mode that was kept from one made afresh.
            ASSERT_TRUE(WriteAll(target, old, 0640));
            break;
        case Symlink:
            ASSERT_TRUE(WriteAll(real, old, 0640));
            // A relative link text is resolved from the folder holding the link, so "real" means
            // the file beside it whatever the working directory is. The chain below mixes both
            // forms: an absolute link to a relative one.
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
                // GTEST_SKIP would return from the whole test and drop the cases that follow, so
                // this one is passed over with a printed note. The continue belongs to the for
                // loop, not to the switch.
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
        // Taken without following links, so that a link replaced by a regular file is noticed:
        // S_IFLNK before would be S_IFREG after.
        const mode_t modeBefore = ModeOf(target, false);
        const std::vector<std::string> before = Names(sub);
        EXPECT_EQ(Write(target, "new", c.nFlags), c.nExpected);
        if (c.pszContent) {
            EXPECT_EQ(ReadAll(target), c.pszContent);
        }
        // Nothing is left beside the target, and a new file is all that may appear.
        std::vector<std::string> after = Names(sub);
        // Writing through the dangling link creates the file it names, hence "real" next to
        // "target". For the other existing targets the listing must not change at all, refused or
        // written.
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
            // The umask can be read only by setting it, so it is set to 0 and put back at once.
            // With a mask of 022 the new file must have mode 0644.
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
    // The child has to leave through _exit. Returning from here would run the destructor of its
    // copy of dir and delete the folder under the parent, and then go on with the remaining tests
    // in a second process. Its read loop ends when the writer closes the pipe.
    if (pid == 0) {
        // The reader: exits 0 when the bytes came through whole.
        const int fd = ::open(fifo.c_str(), O_RDONLY);
        std::string s;
        char buf[256];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
            s.append(buf, static_cast<size_t>(n));
        ::_exit(s == "through the pipe" ? 0 : 1);
    }
    // Starting from ENXIO gets the loop going. With a pause of a millisecond between tries the
    // reader has about two seconds to open its end; a result other than ENXIO, good or bad, ends
    // the wait.
    int nResult = ENXIO;
    // The reader opens its end soon; until then the pipe has no reader.
    for (int nTry = 0; nTry < 2000 && nResult == ENXIO; ++nTry) {
        nResult = Write(fifo, "through the pipe", CAtomicFile::writeSpecialInPlace);
        if (nResult == ENXIO)
            ::usleep(1000);
    }
    EXPECT_EQ(nResult, 0);
    int nStatus = 0;
    // The child's exit status is the verdict on the bytes. WIFEXITED is asked first because
    // WEXITSTATUS means something only for a process that ended by itself, not for one killed by a
    // signal.
    ASSERT_EQ(::waitpid(pid, &nStatus, 0), pid);
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
    EXPECT_TRUE(S_ISFIFO(ModeOf(fifo, false)));
}

namespace {
AfxFileStep g_failStep;
int g_nFailErrno;
// The hook is a plain function without a context argument, so the step to fail and its errno reach
// it through the two globals. 0 lets a step go ahead.
int FailOneStep(AfxFileStep step) { return step == g_failStep ? g_nFailErrno : 0; }
} // namespace

TEST(AtomicFile, EveryFailingStepKeepsTheOldBytesAndLeavesNothing)
{
    CScratch dir;
    const std::string target = dir / "tree.kvl";
    ASSERT_TRUE(WriteAll(target, "old", 0600));
    // Write and Rename come twice with different errnos, which shows that the code given by the
    // failing step is passed on unchanged and not replaced by one fixed value.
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
        // Taken out again in each round, so that the last part of the test, where Fail alone
        // spoils the content, runs with no injected fault.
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

namespace {

// A recording layer under the writer: every call it makes, named by what its
// descriptor or path is ("file" the temporary's descriptor, "folder" the
// folder's; "temp", "target"), and the one call named in g_strFail failing
// with g_nFailCallErrno ("fsync file", "rename temp target" ...).
struct CallRecorder {
    std::vector<std::string> log;
    // Holds open descriptors only. An entry must go when its descriptor is closed, because the
    // system reuses numbers: the folder, opened after the temporary file is closed, may well get
    // the same one.
    std::map<int, std::string> fds;
    std::string strTemp, strTarget, strFolder;
    // Compared with the whole text of a call, so "rename temp target" fails but "rename" alone
    // would match nothing. Left empty, it fails no call.
    std::string strFail;
    int nFailErrno = 0;
    // Allows a second failure in the same run: strFail can name just one call, and the clean-up
    // after it is an unlink.
    bool bUnlinkFails = false;
    size_t nWriteChunk = SIZE_MAX; // the most one write takes
    // Counts what the system really took, since the log folds a run of writes into one entry and
    // cannot show whether the content was complete.
    size_t nBytes = 0;
    int nEntriesRead = 0;

    std::string Fd(int fd) const
    {
        const auto it = fds.find(fd);
        return it == fds.end() ? "fd " + std::to_string(fd) : it->second;
    }
    std::string Path(const std::string& str) const
    {
        return str == strTemp ? "temp" : str == strTarget ? "target" : str == strFolder ? "folder" : str;
    }
    // Notes the call; true when it is to fail (errno set).
    bool Call(const std::string& strCall)
    {
        // rfind with position 0 is a "starts with" test, so unlinks fail whatever path they name.
        const bool bFail = strCall == strFail || (bUnlinkFails && strCall.rfind("unlink", 0) == 0);
        const std::string strEntry = bFail ? strCall + " !" : strCall;
        // With 100000 bytes and at most 999 a write there are 101 calls, yet one "write file" in
        // the log, so the expected log is the same for whole and partial writes. A failing write
        // carries " !" and so gets an entry of its own even after a run of good ones.
        if (strCall.rfind("write", 0) != 0 || log.empty() || log.back() != strEntry)
            log.push_back(strEntry); // one entry for a run of writes
        // Set after the string work, which could itself change errno, so that the writer finds the
        // intended code when it looks.
        if (bFail)
            errno = nFailErrno;
        return bFail;
    }
};
// The functions in the table below are lambdas without captures, as plain function pointers
// require, so they find the recorder through this pointer. It is valid only while a CRecording
// lives.
CallRecorder* g_pRec = nullptr;

// The entries are matched to the members by position, so their order must follow that of
// AfxFileSystemCalls. Each one notes the call first and then, unless it is to fail, passes it on
// through AfxSystemFileCalls, which still gives the real functions while this table is installed.
const AfxFileSystemCalls kRecordingCalls{
    [](char* pszTemplate, int nFlags) {
        if (g_pRec->Call("mkostemp"))
            return -1;
        const int fd = AfxSystemFileCalls().pfnMakeTemp(pszTemplate, nFlags);
        // The name is noted after the call because mkostemp writes the final name into the
        // template. From here on Path can show it as "temp".
        if (fd >= 0) {
            g_pRec->strTemp = pszTemplate;
            g_pRec->fds[fd] = "file";
        }
        return fd;
    },
    [](int fd, const void* pData, size_t nSize) -> ssize_t {
        if (g_pRec->Call("write " + g_pRec->Fd(fd)))
            return -1;
        const ssize_t n = AfxSystemFileCalls().pfnWrite(fd, pData, std::min(nSize, g_pRec->nWriteChunk));
        g_pRec->nBytes += n > 0 ? static_cast<size_t>(n) : 0;
        return n;
    },
    [](int fd) { return g_pRec->Call("fsync " + g_pRec->Fd(fd)) ? -1 : AfxSystemFileCalls().pfnSync(fd); },
    [](int fd) {
        // The descriptor's name is looked up before its entry is erased. The real close runs even
        // when a failure is reported; otherwise each such case would leak a descriptor.
        const bool bFail = g_pRec->Call("close " + g_pRec->Fd(fd));
        g_pRec->fds.erase(fd);
        const int nResult = AfxSystemFileCalls().pfnClose(fd); // closed all the same, as the system does
        return bFail ? -1 : nResult;
    },
    [](const char* pszFrom, const char* pszTo) {
        return g_pRec->Call("rename " + g_pRec->Path(pszFrom) + " " + g_pRec->Path(pszTo))
                   ? -1
                   : AfxSystemFileCalls().pfnRename(pszFrom, pszTo);
    },
    [](const char* pszPath) {
        return g_pRec->Call("unlink " + g_pRec->Path(pszPath)) ? -1 : AfxSystemFileCalls().pfnUnlink(pszPath);
    },
    [](const char* pszPath) {
        if (g_pRec->Call("open " + g_pRec->Path(pszPath)))
            return -1;
        const int fd = AfxSystemFileCalls().pfnOpenFolder(pszPath);
        if (fd >= 0)
            g_pRec->fds[fd] = "folder";
        return fd;
    },
    [](DIR* pDir) {
        // Counted but not logged: the number of reads depends on what lies in the folder and would
        // make the expected logs differ from case to case.
        ++g_pRec->nEntriesRead;
        return AfxSystemFileCalls().pfnReadFolder(pDir);
    },
};

// Records the writer's calls while it lives.
class CRecording {
public:
    // The recorder is filled in and published before the table goes live, and the destructor takes
    // the table out before it clears the pointer, so no recorded call meets a null g_pRec. The
    // target needs a slash in it, as the folder is what stands before the last one.
    explicit CRecording(const std::string& strTarget)
    {
        m_rec.strTarget = strTarget;
        m_rec.strFolder = strTarget.substr(0, strTarget.find_last_of('/'));
        g_pRec = &m_rec;
        AfxSetFileSystemCalls(&kRecordingCalls);
    }
    ~CRecording()
    {
        AfxSetFileSystemCalls(nullptr);
        g_pRec = nullptr;
    }
    CallRecorder* operator->() { return &m_rec; }

private:
    CallRecorder m_rec;
};

} // namespace

TEST(AtomicFile, TheNewBytesReachTheDiskBeforeTheirNameAndTheNameThroughTheFolder)
{
    CScratch dir;
    const std::string target = dir / "tree.kvl";
    ASSERT_TRUE(WriteAll(target, "old"));
    const std::string content(100000, 'n');
    for (const size_t nChunk : {SIZE_MAX, size_t{999}}) { // whole, and a write that takes only a part
        CRecording rec(target);
        rec->nWriteChunk = nChunk;
        EXPECT_EQ(Write(target, content), 0);
        // The order is the point. Were the rename to come before the file's fsync, a power cut
        // could leave the target's name on incomplete content; without the folder's fsync the
        // rename itself might be lost.
        const std::vector<std::string> expected{
            "mkostemp", "write file", "fsync file", "close file", "rename temp target",
            "open folder", "fsync folder", "close folder",
        };
        EXPECT_EQ(rec->log, expected);
        EXPECT_EQ(rec->nBytes, content.size());
        EXPECT_EQ(ReadAll(target), content);
        // A rename works only within one file system, so a temporary file in some other folder
        // could fail with EXDEV.
        EXPECT_EQ(rec->strTemp.rfind(dir.Path() + "/.", 0), 0u) << "the temporary file lies beside its target";
    }
}

TEST(AtomicFile, AFailureAtEachCallIsReportedAndLeavesNothing)
{
    struct Case {
        const char* pszFail;
        bool bUnlinkFails;
        const char* pszContent; // the target afterwards
        std::vector<std::string> log;
    };
    const std::vector<std::string> kUntilClose{"mkostemp", "write file", "fsync file", "close file"};
    // The head is taken by value, so each use extends a copy and kUntilClose stays as it is for
    // the next case.
    auto then = [&](std::vector<std::string> head, std::initializer_list<std::string> tail) {
        head.insert(head.end(), tail);
        return head;
    };
    // The rename divides the cases. A failure up to and including it leaves "old" and is followed
    // by an unlink; a failure after it is still reported, but the new content is already in place
    // and there is no temporary file left to remove. An "open folder" that fails has no
    // descriptor, hence no "close folder".
    const Case cases[] = {
        {"mkostemp", false, "old", {"mkostemp !"}},
        {"write file", false, "old", {"mkostemp", "write file !", "close file", "unlink temp"}},
        {"fsync file", false, "old", {"mkostemp", "write file", "fsync file !", "close file", "unlink temp"}},
        {"close file", false, "old", {"mkostemp", "write file", "fsync file", "close file !", "unlink temp"}},
        {"rename temp target", false, "old", then(kUntilClose, {"rename temp target !", "unlink temp"})},
        // A temporary file that cannot be removed keeps nothing of the new content.
        {"rename temp target", true, "old", then(kUntilClose, {"rename temp target !", "unlink temp !"})},
        // In place but not known to be durable: said so.
        {"open folder", false, "new", then(kUntilClose, {"rename temp target", "open folder !"})},
        {"fsync folder", false, "new",
         then(kUntilClose, {"rename temp target", "open folder", "fsync folder !", "close folder"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pszFail) + (c.bUnlinkFails ? ", unlink fails" : ""));
        CScratch dir;
        const std::string target = dir / "tree.kvl";
        ASSERT_TRUE(WriteAll(target, "old", 0600));
        // Kept outside the block because the recorder ends with it. Closing the block also brings
        // the real calls back before the folder is examined.
        std::string strTemp;
        {
            CRecording rec(target);
            rec->strFail = c.pszFail;
            rec->nFailErrno = EIO;
            rec->bUnlinkFails = c.bUnlinkFails;
            // The comparison goes through std::string because two char pointers would be compared
            // by address.
            EXPECT_EQ(Write(target, c.pszContent == std::string("new") ? "new" : std::string(100000, 'n')), EIO);
            EXPECT_EQ(rec->log, c.log);
            strTemp = rec->strTemp;
        }
        EXPECT_EQ(ReadAll(target), c.pszContent);
        EXPECT_EQ(ModeOf(target) & 07777, 0600u);
        std::vector<std::string> names{"tree.kvl"};
        if (c.bUnlinkFails) {
            // Cuts off the folder and its slash, leaving the bare name as Names lists it. The file
            // may stay when its unlink fails, but it must be empty.
            names.push_back(strTemp.substr(dir.Path().size() + 1));
            EXPECT_EQ(ReadAll(strTemp), "");
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(Names(dir.Path()), names);
        EXPECT_EQ(AfxCountTempFilesInProgress(), 0);
    }
}

TEST(AtomicFile, AWriteLooksThroughAFewThousandEntriesOfItsFolderAtMost)
{
    CScratch dir;
    for (int i = 0; i < 2 * kLeftTempScanEntries; ++i)
        ASSERT_TRUE(WriteAll(dir / std::string("f").append(std::to_string(i)), ""));
    const std::string target = dir / "tree.kvl";
    CRecording rec(target);
    EXPECT_EQ(Write(target, "new"), 0);
    // Without this check a writer that never looked through the folder would pass the upper bound
    // trivially. The folder holds twice the limit, so reading it to the end would exceed it.
    EXPECT_GT(rec->nEntriesRead, 0);
    EXPECT_LE(rec->nEntriesRead, kLeftTempScanEntries);
}

namespace {

// Sets a file's or folder's inode flags (chattr), 0 or the errno.
int SetInodeFlags(const std::string& strPath, int nFlags)
{
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return errno;
    int nOld = 0;
    int nErrno = ::ioctl(fd, FS_IOC_GETFLAGS, &nOld) == 0 ? 0 : errno;
    nOld = (nOld & ~(FS_APPEND_FL | FS_IMMUTABLE_FL)) | nFlags;
    if (!nErrno && ::ioctl(fd, FS_IOC_SETFLAGS, &nOld) != 0)
        nErrno = errno;
    ::close(fd);
    return nErrno;
}

} // namespace

TEST(AtomicFile, AnAppendOnlyOrImmutableTargetOrFolderIsRefusedBeforeAnythingIsWritten)
{
    const struct {
        const char* pszWhat;
        bool bFolder;
        int nFlags;
    } cases[] = {
        {"an append-only folder", true, FS_APPEND_FL},
        {"an immutable folder", true, FS_IMMUTABLE_FL},
        {"an append-only file", false, FS_APPEND_FL},
        {"an immutable file", false, FS_IMMUTABLE_FL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CScratch dir;
        const std::string target = dir / "tree.svg";
        ASSERT_TRUE(WriteAll(target, "old"));
        const std::string flagged = c.bFolder ? dir.Path() : target;
        if (SetInodeFlags(flagged, c.nFlags) != 0)
            GTEST_SKIP() << "no inode flags can be set here (root on a file system that keeps them)";
        // The results are collected first and checked after the flags are lifted. No assertion may
        // return in between: a folder still immutable could not be removed by CScratch, not even
        // as root.
        std::vector<std::string> calls;
        int nResult = 0;
        {
            CRecording rec(target);
            nResult = Write(target, std::string(100000, 'n'));
            calls = rec->log;
        }
        const std::vector<std::string> names = Names(dir.Path());
        SetInodeFlags(flagged, 0);
        EXPECT_EQ(nResult, EPERM);
        EXPECT_EQ(calls, std::vector<std::string>{}) << "not even a temporary file was made";
        EXPECT_EQ(names, std::vector<std::string>{"tree.svg"});
        EXPECT_EQ(ReadAll(target), "old");
    }
}

TEST(AtomicFile, AReplacedFileKeepsItsAccessListAndExtendedAttributes)
{
    CScratch dir;
    const std::string target = dir / "tree.svg";
    ASSERT_TRUE(WriteAll(target, "old", 0640));
    // user::rw- user:65534:rw- group::r-- mask::rw- other::---, as setfacl -m u:nobody:rw writes it.
    struct {
        // This is the binary form the kernel takes: a 4-byte version, then five entries of 8
        // bytes, 44 bytes in all with no padding between them.
        uint32_t nVersion = 2;
        struct {
            uint16_t nTag, nPerm;
            uint32_t nId;
        } entries[5] = {{0x01, 6, ~0u}, {0x02, 6, 65534}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 0, ~0u}};
    } acl;
    if (::setxattr(target.c_str(), "user.korvalith.note", "kept", 4, 0) != 0 ||
        ::setxattr(target.c_str(), "system.posix_acl_access", &acl, sizeof acl, 0) != 0)
        GTEST_SKIP() << "this file system keeps no extended attributes or access lists";
    auto attribute = [&](const char* pszName) {
        char buf[256];
        const ssize_t n = ::getxattr(target.c_str(), pszName, buf, sizeof buf);
        return n < 0 ? std::string("<none>") : std::string(buf, static_cast<size_t>(n));
    };
    const std::string aclBefore = attribute("system.posix_acl_access");
    // Read after the access list is set, not assumed to be 0640: with a list present the group
    // bits of the mode show its mask, here rw-, so the mode is 0660 by now.
    const mode_t modeBefore = ModeOf(target) & 07777;
    EXPECT_EQ(Write(target, "new"), 0);
    EXPECT_EQ(ReadAll(target), "new");
    EXPECT_EQ(attribute("user.korvalith.note"), "kept");
    EXPECT_EQ(attribute("system.posix_acl_access"), aclBefore);
    EXPECT_EQ(ModeOf(target) & 07777, modeBefore);
}

TEST(AtomicFile, ARealFullDiskKeepsTheOldBytes)
{
    CScratch dir;
    const std::string mnt = dir / "small";
    ASSERT_EQ(::mkdir(mnt.c_str(), 0755), 0);
    if (!IsRoot() || ::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here (root only)";
    // Old and new content lie side by side until the rename. 20000 and 200000 bytes exceed the
    // 64k, while 20000 and 10000 fit. The checks from here on are EXPECT, not ASSERT, so that the
    // umount is always reached before CScratch removes the folder.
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
    // A file newly made by root would belong to root, so finding 65534 after the write shows that
    // the owner was carried over to the replacement.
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
    // Only the address of m_state is handed over, so the destructor has to withdraw it before the
    // member goes away.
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
    // The child ends at once and the waitpid below reaps it. Until then it would be a zombie,
    // whose number still counts as an existing process.
    if (pidDead == 0)
        ::_exit(0);
    ::waitpid(pidDead, nullptr, 0);
    // The name is made of the program's name in lower case, the writer's process number, the
    // target's name and a random ending. Of the four files below just this one has both a dead
    // writer and the target being written, so it alone must go.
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
    // Only the beginning can be compared, as the ending is random. The process number in it is
    // what lets a later writer tell whether the owner still lives.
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
    // The empty name joins to the scratch folder's path with a slash at the end, hence EISDIR. A
    // plain blocking open of the pipe would wait for a writer and hang the test here.
    const struct {
        const char* pszName;
        int nErrno;
    } cases[] = {
        {"pipe", AFX_ENOTREGULAR}, {"link to pipe", AFX_ENOTREGULAR}, {"file", 0}, {"link", 0}, {"", EISDIR},
        {"missing", ENOENT},
    };
    for (const auto& c : cases) {
        // Starts at a value no case expects, so a call that succeeds without setting it to 0 is
        // noticed.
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
    // The counter is an int because an unsigned char could never exceed 0xFF and the loop would
    // not end. It yields 128 names, 130 with the two below.
    for (int b = 0x80; b <= 0xFF; ++b)
        names.push_back(std::string("n") + static_cast<char>(b) + ".kvl");
    names.push_back("\xff\xfe.kvl");
    names.push_back("\xfe\xff.kvl");
    for (const std::string& name : names) {
        const CString str = CString::FromSystem(dir / name);
        ASSERT_EQ(str.ToSystem(), dir / name);
        // Each file holds its own name, so if two names were mapped to one file, the later write
        // would show as wrong content under the earlier name, besides the count being short.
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
    // Done after the file is in place. The file itself stays writable at 0644, so the EACCES
    // expected below comes from the folder, in which no temporary file can be made. The folder
    // gets its mode back at the end so that it can be removed.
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
