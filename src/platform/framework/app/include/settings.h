// The settings store: where CWinApp keeps the user's settings (the recent-file
// list) in place of the per-user registry. SetRegistryKey's key names a folder
// of the user's configuration folder ($XDG_CONFIG_HOME, by default ~/.config)
// and the application's name the file in it: <key>/<application>.conf.
//
// The path is worked out again on every use, so a changed environment (a
// test's own configuration folder) is followed. Without a usable home folder
// there is no file: nothing is read and nothing written.
//
// Reading never blocks: only a regular file is read. A missing or damaged
// file reads as empty. A file that exists but cannot be read (no permission,
// a pipe, a device, a folder) also reads as empty, but is never written over.
// Writing replaces the file as a whole through the atomic writer
// (atomicfile.h): a failed write leaves the old settings in place, a
// symbolic link stays a link, the mode is kept, and sections and entries
// that a write does not concern are kept as they were written. Each write
// reads the file again under a lock on its folder, so that two programs
// writing at the same time never lose each other's changes.
#pragma once

#include "cstring.h"

#include <functional>
#include <utility>
#include <vector>

class CSettingsStore {
public:
    // The settings of application lpszAppName under lpszKey.
    CSettingsStore(LPCWSTR lpszKey, LPCWSTR lpszAppName);
    // The settings in one given file (for tests and tools).
    static CSettingsStore FromFile(const CString& strFilePath);

    // The file the settings live in, as of now: $XDG_CONFIG_HOME (or
    // $HOME/.config) / key / application.conf; empty without a home folder.
    CString GetFilePath() const;

    CString GetString(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPCWSTR lpszDefault = nullptr) const;
    UINT GetInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nDefault) const;
    // FALSE when the file could not be written; the old file stays then.
    BOOL WriteString(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPCWSTR lpszValue);
    BOOL WriteInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nValue);

    // Every entry of a section, in the file's order, and the whole section
    // replaced at once (one write of the file). A null value removes the
    // section's entries.
    std::vector<std::pair<CString, CString>> GetSection(LPCWSTR lpszSection) const;
    BOOL WriteSection(LPCWSTR lpszSection, const std::vector<std::pair<CString, CString>>& entries);
    // Replaces a section by what merge makes of the section as it is on disk
    // now, read and written under the lock: for a list that other programs
    // write too.
    using SectionMerge =
        std::function<std::vector<std::pair<CString, CString>>(const std::vector<std::pair<CString, CString>>& onDisk)>;
    BOOL UpdateSection(LPCWSTR lpszSection, const SectionMerge& merge);

    // Whether the last read found the file damaged (and so took it as empty).
    BOOL WasDamaged() const { return m_bDamaged; }
    // Whether the last read found a file it could not read (never written over).
    BOOL WasUnreadable() const { return m_bUnreadable; }
    // Why the last write failed: the errno (AFX_ENOTREGULAR for a file that
    // is no regular file), also of a file that could not be read and so was
    // not written over; 0 after a write that succeeded or had no file to
    // write (no home folder).
    int GetWriteError() const { return m_nWriteError; }

private:
    CSettingsStore() = default;
    CString m_strKey;
    CString m_strAppName;
    CString m_strFixedPath;
    mutable BOOL m_bDamaged = FALSE;
    mutable BOOL m_bUnreadable = FALSE;
    int m_nWriteError = 0;
};
