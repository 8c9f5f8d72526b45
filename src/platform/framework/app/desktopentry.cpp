/*
 * Registers the program with the user's desktop and undoes it again, by writing or deleting one
 * .desktop entry and a set of PNG icons. Registration takes the application's icon group apart
 * into images, stores the ones with a theme size, and writes the entry last from the application's
 * name, version strings and the two settings held here. Both directions work out their paths
 * afresh from the data folder and the command name, so removal finds the files only while these
 * two are the same as at registration. The helpers return false with strError filled in, and the
 * public functions pass that on and stop at the first failure.
 */
#include "desktopentry.h"

#include "appmain.h"
#include "atomicfile.h"
#include "filesys.h"
#include "icoicon_p.h"
#include "texts.h"
#include "qtstring_p.h"
#include "resources.h"
#include "stdids.h"
#include "winapp.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <cerrno>
#include <climits>
#include <unistd.h>
#include <vector>

namespace {

// The user's data folder; empty without one (no usable home folder).
QString DataFolder() { return AfxToQString(AfxGetUserFolder(AfxUserFolder::Data)); }

QString CommandName() { return AfxToQString(AfxGetCommandName()); }

QString EntryPath() { return DataFolder() + QStringLiteral("/applications/") + CommandName() + QStringLiteral(".desktop"); }

// The size goes into the folder part alone, for example 48 gives /icons/hicolor/48x48/apps/. Since
// arg() is applied to that literal only, a percent sign in the data folder's path is left as it
// is.
QString IconPath(int nSize)
{
    return DataFolder() + QStringLiteral("/icons/hicolor/%1x%1/apps/").arg(nSize) + CommandName() + QStringLiteral(".png");
}

// The sizes the hicolor theme has folders for by default.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 96, 128, 256};

// Returns false in every case, so that a caller can fill strError and leave in one statement.
// nErrno 0 means there is no system reason to append.
bool Fail(CString& strError, const QString& path, AfxText what, int nErrno)
{
    QString message = AfxToQString(AfxGetText(what)).arg(path);
    if (nErrno != 0)
        message += QLatin1Char(' ') + AfxToQString(AfxErrnoText(nErrno));
    strError = AfxFromQString(message);
    return false;
}

// The folders of path, made as needed; the one that could not be made (a
// file where a folder should be) is named.
bool MakeFolderOf(const QString& path, CString& strError)
{
    std::string failed;
    const int nErrno = AfxMakeFolders(AfxFolderOfPath(QFile::encodeName(path).toStdString()), &failed);
    return nErrno == 0 || Fail(strError, QFile::decodeName(QByteArray::fromStdString(failed)),
                               AfxText::DesktopFolderNotMade, nErrno);
}

bool WriteFile(const QString& path, const QByteArray& bytes, CString& strError)
{
    if (!MakeFolderOf(path, strError))
        return false;
    // A folder in the file's place is reported here as EISDIR, before the atomic writer is
    // started.
    if (QFileInfo(path).isDir())
        return Fail(strError, path, AfxText::DesktopFileNotWritten, EISDIR);
    const int nErrno = CAtomicFile::WriteWhole(AfxFromQString(path).ToSystem(), bytes.constData(),
                                               static_cast<size_t>(bytes.size()));
    return nErrno == 0 || Fail(strError, path, AfxText::DesktopFileNotWritten, nErrno);
}

// The icon group of the lowest id: the application's icon.
bool LoadAppIcon(std::vector<BYTE>& bytes)
{
    // -1 stands for no icon group found yet. The resources may come in any order, so the whole
    // list is searched.
    int nLowest = -1;
    for (const AFX_RESOURCE& res : AfxEnumResources())
        if (res.wType == RT_GROUP_ICON && (nLowest < 0 || res.wID < nLowest))
            nLowest = res.wID;
    return nLowest >= 0 && AfxLoadIconFile(static_cast<UINT>(nLowest), &bytes);
}

// One value of a desktop entry: no line breaks, backslashes kept as such.
QString EntryValue(QString value)
{
    // Backslashes go first: done last, this step would double the ones that the line break escapes
    // bring in, turning \n into \\n.
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    value.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return value;
}

// Process-wide settings read by AfxRegisterDesktopEntry, so their setters must be called before
// it. Left empty, the command falls back to this executable and the Categories line is omitted.
CString g_strEntryCommand;
CString g_strEntryCategories;

// The executable for Exec, quoted as desktop entries quote it.
QString ExecValue()
{
    int nErrno = 0;
    const std::string program = g_strEntryCommand.IsEmpty() ? AfxGetProgramFile(nErrno) : std::string();
    // A command set by the program wins, then the running executable's path, and the bare command
    // name when that path can't be found.
    QString path = !g_strEntryCommand.IsEmpty() ? AfxToQString(g_strEntryCommand)
                   : !program.empty()           ? QString::fromLocal8Bit(program)
                                                : CommandName();
    QString quoted;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        // A percent sign starts a field code in an Exec line, so a literal one is doubled:
        // /opt/50%/app becomes "/opt/50%%/app".
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString VersionString(const char16_t* pszName)
{
    return QString::fromStdU16String(AfxGetVersionString(pszName));
}

} // namespace

BOOL AfxRegisterDesktopEntry(CString& strError)
{
    // Without this check the paths would start at the root, as /applications/NAME.desktop.
    if (DataFolder().isEmpty()) {
        strError = AfxFormatFileMessage(AfxFileMessage::NoDataFolder);
        return FALSE;
    }
    const QString name = QString::fromUtf16(AfxGetAppName() ? AfxGetAppName() : u"");
    const QString comment = VersionString(u"FileDescription");

    // The icons first: the entry names them.
    std::vector<BYTE> ico;
    // Turns true only once an icon has been written, so the entry gets no Icon line when no image
    // was usable.
    bool bIcon = false;
    if (LoadAppIcon(ico)) {
        const QByteArray data(reinterpret_cast<const char*>(ico.data()), static_cast<qsizetype>(ico.size()));
        std::vector<QImage> images;
        // The theme's folders are square (SIZExSIZE), so images of unequal sides are dropped.
        for (AfxIconFileImage& entry : AfxImagesOfIconFile(data))
            if (entry.image.width() == entry.image.height())
                images.push_back(std::move(entry.image));
        for (const QImage& image : images) {
            bool bThemeSize = false;
            for (int nSize : kIconSizes)
                bThemeSize = bThemeSize || nSize == image.width();
            // An image of 48 pixels is kept, one of 40 is skipped because kIconSizes has no folder
            // for it.
            if (!bThemeSize)
                continue;
            QByteArray png;
            QBuffer out(&png);
            out.open(QIODevice::WriteOnly);
            if (!image.save(&out, "PNG"))
                return Fail(strError, IconPath(image.width()), AfxText::DesktopFileNotMade, 0);
            // A failure here ends the registration before the entry is written; icons already
            // stored stay on disk.
            if (!WriteFile(IconPath(image.width()), png, strError))
                return FALSE;
            bIcon = true;
        }
    }

    QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\n");
    entry += QStringLiteral("Name=%1\n").arg(EntryValue(name));
    if (!comment.isEmpty())
        entry += QStringLiteral("Comment=%1\n").arg(EntryValue(comment));
    // %f is the field code the desktop replaces with the file to open. It stands outside the
    // quoted program, and arg() leaves it alone because it fills numbered places only.
    entry += QStringLiteral("Exec=%1 %f\n").arg(ExecValue());
    // The bare name, without folder or suffix, is what the icon theme looks up; it matches the
    // file name IconPath builds.
    if (bIcon)
        entry += QStringLiteral("Icon=%1\n").arg(CommandName());
    entry += QStringLiteral("Terminal=false\n");
    if (!g_strEntryCategories.IsEmpty())
        entry += QStringLiteral("Categories=%1\n").arg(EntryValue(AfxToQString(g_strEntryCategories)));
    return WriteFile(EntryPath(), entry.toUtf8(), strError);
}

void AfxSetDesktopEntryCommand(const CString& strPath)
{
    g_strEntryCommand = strPath;
}

void AfxSetDesktopEntryCategories(const CString& strCategories)
{
    g_strEntryCategories = strCategories;
}

BOOL AfxUnregisterDesktopEntry(CString& strError)
{
    if (DataFolder().isEmpty()) {
        strError = AfxFormatFileMessage(AfxFileMessage::NoDataFolder);
        return FALSE;
    }
    // Every size registration could have written is tried, as nothing records which ones it did
    // write.
    std::vector<QString> paths{EntryPath()};
    for (int nSize : kIconSizes)
        paths.push_back(IconPath(nSize));
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // exists() follows a link, so a dangling one counts as missing; the second test makes sure
        // it is removed too.
        if (!info.exists() && !info.isSymLink())
            continue;
        if (info.isDir())
            return Fail(strError, path, AfxText::DesktopFileNotRemoved, EISDIR);
        errno = 0;
        // ENOENT means the file vanished after the check above, which is the result wanted. After
        // any other error the remaining paths are left, and a later call skips those already gone.
        if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
            return Fail(strError, path, AfxText::DesktopFileNotRemoved, errno);
    }
    return TRUE;
}
