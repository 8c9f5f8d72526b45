#include "recentfilelist.h"

#include "cmdtarget.h"
#include "frame.h"
#include "settings.h"

#include <QDir>
#include <QFileInfo>
#include "qtstring_p.h"

#include <QString>

#include <algorithm>

namespace {


// The entry names: the format with its one "%d" replaced by the number.
CString EntryName(const CString& strFormat, int nNumber)
{
    QString s = AfxToQString(strFormat);
    s.replace(QStringLiteral("%d"), QString::number(nNumber));
    return AfxFromQString(s);
}

CString Normalised(LPCWSTR lpszPathName)
{
    const QString strPath = AfxToQString(lpszPathName);
    return AfxFromQString(QDir::cleanPath(QFileInfo(strPath).absoluteFilePath()));
}

} // namespace

CRecentFileList::CRecentFileList(UINT nStart, LPCWSTR lpszSection, LPCWSTR lpszEntryFormat, int nSize,
                                 int nMaxDispLen)
    : m_nStart(nStart), m_nSize(std::clamp(nSize, 0, 16)), m_nMaxDisplayLength(nMaxDispLen),
      m_strSectionName(lpszSection), m_strEntryFormat(lpszEntryFormat)
{
}

void CRecentFileList::Add(LPCWSTR lpszPathName)
{
    if (!lpszPathName || !*lpszPathName || m_nSize <= 0)
        return;
    const CString strPath = Normalised(lpszPathName);
    std::erase(m_arrNames, strPath);
    std::erase(m_arrRemoved, strPath);
    m_arrNames.insert(m_arrNames.begin(), strPath);
    if (static_cast<int>(m_arrNames.size()) > m_nSize)
        m_arrNames.resize(static_cast<size_t>(m_nSize));
}

void CRecentFileList::Remove(int nIndex)
{
    if (nIndex >= 0 && nIndex < GetCount()) {
        m_arrRemoved.push_back(m_arrNames[static_cast<size_t>(nIndex)]);
        m_arrNames.erase(m_arrNames.begin() + nIndex);
    }
}

CString AfxAbbreviateName(const CString& strPath, int nMaxLength, BOOL bAtLeastName)
{
    const QString path = AfxToQString(strPath);
    if (path.size() <= nMaxLength)
        return strPath;
    const bool bRooted = path.startsWith(QLatin1Char('/'));
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return strPath;
    const QString& name = parts.back();
    const QString strEllipsis = QStringLiteral("...");
    // The classic way: the first folder, "...", then as many of the folders
    // next to the name as fit. With no folder between those two there is
    // nothing to leave out.
    if (parts.size() >= 3) {
        const QString head = (bRooted ? QStringLiteral("/") : QString()) + parts.front() + QLatin1Char('/') + strEllipsis;
        QString shortest;
        for (qsizetype nFirst = 2; nFirst < parts.size(); ++nFirst) {
            shortest = head + QLatin1Char('/') + parts.mid(nFirst).join(QLatin1Char('/'));
            if (shortest.size() <= nMaxLength)
                return AfxFromQString(shortest);
        }
        // Too long even so: the folder stays all the same, so the entry still
        // tells where the file is, unless only the name may be shown.
        if (bAtLeastName)
            return AfxFromQString(shortest.size() < path.size() ? shortest : path);
    } else if (bAtLeastName) {
        return strPath;
    }
    if (name.size() <= nMaxLength)
        return AfxFromQString(name);
    return AfxFromQString(strEllipsis + name.right(std::max(0, nMaxLength - 3)));
}

BOOL CRecentFileList::GetDisplayName(CString& strName, int nIndex, LPCWSTR lpszCurDir, int nCurDir,
                                     BOOL bAtLeastName) const
{
    if (nIndex < 0 || nIndex >= GetCount())
        return FALSE;
    const CString& strPath = m_arrNames[static_cast<size_t>(nIndex)];
    if (lpszCurDir && nCurDir > 0) {
        QString strDir = QDir::cleanPath(AfxToQString(std::u16string_view(lpszCurDir, static_cast<size_t>(nCurDir))));
        if (!strDir.endsWith(QLatin1Char('/')))
            strDir += QLatin1Char('/');
        const QString path = AfxToQString(strPath);
        if (path.startsWith(strDir) && path.indexOf(QLatin1Char('/'), strDir.size()) < 0) {
            strName = AfxFromQString(path.mid(strDir.size()));
            return TRUE;
        }
    }
    strName = AfxAbbreviateName(strPath, m_nMaxDisplayLength, bAtLeastName);
    return TRUE;
}

