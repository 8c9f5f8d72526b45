// The command (korvalith) as a user starts it: it draws --dump and SVG
// pictures itself, without the window toolkit, and gives exactly what the
// window program gives for the same arguments; it becomes the window
// program for the rest, and says so when it cannot.
#include "cstring.h"
#include "drawoptions.h"
#include "stdids.h"
#include "texts.h"
#include "winapp.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <climits>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
const QString kCommand = QStringLiteral(KORVALITH_BINARY_DIR "/src/app/korvalith");
const QString kWindowProgram = QStringLiteral(KORVALITH_BINARY_DIR "/src/app/korvalith-window");

struct ProgramRun {
    int nExit = -1;
    QByteArray out;
    QByteArray err;
    QByteArray picture; // the file named by @PICTURE@, if any was written
};

// Runs the program with the arguments, @PICTURE@ standing for a file in dir.
ProgramRun RunProgram(const QString& program, QStringList args, const QTemporaryDir& dir, const QString& pictureName)
{
    const QString picture = dir.filePath(pictureName);
    QFile::remove(picture);
    for (QString& arg : args)
        arg.replace(QStringLiteral("@PICTURE@"), picture);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.start(program, args);
    ProgramRun run;
    if (!process.waitForStarted() || !process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.nExit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    QFile file(picture);
    if (file.open(QIODevice::ReadOnly))
        run.picture = file.readAll();
    return run;
}
} // namespace

TEST(Command, DrawsInTheTerminalExactlyAsTheWindowProgramDoes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The window program started by the command's name, as the command
    // starts it, so that its messages name the same command.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("window")));
    const QString window = dir.filePath("window/korvalith");
    ASSERT_TRUE(QFile::link(kWindowProgram, window));
    const QStringList cases[] = {
        {"--seed", "20261222", "--insert", "6354", "--dump"},
        {"--seed=7", "--insert=40", "--dump"},
        {"--dump", "--seed", "0"},
        {"--insert", "0", "--dump", "--seed", "4294967295"},
        {"--seed", "3", "--insert", "2147483647", "--dump"},
        {"--seed", "5", "--insert", "300", "--render", "@PICTURE@"},
        {"--seed=9", "--insert=1000", "--dump", "--render=@PICTURE@"},
        {"-platform", "offscreen", "--seed", "11", "--dump"},
        // A toolkit option that takes a value, last with none after it.
        {"--seed", "11", "--dump", "-style"},
        {"--dump", "--", "--render"},
        // Bad arguments: the same message and status.
        {"--dump", "--seed", "abc"},
        {"--render", "x.bmp"},
        {"--render"},
        {"--dump", "tree.kvl"},
        {"--dumpx"},
        {"--dump", "--frobnicate"},
        {"--dump", "--seed", "1", "--seed", "2"},
        {"--render", "@PICTURE@/no/such/folder.svg"},
        // What the platform answers before any drawing.
        {"--dump", "--help"},
        {"--render=x.svg", "--version"},
    };
    for (const QStringList& args : cases) {
        const std::string line = args.join(' ').toStdString();
        const ProgramRun command = RunProgram(kCommand, args, dir, QStringLiteral("tree.svg"));
        const ProgramRun direct = RunProgram(window, args, dir, QStringLiteral("tree.svg"));
        ASSERT_NE(command.nExit, -1) << "did not end: " << line;
        EXPECT_EQ(command.nExit, direct.nExit) << line;
        EXPECT_EQ(command.out, direct.out) << line;
        EXPECT_EQ(command.err, direct.err) << line;
        EXPECT_EQ(command.picture, direct.picture) << line;
    }
    // The table reaches what it means to: a tree, a picture, a refusal.
    EXPECT_TRUE(RunProgram(kCommand, cases[0], dir, "tree.svg").out.startsWith("["));
    EXPECT_TRUE(RunProgram(kCommand, cases[5], dir, "tree.svg").picture.contains("<text x="));
    EXPECT_EQ(RunProgram(kCommand, cases[10], dir, "tree.svg").nExit, 2);
    const ProgramRun styleLast = RunProgram(kCommand, cases[8], dir, "tree.svg");
    EXPECT_EQ(styleLast.nExit, 0);
    EXPECT_EQ(styleLast.out, RunProgram(kCommand, cases[7], dir, "tree.svg").out);
}

