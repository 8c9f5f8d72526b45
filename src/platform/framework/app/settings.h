// The settings store: where CWinApp keeps the user's settings (the recent-file
// list) in place of the per-user registry. SetRegistryKey's key names a folder
// of the user's configuration folder ($XDG_CONFIG_HOME, by default ~/.config)
// and the application's name the file in it: <key>/<application>.conf.
//
// The path is worked out again on every use, so a changed environment (a
// test's own configuration folder) is followed. A missing, unreadable or
// damaged file reads as empty; writing replaces the file as a whole through a
// temporary file, so a failed write leaves the old settings in place.
#pragma once

#include "cstring.h"

#include <utility>
#include <vector>

class CSettingsStore {
public:
    // The settings of application lpszAppName under lpszKey.
    CSettingsStore(LPCWSTR lpszKey, LPCWSTR lpszAppName);
    // The settings in one given file (for tests and tools).
    static CSettingsStore FromFile(const CString& strFilePath);

    // The file the settings live in, as of now: $XDG_CONFIG_HOME (or
    // $HOME/.config) / key / application.conf.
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

    // Whether the last read found the file damaged (and so took it as empty).
    BOOL WasDamaged() const { return m_bDamaged; }

private:
    CSettingsStore() = default;
    CString m_strKey;
    CString m_strAppName;
    CString m_strFixedPath;
    mutable BOOL m_bDamaged = FALSE;
};

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute
// path, else $HOME/.config.
CString AfxGetUserConfigFolder();