std::vector<CString> CRecentFileList::GetMenuTexts() const
{
    std::vector<CString> texts;
    const QString strCurDir = QDir::currentPath();
    const CString curDir = AfxFromQString(strCurDir);
    for (int i = 0; i < GetCount(); ++i) {
        CString strName;
        GetDisplayName(strName, i, curDir, curDir.GetLength());
        QString text = AfxToQString(strName.ToDisplay());
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // Ten entries at most are numbered by a key of their own.
        const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : i == 9 ? QStringLiteral("1&0") : QString::number(i + 1);
        texts.push_back(AfxFromQString(number + QLatin1Char(' ') + text));
    }
    return texts;
}

void CRecentFileList::UpdateMenu(CCmdUI* pCmdUI)
{
    if (!pCmdUI)
        return;
    if (m_arrNames.empty()) {
        if (!m_strOriginal.IsEmpty())
            pCmdUI->SetText(m_strOriginal);
        pCmdUI->Enable(FALSE);
        AfxUpdateRecentFileMenu(pCmdUI, {});
        return;
    }
    const std::vector<CString> texts = GetMenuTexts();
    pCmdUI->Enable(TRUE);
    AfxUpdateRecentFileMenu(pCmdUI, texts);
}

void CRecentFileList::ReadList(const CSettingsStore& store)
{
    m_arrNames.clear();
    const std::vector<std::pair<CString, CString>> entries = store.GetSection(m_strSectionName);
    for (int i = 0; i < m_nSize; ++i) {
        const CString strEntry = EntryName(m_strEntryFormat, i + 1);
        const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == strEntry; });
        if (it == entries.end() || it->second.IsEmpty())
            continue;
        const CString& strValue = it->second;
        // A value with a NUL in it (a damaged file) names no file.
        if (strValue.View().find(u'\0') != std::u16string_view::npos)
            continue;
        const CString strPath = Normalised(strValue);
        if (std::find(m_arrNames.begin(), m_arrNames.end(), strPath) == m_arrNames.end())
            m_arrNames.push_back(strPath);
    }
    m_arrAsRead = m_arrNames;
}

BOOL CRecentFileList::WriteList(CSettingsStore& store) const
{
    // A run that changed nothing (one that only printed its help, drew a
    // picture or looked at the tree) leaves the file as it is: not a byte of
    // the user's settings is touched, and what another instance wrote in the
    // meantime stays in its order.
    if (m_arrNames == m_arrAsRead && m_arrRemoved.empty())
        return TRUE;
    // Another instance may have written its own files since this list was
    // read: under the store's lock, this list's files come first, then the
    // others' (those this list did not drop itself), as far as the size allows.
    return store.UpdateSection(m_strSectionName, [this](const std::vector<std::pair<CString, CString>>& onDisk) {
        std::vector<CString> names = m_arrNames;
        for (int i = 0; i < m_nSize; ++i) {
            const CString strEntry = EntryName(m_strEntryFormat, i + 1);
            const auto it = std::find_if(onDisk.begin(), onDisk.end(), [&](const auto& e) { return e.first == strEntry; });
            if (it == onDisk.end() || it->second.IsEmpty() || it->second.View().find(u'\0') != std::u16string_view::npos)
                continue;
            const CString strPath = Normalised(it->second);
            if (std::find(names.begin(), names.end(), strPath) == names.end() &&
                std::find(m_arrRemoved.begin(), m_arrRemoved.end(), strPath) == m_arrRemoved.end())
                names.push_back(strPath);
        }
        if (static_cast<int>(names.size()) > m_nSize)
            names.resize(static_cast<size_t>(m_nSize));
        std::vector<std::pair<CString, CString>> entries;
        for (size_t i = 0; i < names.size(); ++i)
            entries.emplace_back(EntryName(m_strEntryFormat, static_cast<int>(i) + 1), names[i]);
        return entries;
    });
}
