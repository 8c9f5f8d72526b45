// CFileDialog: the dialog that asks for a file to open or a name to save
// under, in Korean, with the filter a program gives ("설명|*.ext|...||")
// and "모든 파일 (*.*)".
#pragma once

#include "cstring.h"
#include "wintypes.h"

#include <functional>
#include <vector>

class CWnd;

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

class CFileDialog {
public:
    // lpszFilter: pairs of a description and its patterns separated by '|',
    // ended by "||" ("모든 파일 (*.*)|*.*||"). On this system "*.*" means
    // every file, names without a dot too.
    explicit CFileDialog(BOOL bOpenFileDialog, LPCWSTR lpszDefExt = nullptr, LPCWSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR lpszFilter = nullptr,
                         CWnd* pParentWnd = nullptr);
    virtual ~CFileDialog() = default;

    // Runs the dialog modally: IDOK with a file chosen, else IDCANCEL.
    virtual INT_PTR DoModal();

    // The chosen path, its name, and the default extension appended when
    // the name typed had none.
    CString GetPathName() const { return m_strPathName; }
    CString GetFileName() const;
    BOOL IsOpenDialog() const { return m_bOpenFileDialog; }

    CString m_strTitle;
    DWORD m_dwFlags;
    CString m_strDefExt;
    CString m_strFileName; // the initial name (or path)
    // The filters, as (description, patterns) pairs.
    std::vector<std::pair<CString, CString>> m_filters;

private:
    BOOL m_bOpenFileDialog;
    CWnd* m_pParentWnd;
    CString m_strPathName;
    friend struct CFileDialogAccess;
};

// Test hook: while set, no dialog is shown; the hook gets the dialog (its
// title, kind, initial name, filters), writes the chosen path into
// strChosenPath and returns IDOK or IDCANCEL. Returns the hook it replaces.
using AfxFileDialogHook = std::function<INT_PTR(const CFileDialog& dialog, CString& strChosenPath)>;
AfxFileDialogHook AfxSetFileDialogHook(AfxFileDialogHook hook);

// The file commands' question for a name: an open dialog ("열기") or a save
// dialog ("다른 이름으로 저장"), with the document type's filter when it has
// one (strFilterName, strFilterExt like ".kvl") and "모든 파일 (*.*)".
// rFileName holds the proposed name on entry and the chosen path on IDOK.
BOOL AfxPromptFileName(CString& rFileName, BOOL bOpenFileDialog, const CString& strFilterName,
                       const CString& strFilterExt, CWnd* pParentWnd = nullptr);
