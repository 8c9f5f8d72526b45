#include "settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include "qtstring_p.h"

#include <QString>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {


using Entries = std::vector<std::pair<QString, QString>>; // "section/entry" -> value

// Everything the file holds, or nothing when it is missing, unreadable or
// damaged (bDamaged tells the last).
Entries ReadAll(const QString& strPath, BOOL& bDamaged)
{
    bDamaged = FALSE;
    Entries entries;
    const QFileInfo info(strPath);
    if (!info.exists() || !info.isFile() || !info.isReadable())
        return entries;
    QSettings settings(strPath, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        bDamaged = settings.status() == QSettings::FormatError;
        return entries;
    }
    for (const QString& key : settings.allKeys()) {
        // An unquoted value with commas reads as a list: it is kept as written.
        const QVariant value = settings.value(key);
        entries.emplace_back(key, value.typeId() == QMetaType::QStringList ? value.toStringList().join(QStringLiteral(", "))
                                                                            : value.toString());
    }
    return entries;
}

// Writes the whole content to a temporary file beside strPath, flushes it to
// the disk and renames it over strPath.
BOOL WriteAll(const QString& strPath, const Entries& entries)
{
    const QFileInfo info(strPath);
    if (!QDir().mkpath(info.absolutePath()))
        return FALSE;
    if (info.isDir())
        return FALSE;
    QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return FALSE;
    const QString strTemp = temp.fileName();
    temp.close();
    {
        QSettings settings(strTemp, QSettings::IniFormat);
        settings.clear();
        for (const auto& [key, value] : entries)
            settings.setValue(key, value);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return FALSE;
    }
    const QByteArray tempName = QFile::encodeName(strTemp);
    const int fd = ::open(tempName.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return FALSE;
    const bool bSynced = ::fsync(fd) == 0;
    ::close(fd);
    if (!bSynced)
        return FALSE;
    if (std::rename(tempName.constData(), QFile::encodeName(strPath).constData()) != 0)
        return FALSE;
    temp.setAutoRemove(false);
    return TRUE;
}

QString Key(LPCWSTR lpszSection, LPCWSTR lpszEntry)
{
    return AfxToQString(lpszSection) + QLatin1Char('/') + AfxToQString(lpszEntry);
}

} // namespace

CString AfxGetUserConfigFolder()
{
    const QString strXdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!strXdg.isEmpty() && QDir::isAbsolutePath(strXdg))
        return AfxFromQString(QDir::cleanPath(strXdg));
    QString strHome = qEnvironmentVariable("HOME");
    if (strHome.isEmpty())
        strHome = QDir::homePath();
    return AfxFromQString(QDir::cleanPath(strHome + QStringLiteral("/.config")));
}

CSettingsStore::CSettingsStore(LPCWSTR lpszKey, LPCWSTR lpszAppName) : m_strKey(lpszKey), m_strAppName(lpszAppName) {}

CSettingsStore CSettingsStore::FromFile(const CString& strFilePath)
{
    CSettingsStore store;
    store.m_strFixedPath = strFilePath;
    return store;
}

CString CSettingsStore::GetFilePath() const
{
    if (!m_strFixedPath.IsEmpty())
        return m_strFixedPath;
    // Without a key the application's file lies in the configuration folder itself.
    const CString strFolder = m_strKey.IsEmpty() ? AfxGetUserConfigFolder() : AfxGetUserConfigFolder() + u"/" + m_strKey;
    return strFolder + u"/" + m_strAppName + u".conf";
}

CString CSettingsStore::GetString(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPCWSTR lpszDefault) const
{
    const QString strKey = Key(lpszSection, lpszEntry);
    for (const auto& [key, value] : ReadAll(AfxToQString(GetFilePath()), m_bDamaged)) {
        if (key == strKey)
            return AfxFromQString(value);
    }
    return CString(lpszDefault);
}

UINT CSettingsStore::GetInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nDefault) const
{
    const CString strValue = GetString(lpszSection, lpszEntry, nullptr);
    bool bOk = false;
    const int nValue = AfxToQString(strValue).trimmed().toInt(&bOk);
    return static_cast<UINT>(bOk ? nValue : nDefault);
}

BOOL CSettingsStore::WriteString(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPCWSTR lpszValue)
{
    const QString strPath = AfxToQString(GetFilePath());
    Entries entries = ReadAll(strPath, m_bDamaged);
    const QString strKey = Key(lpszSection, lpszEntry);
    std::erase_if(entries, [&](const auto& entry) { return entry.first == strKey; });
    if (lpszValue)
        entries.emplace_back(strKey, AfxToQString(lpszValue));
    return WriteAll(strPath, entries);
}

BOOL CSettingsStore::WriteInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nValue)
{
    return WriteString(lpszSection, lpszEntry, AfxFromQString(QString::number(nValue)));
}

std::vector<std::pair<CString, CString>> CSettingsStore::GetSection(LPCWSTR lpszSection) const
{
    std::vector<std::pair<CString, CString>> result;
    const QString strPrefix = AfxToQString(lpszSection) + QLatin1Char('/');
    for (const auto& [key, value] : ReadAll(AfxToQString(GetFilePath()), m_bDamaged)) {
        if (key.startsWith(strPrefix) && key.indexOf(QLatin1Char('/'), strPrefix.size()) < 0)
            result.emplace_back(AfxFromQString(key.mid(strPrefix.size())), AfxFromQString(value));
    }
    return result;
}

BOOL CSettingsStore::WriteSection(LPCWSTR lpszSection, const std::vector<std::pair<CString, CString>>& entries)
{
    const QString strPath = AfxToQString(GetFilePath());
    Entries all = ReadAll(strPath, m_bDamaged);
    const QString strPrefix = AfxToQString(lpszSection) + QLatin1Char('/');
    std::erase_if(all, [&](const auto& entry) { return entry.first.startsWith(strPrefix); });
    for (const auto& [entry, value] : entries)
        all.emplace_back(strPrefix + AfxToQString(entry), AfxToQString(value));
    return WriteAll(strPath, all);
}
