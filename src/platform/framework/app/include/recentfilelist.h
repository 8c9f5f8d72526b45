// CRecentFileList: the most recently opened or saved files, most recent
// first, as the File menu shows them ("&1 name" ...) in place of its
// placeholder item, kept in the settings store between runs.
#pragma once

#include "cstring.h"

#include <vector>

class CCmdUI;
class CSettingsStore;

// The longest a file's name in the menu may be before its folders are
// shortened to "...".
constexpr int AFX_ABBREV_FILENAME_LEN = 30;

class CRecentFileList {
public:
    // Ids nStart, nStart + 1, ... name the entries in the menu; the list is
    // stored in section lpszSection under names made from lpszEntryFormat
    // ("File%d", numbered from 1).
    CRecentFileList(UINT nStart, LPCWSTR lpszSection, LPCWSTR lpszEntryFormat, int nSize,
                    int nMaxDispLen = AFX_ABBREV_FILENAME_LEN);
    virtual ~CRecentFileList() = default;

    // How many entries the list may hold, and how many it holds.
    int GetSize() const { return m_nSize; }
    int GetCount() const { return static_cast<int>(m_arrNames.size()); }
    const CString& operator[](int nIndex) const { return m_arrNames[static_cast<size_t>(nIndex)]; }
    UINT GetStartID() const { return m_nStart; }

    // Puts a path at the top (made absolute; an entry for the same file moves
    // up instead of repeating); the oldest entry falls off a full list.
    virtual void Add(LPCWSTR lpszPathName);
    virtual void Remove(int nIndex);

    // The menu text of entry nIndex without its number: the file's name alone
    // when it lies in lpszCurDir, else the path shortened to nMaxDispLen with
    // "..." for the folders left out. FALSE when there is no such entry.
    BOOL GetDisplayName(CString& strName, int nIndex, LPCWSTR lpszCurDir, int nCurDir, BOOL bAtLeastName = TRUE) const;
    // "&1 name", "&2 name" ...: the menu items as they are shown ("&" in a
    // name doubled, so it stays a letter).
    std::vector<CString> GetMenuTexts() const;

    // The menu: the placeholder item (pCmdUI, id nStart) gives way to the
    // entries, or shows greyed with its own text while the list is empty.
    virtual void UpdateMenu(CCmdUI* pCmdUI);

    // Reads the list from / writes it to the store. ReadList skips empty and
    // repeated entries. WriteList merges with what another program wrote
    // meanwhile (this list's files first, then the others', up to the size),
    // and writes nothing when the list is as ReadList left it; FALSE when the
    // store could not be written.
    virtual void ReadList(const CSettingsStore& store);
    virtual BOOL WriteList(CSettingsStore& store) const;

    // The placeholder's own text, shown while the list is empty.
    CString m_strOriginal;

protected:
    UINT m_nStart;
    int m_nSize;
    int m_nMaxDisplayLength;
    CString m_strSectionName;
    CString m_strEntryFormat;
    std::vector<CString> m_arrNames;
    std::vector<CString> m_arrRemoved; // taken out of the list in this run: not merged back
    std::vector<CString> m_arrAsRead;  // the list as ReadList found it
};

// Shortens a path to nMaxLength characters by putting "..." for folders
// after the first: "/home/user/.../file.txt". With bAtLeastName, the file's
// own name is kept whole even when that alone is longer.
CString AfxAbbreviateName(const CString& strPath, int nMaxLength, BOOL bAtLeastName);
