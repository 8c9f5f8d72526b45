#include "toolkitlog.h"

#include "atomicfile.h"
#include "fontmap.h"
#include "texts.h"

#include <QGuiApplication>
#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <memory>
#include <string>

namespace {

CString g_strProgram;
bool g_bInstalled = false;
bool g_bStarting = false;
QString g_missingPlatform; // "bogus" from 'Could not find the Qt platform plugin "bogus"'
QString g_unloadedPlatform; // from 'Could not load the Qt platform plugin "xcb" ... even though it was found'
bool g_bNoMemory = false;   // a plugin file could not be mapped ("failed to map to memory: ...")
QString g_display;         // ":99" from "could not connect to display :99"
// The drawing toolkit's application, when made here. At namespace scope, so
// that it goes after everything the toolkit made for it at exit.
std::unique_ptr<QGuiApplication> g_pDrawingApp;
// The terminal's stderr while the toolkit starts: the libraries under it
// (Wayland's, X's) write their own complaints straight to the descriptor.
int g_nSavedStderr = -1;

bool Verbose()
{
    static const bool s_bVerbose = qEnvironmentVariable("AFX_TOOLKIT_MESSAGES") == QLatin1String("1");
    return s_bVerbose;
}

void RestoreStderr()
{
    if (g_nSavedStderr < 0)
        return;
    std::fflush(stderr);
    ::dup2(g_nSavedStderr, 2);
    ::close(g_nSavedStderr);
    g_nSavedStderr = -1;
}

QString Quoted(const QString& message, const QString& before)
{
    const qsizetype nAt = message.indexOf(before);
    if (nAt < 0)
        return QString();
    const qsizetype nStart = message.indexOf(QLatin1Char('"'), nAt + before.size());
    const qsizetype nEnd = nStart < 0 ? -1 : message.indexOf(QLatin1Char('"'), nStart + 1);
    return nEnd < 0 ? QString() : message.mid(nStart + 1, nEnd - nStart - 1);
}

// Whether the process's address space is (nearly) used up: a limit on it
// (ulimit -v) lets no library or plugin be mapped. Asked only once the
// toolkit has failed.
bool NoAddressSpaceLeft()
{
    constexpr size_t kProbe = 16u << 20;
    void* p = ::mmap(nullptr, kProbe, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return errno == ENOMEM;
    ::munmap(p, kProbe);
    return false;
}

// The Korean message for a toolkit that cannot start, from what it said.
QString StartFailure(const QString& fatal)
{
    const QString program = QString::fromUtf16(g_strProgram.GetString());
    // A platform that is there but could not be read or loaded: memory ran
    // out, which the toolkit tells as a platform not found.
    const QString platform = !g_missingPlatform.isEmpty() ? g_missingPlatform : g_unloadedPlatform;
    if (!platform.isEmpty() && (g_bNoMemory || NoAddressSpaceLeft()))
        return QString::fromUtf16(
            AfxFormatFileMessage(AfxFileMessage::ToolkitNoMemory, g_strProgram, CString::FromUtf8(platform.toStdString()))
                .GetString());
    if (g_missingPlatform.isEmpty() && !g_unloadedPlatform.isEmpty())
        return QString::fromUtf16(AfxGetText(AfxText::PlatformNotLoaded)).arg(program, g_unloadedPlatform);
    QString available;
    const QString availableMark = QStringLiteral("Available platform plugins are: ");
    if (const qsizetype nAt = fatal.indexOf(availableMark); nAt >= 0) {
        available = fatal.mid(nAt + availableMark.size()).trimmed();
        if (available.endsWith(QLatin1Char('.')))
            available.chop(1);
    }
    if (!g_missingPlatform.isEmpty()) {
        QString message = QString::fromUtf16(AfxGetText(AfxText::PlatformNotFound)).arg(program, g_missingPlatform);
        if (!available.isEmpty())
            message += QString::fromUtf16(AfxGetText(AfxText::PlatformsAvailable)).arg(available);
        return message;
    }
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    if (display.isEmpty() && wayland.isEmpty())
        return QString::fromUtf16(AfxGetText(AfxText::NoDisplay)).arg(program);
    const QString where = !g_display.isEmpty() ? g_display : QString::fromLocal8Bit(display.isEmpty() ? wayland : display);
    return QString::fromUtf16(AfxGetText(AfxText::DisplayNotReached)).arg(program, where);
}

// A text of the toolkit's failures, its %1 the program.
QString ProgramText(AfxText id)
{
    return QString::fromUtf16(AfxGetText(id)).arg(QString::fromUtf16(g_strProgram.GetString()));
}

// The end of a toolkit that cannot start or go on: the one message, on the
// terminal's stderr, and status 1.
[[noreturn]] void EndWith(const QString& text)
{
    const QByteArray utf8 = text.toUtf8() + '\n';
    RestoreStderr();
    std::fflush(stdout);
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

void Handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    (void)context;
    if (g_bStarting) {
        if (const QString platform = Quoted(message, QStringLiteral("Could not find the Qt platform plugin"));
            !platform.isEmpty())
            g_missingPlatform = platform;
        if (const QString platform = Quoted(message, QStringLiteral("Could not load the Qt platform plugin"));
            !platform.isEmpty())
            g_unloadedPlatform = platform;
        if (message.contains(QLatin1String("failed to map to memory")) ||
            message.contains(QString::fromLocal8Bit(std::strerror(ENOMEM))))
            g_bNoMemory = true;
        const QString displayMark = QStringLiteral("could not connect to display");
        if (const qsizetype nAt = message.indexOf(displayMark); nAt >= 0)
            g_display = message.mid(nAt + displayMark.size()).trimmed();
    }
    if (Verbose()) {
        const std::string text = message.toLocal8Bit().toStdString();
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    // The window system went away (a logout, a dropped ssh -X, a server
    // that died): the toolkit would end the process with exit(1), whose
    // handlers would take down what its application still holds. It ends
    // here, as the toolkit would end it, with one message of ours.
    if (!g_bStarting && (message.startsWith(QLatin1String("The X11 connection broke")) ||
                         message.startsWith(QLatin1String("The Wayland connection broke")))) {
        AfxRemoveTempFilesNow();
        const bool bX11 = message.startsWith(QLatin1String("The X11"));
        const char* pszDisplay = std::getenv(bX11 ? "DISPLAY" : "WAYLAND_DISPLAY");
        const std::string text = AfxFormatFileMessage(AfxFileMessage::DisplayLost, g_strProgram,
                                                      CString::FromSystem(pszDisplay ? pszDisplay : ""))
                                     .ToUtf8() +
                                 "\n";
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (type != QtFatalMsg)
        return;
    // The toolkit gives up: one message of ours, then the end (Qt would abort).
    EndWith(g_bStarting ? StartFailure(message) : ProgramText(AfxText::ToolkitFailed));
}

} // namespace

void AfxInstallToolkitMessageHandler(const CString& strProgram)
{
    g_strProgram = strProgram;
    if (!g_bInstalled) {
        g_bInstalled = true;
        qInstallMessageHandler(Handler);
    }
}

CString AfxGetToolkitProgramName() { return g_strProgram; }

void AfxBeginToolkitStart()
{
    g_bStarting = true;
    g_missingPlatform.clear();
    g_unloadedPlatform.clear();
    g_bNoMemory = false;
    g_display.clear();
    if (!Verbose() && g_nSavedStderr < 0) {
        std::fflush(stderr);
        const int nSaved = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
        const int nNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nSaved >= 0 && nNull >= 0 && ::dup2(nNull, 2) == 2) {
            g_nSavedStderr = nSaved;
        } else if (nSaved >= 0) {
            ::close(nSaved);
        }
        if (nNull >= 0)
            ::close(nNull);
    }
    // Before the toolkit's first question to fontconfig, which would make
    // fontconfig's own configuration, one that can write font caches.
    if (!AfxPrepareFonts())
        EndWith(ProgramText(AfxText::FontsNoMemory));
}

void AfxEndToolkitStart()
{
    g_bStarting = false;
    RestoreStderr();
}

BOOL AfxInitDrawingToolkit()
{
    if (QCoreApplication::instance())
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    // Lives for the rest of the run, as an application made by main would.
    static int s_argc = 3;
    static char s_name[] = "draw";
    static char s_option[] = "-platform";
    static char s_platform[] = "offscreen";
    static char* s_argv[] = {s_name, s_option, s_platform, nullptr};
    AfxBeginToolkitStart();
    g_pDrawingApp = std::make_unique<QGuiApplication>(s_argc, s_argv);
    AfxEndToolkitStart();
    return TRUE;
}

void AfxEndDrawingToolkit() { g_pDrawingApp.reset(); }
