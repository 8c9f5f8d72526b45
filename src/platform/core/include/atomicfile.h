// CAtomicFile: the one way the program writes a file (documents, settings,
// pictures, printing to a file). No Qt here: plain system calls.
//
// A regular file is written as a whole new content under a unique temporary
// name beside it (".program-PID-NAME.XXXXXX", after the application's name),
// every write checked, then synced, renamed over the target and the folder
// synced, so that the target holds either its old bytes or all of the new
// ones. On any failure the temporary file is removed and the target keeps
// every byte. The new file keeps the old one's mode, owner, access control
// list and extended attributes (those that this user may set).
//
// The edges of the file system:
// - a symbolic link is written through: the file it names is replaced and
//   the link stays a link (a dangling link creates the file it names);
// - a target that exists and is not a regular file (a device, a pipe, a
//   socket) is never replaced: it is written in place when the caller allows
//   it (pictures to /dev/stdout), else refused with AFX_ENOTREGULAR;
// - a read-only target (no write bit at all) is refused, for root too;
// - nothing blocks on opening: a pipe without a reader is refused at once;
// - a target that cannot be replaced because it or its folder is append-only
//   or immutable (chattr +a, +i) is refused with EPERM before anything is
//   written; a temporary file that cannot be removed is at least emptied.
//
// A temporary file left behind by a killed writer has a recognisable name,
// and a later write of the same target removes it: each write looks through
// the first entries of the folder only (kLeftTempScanEntries), so that a
// folder of many files costs no more than a small one.
#pragma once

#include <cstddef>
#include <dirent.h>
#include <string>
#include <sys/types.h>

// Not an errno: the target exists and is no regular file (a device, a pipe,
// a socket), which a document cannot be saved over.
constexpr int AFX_ENOTREGULAR = 0x10001;

// Test hook: makes one step of writing a file fail with an errno, as a full
// disk or a failing device would (tests run as root, whom permission bits do
// not stop). The hook gets the step and returns the errno to fail with, or 0.
enum class AfxFileStep { CreateTemp, Write, Sync, Rename };
using AfxFileFaultHook = int (*)(AfxFileStep step);
AfxFileFaultHook AfxSetFileFaultHook(AfxFileFaultHook hook);

// The system calls that make a write durable and put it in place, in the
// order the writer makes them: mkostemp, write, fsync of the file, close,
// rename, then the folder opened, fsync'ed and closed (unlink on failure).
// Each returns what the system call returns, with errno set. A test seam: a
// layer of one's own can record them or fail any one of them.
struct AfxFileSystemCalls {
    int (*pfnMakeTemp)(char* pszTemplate, int nFlags); // mkostemp
    ssize_t (*pfnWrite)(int fd, const void* pData, size_t nSize);
    int (*pfnSync)(int fd); // fsync, of the file and of its folder
    int (*pfnClose)(int fd);
    int (*pfnRename)(const char* pszFrom, const char* pszTo);
    int (*pfnUnlink)(const char* pszPath);
    int (*pfnOpenFolder)(const char* pszPath); // open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC)
    dirent* (*pfnReadFolder)(DIR* pDir);       // readdir, looking for temporary files left behind
};
// The system's own calls.
const AfxFileSystemCalls& AfxSystemFileCalls() noexcept;
// Makes the writer use pCalls (null: the system's again); returns the previous ones.
const AfxFileSystemCalls* AfxSetFileSystemCalls(const AfxFileSystemCalls* pCalls) noexcept;

// How many entries of a folder a write looks through for the temporary
// files of killed writers.
constexpr int kLeftTempScanEntries = 4096;

class CAtomicFile {
public:
    enum Flags : unsigned {
        // A target that is a device or a pipe is written in place.
        writeSpecialInPlace = 1,
    };

    CAtomicFile() = default;
    // Throws away whatever was not committed.
    ~CAtomicFile() { Abort(); }
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Starts writing a new content of the file at path (bytes, as the system
    // names it). 0, or the errno (AFX_ENOTREGULAR) of why it cannot be.
    int Open(const std::string& strPath, unsigned nFlags = 0) noexcept;
    bool IsOpen() const noexcept { return m_fd >= 0; }
    // Appends bytes; FALSE, with the reason kept for Commit, on failure.
    bool Write(const void* pData, size_t nSize) noexcept;
    // The first error met so far (0 when none).
    int Error() const noexcept { return m_nError; }
    // Marks the content as failed (e.g. the drawing ran out of memory): Commit
    // then removes it and gives the reason.
    void Fail(int nErrno) noexcept;
    // Puts the new content in place. 0, or the errno; on failure nothing of
    // the new content remains and the target is as it was.
    int Commit() noexcept;
    // Throws the new content away.
    void Abort() noexcept;

    // The file at path replaced by these bytes, whole (Open, Write, Commit):
    // 0, or the errno of the step that failed.
    static int WriteWhole(const std::string& strPath, const void* pData, size_t nSize) noexcept;

    // The file that is replaced (symbolic links followed) and the
    // temporary file (empty when writing in place).
    const std::string& TargetPath() const noexcept { return m_strTarget; }
    const std::string& TempPath() const noexcept { return m_strTemp; }
    bool WritesInPlace() const noexcept { return m_fd >= 0 && m_strTemp.empty(); }

private:
    int m_fd = -1;
    int m_nError = 0;
    std::string m_strTarget;
    std::string m_strTemp;
    int m_nSlot = -1;
};

// Removes the temporary files of the writes in progress; safe in a signal
// handler (unlink only). For a program ended by a signal.
void AfxRemoveTempFilesNow() noexcept;

// The temporary files this process has open now (for tests).
int AfxCountTempFilesInProgress() noexcept;

// Opens an existing file for reading without blocking (a pipe without a
// writer, a device): only a regular file is opened. Returns the descriptor,
// or -1 with nErrno (EISDIR, AFX_ENOTREGULAR or the system's).
int AfxOpenRegularFileForReading(const std::string& strPath, int& nErrno) noexcept;