TEST(Command, LoadsNoQtLibraryWhileItDrawsAPicture)
{
    // The picture goes into a pipe named *.svg, which the command writes in
    // place: while it waits for the reader, its libraries are all mapped.
    // The reading end is open before the command starts (a pipe nobody reads
    // is refused at once), and the first byte is awaited before its maps
    // are read.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray fifo = QFile::encodeName(dir.filePath("tree.svg"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const int fd = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    QProcess process;
    process.start(kCommand, {"--seed", "20261222", "--insert", "6354", "--render", QString::fromUtf8(fifo)});
    ASSERT_TRUE(process.waitForStarted());
    pollfd pfd{fd, POLLIN, 0};
    // A bound only so that a command that never writes fails the test.
    ASSERT_EQ(::poll(&pfd, 1, 60000), 1) << process.readAllStandardError().toStdString();
    ASSERT_NE(pfd.revents & POLLIN, 0);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    QByteArray svg;
    char buf[65536];
    ssize_t n = ::read(fd, buf, 1);
    ASSERT_EQ(n, 1);
    svg.append(buf, 1);
    QFile maps(QStringLiteral("/proc/%1/maps").arg(process.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QFile exe(QStringLiteral("/proc/%1/exe").arg(process.processId()));
    const QString running = exe.symLinkTarget();
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        svg.append(buf, static_cast<int>(n));
    ::close(fd);
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(QFileInfo(running).fileName(), QStringLiteral("korvalith")) << "the window program drew it";
    EXPECT_TRUE(mapped.contains("libfreetype")) << "the picture's fonts were not measured here";
    EXPECT_FALSE(mapped.contains("libQt6")) << mapped.toStdString();
    EXPECT_TRUE(svg.endsWith("</svg>\n"));
}

TEST(Command, SaysWhyTheWindowProgramCannotStart)
{
    // A copy of the command alone, and one beside a window program that may
    // not be run: both name the file and the reason, with status 2. The
    // copy without a window program still draws by itself.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* folder;
        bool bWindowProgram;
        const char* expected;
    };
    const Case cases[] = {
        // Where the package puts it from the command's folder, by its plain
        // path (the folder's "../lib/korvalith" resolved).
        {"alone", false, "/lib/korvalith/korvalith-window\"을(를) 실행할 수 없습니다. 파일이나 폴더가 없습니다."},
        {"notrun", true, "/notrun/korvalith-window\"을(를) 실행할 수 없습니다. 접근 권한이 없습니다."},
    };
    for (const Case& c : cases) {
        const QString folder = dir.filePath(QString::fromUtf8(c.folder));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(kCommand, folder + "/korvalith"));
        if (c.bWindowProgram) {
            // Readable, not executable: even root may not run it.
            ASSERT_TRUE(QFile::copy(kWindowProgram, folder + "/korvalith-window"));
            ASSERT_TRUE(QFile::setPermissions(folder + "/korvalith-window", QFile::ReadOwner | QFile::WriteOwner));
        }
        for (const QStringList& args : {QStringList{}, QStringList{"--seed", "1", "--render", "tree.png"}}) {
            const ProgramRun run = RunProgram(folder + "/korvalith", args, dir, QStringLiteral("unused.svg"));
            EXPECT_EQ(run.nExit, 2) << c.folder;
            EXPECT_TRUE(run.out.isEmpty());
            const QString err = QString::fromUtf8(run.err);
            EXPECT_TRUE(err.startsWith(QStringLiteral("korvalith: 프로그램 파일 \""))) << err.toStdString();
            EXPECT_TRUE(err.endsWith(dir.path() + QString::fromUtf8(c.expected) + "\n")) << err.toStdString();
            EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
        }
        const ProgramRun dump = RunProgram(folder + "/korvalith", {"--seed", "1", "--insert", "20", "--dump"}, dir, "unused.svg");
        EXPECT_EQ(dump.nExit, 0) << c.folder << ": " << dump.err.toStdString();
        EXPECT_EQ(dump.out, RunProgram(kWindowProgram, {"--seed", "1", "--insert", "20", "--dump"}, dir, "unused.svg").out);
    }
}

TEST(Command, NamesItselfAsTheApplicationDoes)
{
    // The command registers the application's name without its resources:
    // the name the resources give the window program.
    CString strTitle;
    ASSERT_TRUE(AfxLoadString(strTitle, AFX_IDS_APP_TITLE));
    EXPECT_EQ(strTitle, CString(kKorvalithAppName));
}

