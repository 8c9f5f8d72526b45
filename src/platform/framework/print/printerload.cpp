// Finds and loads the printing module (printermodule_p.h) on first use.
#include "printermodule_p.h"

#include "filesys.h"
#include "qtstring_p.h"
#include "texts.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The message for the module at path that could not be loaded.
QString Failure(const QString& path, const CString& strReason)
{
    return AfxToQString(AfxFormatFileMessage(AfxFileMessage::PrinterModuleFailed,
                                             CString::FromSystem(QFile::encodeName(path).toStdString()), strReason));
}

// The loader's reason, without the file's name it begins with (the message
// names the file already).
CString LoaderReason(const QByteArray& file)
{
    const char* pszError = dlerror();
    std::string reason = pszError ? pszError : "";
    const std::string prefix = file.toStdString() + ": ";
    if (reason.compare(0, prefix.size(), prefix) == 0)
        reason.erase(0, prefix.size());
    return CString::FromSystem(reason);
}

// Whether the file holds every segment it asks to be mapped: the loader maps
// them without looking, and a module cut short (a disk that filled up while
// it was written) ends the program with SIGBUS at its first use. 0, or the
// errno of reading it; a file that is no ELF object is left to the loader.
int CheckSegments(int fd, off_t nSize, bool* pbWhole)
{
    *pbWhole = true;
    ElfW(Ehdr) header;
    const ssize_t nRead = pread(fd, &header, sizeof(header), 0);
    if (nRead < 0)
        return errno;
    if (nRead != static_cast<ssize_t>(sizeof(header)) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_phentsize != sizeof(ElfW(Phdr)))
        return 0;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        ElfW(Phdr) segment;
        const off_t nAt = static_cast<off_t>(header.e_phoff + i * sizeof(segment));
        const ssize_t n = pread(fd, &segment, sizeof(segment), nAt);
        if (n < 0)
            return errno;
        if (n != static_cast<ssize_t>(sizeof(segment)) ||
            (segment.p_type == PT_LOAD && segment.p_offset + segment.p_filesz > static_cast<ElfW(Off)>(nSize))) {
            *pbWhole = false;
            return 0;
        }
    }
    return 0;
}

} // namespace

const AfxPrinterModule* AfxLoadPrinterModuleFrom(const QString& path, QString* pError)
{
    auto fail = [&](const CString& strReason) -> const AfxPrinterModule* {
        if (pError)
            *pError = Failure(path, strReason);
        return nullptr;
    };
    const QByteArray file = QFile::encodeName(path);
    const int fd = open(file.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(AfxErrnoText(errno));
    struct stat st;
    bool bWhole = true;
    int nErrno = fstat(fd, &st) != 0 ? errno : 0;
    if (nErrno == 0 && S_ISREG(st.st_mode))
        nErrno = CheckSegments(fd, st.st_size, &bWhole);
    close(fd);
    if (nErrno != 0)
        return fail(AfxErrnoText(nErrno));
    if (!bWhole)
        return fail(CString(AfxGetText(AfxText::ModuleCutShort)));
    dlerror();
    void* pHandle = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!pHandle)
        return fail(LoaderReason(file));
    using Entry = const AfxPrinterModule* (*)();
    const auto pEntry = reinterpret_cast<Entry>(dlsym(pHandle, AFX_PRINTER_MODULE_ENTRY));
    if (!pEntry) {
        const CString strReason = LoaderReason(file);
        dlclose(pHandle);
        return fail(strReason);
    }
    const AfxPrinterModule* pModule = pEntry();
    if (!pModule || pModule->nVersion != AFX_PRINTER_MODULE_VERSION) {
        dlclose(pHandle);
        return fail(CString(AfxGetText(AfxText::ModuleOtherBuild)));
    }
    // The handle is kept for the rest of the run: the table points into it.
    return pModule;
}

const AfxPrinterModule* AfxLoadPrinterModule(QString* pError)
{
    struct Loaded {
        const AfxPrinterModule* pModule = nullptr;
        QString error;
    };
    static const Loaded loaded = [] {
        Loaded result;
        int nErrno = 0;
        const std::string beside = AfxGetFileBesideProgram(KORVALITH_PRINTER_MODULE, nErrno);
        if (beside.empty()) {
            result.error = Failure(QStringLiteral(KORVALITH_PRINTER_MODULE), AfxErrnoText(nErrno));
            return result;
        }
        QString path = QFile::decodeName(QByteArray::fromStdString(beside));
        const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')));
        // A program of the build with no module beside it (a test) takes the
        // one the build made; an installed program never looks into a build.
        // (The program's own path has its links resolved: so has the build's.)
        char szBuild[PATH_MAX];
        const QString build = realpath(KORVALITH_BUILD_TREE, szBuild) ? QFile::decodeName(szBuild)
                                                                       : QStringLiteral(KORVALITH_BUILD_TREE);
        const bool bInBuild = folder == build || folder.startsWith(build + QLatin1Char('/'));
        if (bInBuild && !QFile::exists(path))
            path = QStringLiteral(KORVALITH_PRINTER_MODULE_BUILT);
        result.pModule = AfxLoadPrinterModuleFrom(path, &result.error);
        return result;
    }();
    if (!loaded.pModule && pError)
        *pError = loaded.error;
    return loaded.pModule;
}