// --help lists the options, the platform's and the program's, in one list,
// and then says what applies in which order, with an example.
TEST(Command, TheHelpSaysTheOrderOfTheEditsAfterTheOptions)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.start(kCommand, {QStringLiteral("--help")});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    const std::string help = process.readAllStandardOutput().toStdString();
    const std::size_t nDump = help.find("\n  --dump ");
    const std::size_t nLastOption = help.find("\n  --                    ");
    const std::size_t nOrder = help.find("\n--insert, --keys, --delete, --find는 첫 키 다음에 주어진 차례대로 적용됩니다.\n");
    const std::size_t nExample = help.find("\n보기:\n  korvalith --seed 1 ");
    ASSERT_NE(nDump, std::string::npos) << help;
    EXPECT_LT(nDump, nLastOption) << help;
    ASSERT_NE(nOrder, std::string::npos) << help;
    EXPECT_GT(nOrder, nLastOption) << help;
    ASSERT_NE(nExample, std::string::npos) << help;
    EXPECT_GT(nExample, nOrder) << help;
}

// A dump, the help or the version that cannot be written is a failure: one
// line saying why, status 2, from the command and from the window program
// alike.
TEST(Command, ADumpThatCannotBeWrittenFails)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    const QStringList answers[] = {{"--seed", "1", "--insert", "200", "--dump"}, {"--help"}, {"--version"}};
    for (const QStringList& args : answers) {
        for (const QString& program : {kCommand, kWindowProgram}) {
            SCOPED_TRACE((program + u' ' + args.join(u' ')).toStdString());
            QProcess process;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("QT_QPA_PLATFORM", "offscreen");
            process.setProcessEnvironment(env);
            process.setStandardOutputFile(QStringLiteral("/dev/full"));
            process.start(program, args);
            ASSERT_TRUE(process.waitForFinished(60000));
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(process.exitCode(), 2);
            const QString err = QString::fromUtf8(process.readAllStandardError());
            EXPECT_TRUE(err.contains(QStringLiteral("표준 출력에 쓸 수 없습니다"))) << err.toStdString();
            EXPECT_TRUE(err.contains(AfxErrnoText(ENOSPC).ToUtf8().c_str())) << err.toStdString();
            EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
        }
    }
}

namespace {

struct ClosedRun {
    int nStatus = -1; // the wait status; -1 when it did not end in time
    std::string err;
    std::string fds[3]; // what descriptors 0-2 were while it ran (windowed runs)
};

// Runs the program with descriptors 0 and 1 closed and 2 a pipe (or closed
// too), as a shell's "<&- >&- 2>&-" starts it. With bWaitForWindow the
// program is looked at while it runs its window, then asked to end.
ClosedRun RunWithDescriptorsClosed(const QString& program, const std::vector<std::string>& args, bool bCloseErr,
                                   bool bWaitForWindow, const std::string& home)
{
    ClosedRun run;
    int fdErr[2];
    if (::pipe2(fdErr, O_CLOEXEC) != 0)
        return run;
    const std::string path = program.toStdString();
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        ::dup2(fdErr[1], 2);
        ::close(0);
        ::close(1);
        if (bCloseErr)
            ::close(2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fdErr[1]);
    if (bWaitForWindow) {
        // The window is up once the program has a few files of its own open.
        const std::string fdFolder = "/proc/" + std::to_string(pid) + "/fd";
        for (int nTry = 0; nTry < 300; ++nTry) {
            if (QDir(QString::fromStdString(fdFolder)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size() > 8)
                break;
            ::usleep(20000);
        }
        ::usleep(300000);
        for (int fd = 0; fd < 3; ++fd) {
            char sz[PATH_MAX] = {};
            const ssize_t n = ::readlink((fdFolder + "/" + std::to_string(fd)).c_str(), sz, sizeof sz - 1);
            run.fds[fd] = n > 0 ? std::string(sz, static_cast<size_t>(n)) : "<closed>";
        }
        ::kill(pid, SIGTERM);
    }
    // Its errors until it ends, for at most 60 s (a sanitizer build on a
    // loaded machine takes seconds over a large picture; a hang takes all).
    pollfd pfd{fdErr[0], POLLIN, 0};
    char buf[4096];
    for (int nWaited = 0; nWaited < 60000;) {
        if (::poll(&pfd, 1, 100) == 0) {
            nWaited += 100;
            continue;
        }
        const ssize_t n = ::read(fdErr[0], buf, sizeof buf);
        if (n <= 0)
            break;
        run.err.append(buf, static_cast<size_t>(n));
    }
    ::close(fdErr[0]);
    int nStatus = 0;
    for (int nTry = 0; nTry < 1000 && ::waitpid(pid, &nStatus, WNOHANG) == 0; ++nTry)
        ::usleep(10000);
    if (::waitpid(pid, &nStatus, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &nStatus, 0);
        return run;
    }
    run.nStatus = nStatus;
    return run;
}

} // namespace

// Started without its standard descriptors, neither program lets its own
// files take their places: standard output that was closed stays a place
// nothing can be written to, /dev/stdout too, and a large picture for it
// neither hangs nor goes into the program's own pipes.
TEST(Command, ClosedStandardDescriptorsStayClosedToWriting)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const std::string strHome = home.path().toStdString();
    const std::string kBadDescriptor = AfxErrnoText(EBADF).ToUtf8();
    const struct {
        const char* pszWhat;
        QString program;
        std::vector<std::string> args;
        const char* pszErr; // what stderr says, besides the reason
    } cases[] = {
        {"a large picture for /dev/stdout", kCommand, {"--insert", "1000", "--render", "/dev/stdout"}, "/dev/stdout"},
        {"a small picture for /dev/stdout", kCommand, {"--insert", "3", "--render", "/dev/stdout"}, "/dev/stdout"},
        {"a picture for /dev/fd/1", kCommand, {"--insert", "3", "--render", "/dev/fd/1"}, "/dev/fd/1"},
        {"a dump", kCommand, {"--insert", "3", "--dump"}, "표준 출력에 쓸 수 없습니다"},
        {"a PNG picture for /dev/stdout", kWindowProgram, {"--insert", "30", "--render", "/dev/stdout"}, "/dev/stdout"},
        {"the window program's dump", kWindowProgram, {"--insert", "3", "--dump"}, "표준 출력에 쓸 수 없습니다"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        const ClosedRun run = RunWithDescriptorsClosed(c.program, c.args, false, false, strHome);
        EXPECT_NE(run.nStatus, -1) << "it did not end";
        if (run.nStatus == -1)
            continue;
        EXPECT_TRUE(WIFEXITED(run.nStatus) && WEXITSTATUS(run.nStatus) == 2) << run.nStatus << " " << run.err;
        EXPECT_NE(run.err.find(c.pszErr), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(kBadDescriptor), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // A window started with none of the three: the toolkit's files (the
    // display's connection first) come after them.
    const ClosedRun window = RunWithDescriptorsClosed(kWindowProgram, {}, true, true, strHome);
    for (const std::string& fd : window.fds)
        EXPECT_EQ(fd, "/dev/null");
    EXPECT_EQ(window.err, "");
}

TEST(Command, APrintFromTheCommandLineThatFailsSaysWhyOnStandardErrorAndEnds)
{
    // Under the offscreen platform nobody could close a message box: a
    // failing print waited for ever. Each failure is one line on standard
    // error, naming what failed and why, and the status is 1.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString doc = dir.filePath(QStringLiteral("tree.kvl"));
    QFile(doc).open(QIODevice::WriteOnly);
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    const QString noFolder = dir.filePath(QStringLiteral("no/such/folder/out.pdf"));
    const QString noDoc = dir.filePath(QStringLiteral("missing.kvl"));
    const struct {
        QStringList args;
        int nExit;
        QStringList told; // what the line on standard error names
    } cases[] = {
        {{"-pt", pdf, doc}, 0, {}},
        {{"-pt", noFolder, doc}, 1, {noFolder, QString::fromUtf8("쓸 수 없습니다."), QString::fromUtf8("없습니다.")}},
        {{"-pt", "korvalith-no-such-printer", doc},
         1,
         {"korvalith-no-such-printer", QString::fromUtf8("이 이름의 프린터가 없습니다.")}},
        // The tests' own empty printing system has no printer at all.
        {{"-p", doc}, 1, {QString::fromUtf8("사용할 수 있는 프린터가 없습니다.")}},
        {{"-p", noDoc}, 1, {noDoc, QString::fromUtf8("파일이나 폴더가 없습니다.")}},
        {{"-pt", pdf, noDoc}, 1, {noDoc}},
    };
    for (const auto& c : cases) {
        const std::string line = c.args.join(' ').toStdString();
        QFile::remove(pdf);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", dir.path());
        env.insert("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")));
        process.setProcessEnvironment(env);
        process.start(kCommand, c.args);
        ASSERT_TRUE(process.waitForStarted()) << line;
        if (!process.waitForFinished(15000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "did not end: " << line;
            continue;
        }
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << line;
        EXPECT_EQ(process.exitCode(), c.nExit) << line << "\n" << err.toStdString();
        EXPECT_EQ(QFileInfo(pdf).isFile(), c.nExit == 0) << line;
        if (c.told.isEmpty()) {
            EXPECT_TRUE(err.isEmpty()) << line << "\n" << err.toStdString();
            continue;
        }
        // One line, the command's name first.
        EXPECT_TRUE(err.startsWith(QStringLiteral("korvalith: "))) << err.toStdString();
        EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
        for (const QString& word : c.told)
            EXPECT_TRUE(err.contains(word)) << line << "\n" << err.toStdString() << "\nwants " << word.toStdString();
    }
}
