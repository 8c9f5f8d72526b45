/*
 * Checks the tree-drawing command line from its arguments to what it leaves behind. Nearly all
 * tests pass a list of arguments to RunCli and judge the exit status, the output and error text,
 * and the files in a temporary folder. One also reads the parsed options directly, and another
 * starts the built program as a separate process, where a window that opens by mistake shows up as
 * a process that does not end. Status 0 means the dump or picture was made, 2 a refusal with one
 * line on the error stream, and kDrawStartWindow that neither was asked for.
 */
#include "drawcli.h"
#include "drawcli_run.h"
#include "tree_colours.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

TEST(DrawCommandLine, BadArgumentsGetOneMessageAndStatusTwo)
{
    QTemporaryDir dir;
    // The arguments here are well formed, so the refusal has to come from the attempt to write
    // into a folder that does not exist.
    const std::string missingDir = dir.filePath("no/such/folder/tree.png").toStdString();
    struct Case {
        std::vector<std::string> args;
        const char* messagePart;
    };
    // The numeric cases sit just outside the limits: 4294967296 is 2^32, one more than the largest
    // 32-bit seed. The repeated options include --seed=1 followed by --seed 1, so both spellings
    // must count as the same option even when the values agree.
    const Case cases[] = {
        {{"--frobnicate"}, "알 수 없는 옵션입니다: --frobnicate"},
        {{"--seed"}, "--seed 옵션에 값이 필요합니다."},
        {{"--seed", "abc", "--dump"}, "숫자가 아닙니다"},
        {{"--seed", "12x", "--dump"}, "숫자가 아닙니다"},
        {{"--seed", "-1", "--dump"}, "숫자가 아닙니다"},
        {{"--seed", "4294967296", "--dump"}, "숫자가 아닙니다"},
        {{"--insert", "-5", "--dump"}, "--insert: \"-5\"은(는) 0부터 2147483647까지의 횟수가 아닙니다."},
        {{"--insert", "", "--dump"}, "횟수가 아닙니다"},
        {{"--insert"}, "--insert 옵션에 값이 필요합니다."},
        {{"--render"}, "--render 옵션에 값이 필요합니다."},
        {{"--render", "tree.bmp"}, "확장자(.png, .svg, .pdf)로 끝나지 않습니다"},
        {{"--render", "tree"}, "확장자(.png, .svg, .pdf)로 끝나지 않습니다"},
        {{"--dump", "--seed", "1", "--seed", "2"}, "두 번 이상 주어졌습니다"},
        {{"--dump", "--seed=1", "--seed", "1"}, "--seed: 두 번 이상 주어졌습니다"},
        {{"--render", "a.svg", "--render", "b.svg"}, "--render: 두 번 이상 주어졌습니다"},
        {{"--render", missingDir}, "에 쓸 수 없습니다. 파일이나 폴더가 없습니다."},
    };
    for (const Case& c : cases) {
        const CliRun r = RunCli(c.args);
        EXPECT_EQ(r.nExit, 2) << c.messagePart;
        EXPECT_NE(r.err.find(c.messagePart), std::string::npos) << r.err;
        // The first newline must also be the last character, which allows exactly one line. Empty
        // text would satisfy this too, since npos equals size_t(0) - 1, so the search above is
        // what proves that a message came.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    // A refused render must not create the missing folders of its path.
    EXPECT_FALSE(QDir(dir.filePath("no")).exists());
}

TEST(DrawCommandLine, WithoutRenderOrDumpTheWindowStarts)
{
    EXPECT_EQ(RunCli({"--seed", "3", "--insert", "4"}).nExit, kDrawStartWindow);
    // Both values are at the edge of their range: the largest 32-bit seed, and zero insertions,
    // which is a valid count and not an error.
    const CKorvalithCommandLineInfo options =
        ParseKorvalithCommandLine({"--seed", "4294967295", "--insert", "0", "file.kvl"});
    EXPECT_TRUE(options.m_strError.IsEmpty()) << options.m_strError.ToUtf8();
    EXPECT_TRUE(options.m_bSeed);
    EXPECT_EQ(options.m_dwSeed, 4294967295u);
    EXPECT_EQ(options.m_nInsert, 0);
    EXPECT_EQ(options.m_strFileName, u"file.kvl");
    EXPECT_EQ(options.m_nShellCommand, CCommandLineInfo::FileOpen);
    EXPECT_FALSE(options.DrawsWithoutWindow());
}

TEST(DrawCommandLine, DumpPrintsOneLinePerLevel)
{
    const CliRun one = RunCli({"--seed", "7", "--dump"});
    EXPECT_EQ(one.nExit, 0);
    // One leaf with one key.
    ASSERT_EQ(one.out.size() > 2, true);
    EXPECT_EQ(one.out.front(), '[');
    // The first newline being the last character means a single level, so the root is itself the
    // leaf.
    EXPECT_EQ(one.out.find('\n'), one.out.size() - 1);

    const CliRun many = RunCli({"--seed", "42", "--insert", "200", "--dump"});
    EXPECT_EQ(many.nExit, 0);
    std::istringstream lines(many.out);
    std::string line;
    int nLevels = 0;
    size_t nLastNodes = 0;
    while (std::getline(lines, line)) {
        ++nLevels;
        EXPECT_EQ(line.front(), '[');
        EXPECT_EQ(line.back(), ']');
        EXPECT_EQ(line.find("  "), std::string::npos);
        EXPECT_EQ(line.find("[ "), std::string::npos);
        // Each node opens with one bracket, so this counts the nodes of a level. It is overwritten
        // on each pass and ends up holding the count for the leaves.
        nLastNodes = static_cast<size_t>(std::count(line.begin(), line.end(), '['));
    }
    EXPECT_EQ(nLevels, 4); // the first line is the root, the last the leaves
    EXPECT_GT(nLastNodes, 30u);
    // The same seed and count must give the same text on every run.
    EXPECT_EQ(RunCli({"--seed", "42", "--insert", "200", "--dump"}).out, many.out);
}

TEST(DrawCommandLine, RenderMakesARealPicture)
{
    QTemporaryDir dir;
    const QString png = dir.filePath("tree.png");
    const CliRun r = RunCli({"--seed", "42", "--insert", "200", "--render", png.toStdString()});
    ASSERT_EQ(r.nExit, 0) << r.err;
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    // Three columns: the root, one index level... the leaves end at x = 50 * col + 170.
    EXPECT_GE(image.width(), 280);
    EXPECT_GT(image.height(), 1000);
    // The index and leaf outlines and dark text on white.
    int nBlue = 0, nRed = 0, nDark = 0;
    for (int y = 0; y < image.height(); y += 1)
        for (int x = 0; x < image.width(); ++x) {
            // Outlines are matched by exact colour and before the dark test, so no outline pixel
            // is counted as text. Text is matched by a threshold, which also takes in shades near
            // black.
            const QColor c = image.pixelColor(x, y);
            if (c == QtColour(kTreeIndexColour))
                ++nBlue;
            else if (c == QtColour(kTreeLeafColour))
                ++nRed;
            else if (c.red() < 80 && c.green() < 80 && c.blue() < 80)
                ++nDark;
        }
    EXPECT_GT(nBlue, 1000);
    EXPECT_GT(nRed, 10000);
    EXPECT_GT(nDark, 5000);
    // Only the picture is left in the folder: no temporary file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"tree.png"});
}

TEST(DrawCommandLine, RenderWritesSvgAndPdfByExtension)
{
    QTemporaryDir dir;
    // The upper-case PDF checks that the case of the extension does not matter.
    for (const char* name : {"tree.svg", "tree.PDF"}) {
        const QString path = dir.filePath(name);
        const CliRun r = RunCli({"--seed", "1", "--insert", "30", "--render", path.toStdString()});
        ASSERT_EQ(r.nExit, 0) << r.err;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Both signatures, <?xml and %PDF-, are five bytes long.
        const QByteArray head = file.read(5);
        EXPECT_TRUE(head.startsWith(QString(name).endsWith("svg") ? "<?xml" : "%PDF-")) << head.constData();
    }
}

TEST(DrawCommandLine, AFailedRenderKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tree.png");
    {
        // The end of this block closes the file, so its bytes are on disk before the command runs.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    // A folder where the file should be: nothing can be written there.
    const QString blocked = dir.filePath("blocked.png");
    ASSERT_TRUE(QDir().mkdir(blocked));
    EXPECT_EQ(RunCli({"--render", blocked.toStdString()}).nExit, 2);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("old"));
    // QDir::Files passes over the folder blocked.png, so the list shows only tree.png unless the
    // failed render left another visible file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"tree.png"});
}

TEST(DrawCommandLine, TheProgramRefusesBadDrawingValuesBeforeItStarts)
{
    // The real program, as a user starts it: a bad value must end it with one
    // Korean message and status 2, never open the window or end with 0.
    const QString program = QStringLiteral(KORVALITH_BINARY_DIR "/src/app/korvalith");
    const std::vector<QStringList> cases = {
        {"--seed", "x"},           {"--seed", "99999999999"}, {"--insert", "-5"},
        {"--insert", "1e9"},       {"--render", "x.bmp"},     {"--seed", "1", "--insert"},
        {"--render", "x.png", "--bogus"},
    };
    for (const QStringList& args : cases) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With the offscreen platform the program needs no display, so a window opened by mistake
        // keeps it running until the wait below gives up, instead of failing for want of a screen.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.start(program, args);
        ASSERT_TRUE(process.waitForStarted());
        // After 20 seconds the process is killed and waited for, so that it has ended before its
        // QProcess is destroyed. The remaining cases still run.
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "still running (a window opened?): " << args.join(' ').toStdString();
            continue;
        }
        // The exit code means something only after a normal exit, so a crash is told apart first.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << args.join(' ').toStdString();
        EXPECT_EQ(process.exitCode(), 2) << args.join(' ').toStdString();
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_TRUE(err.contains(QStringLiteral("korvalith: "))) << err.toStdString();
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    }
}

TEST(DrawCommandLine, InsertingStopsOnceTheTreeCanNoLongerChangeWithTheSameResult)
{
    // The command draws keys from 0 to 999: once all are in, more insertions
    // change nothing. The largest count there is must give what a count that
    // just fills the tree gives, and end (it used to run for minutes).
    for (const char* pszSeed : {"1", "7", "4242"}) {
        SCOPED_TRACE(pszSeed);
        // With 40000 draws from 1000 keys, a given key is missed with a chance of about
        // 0.999^40000, or e^-40, so the tree is as good as certainly full.
        const CliRun full = RunCli({"--seed", pszSeed, "--insert", "40000", "--dump"});
        const CliRun most = RunCli({"--seed", pszSeed, "--insert", "2147483647", "--dump"});
        ASSERT_EQ(full.nExit, 0);
        EXPECT_EQ(most.nExit, 0);
        EXPECT_EQ(most.out, full.out);
        // The leaves hold every key once.
        const std::string leaves = full.out.substr(full.out.rfind('\n', full.out.size() - 2) + 1);
        std::istringstream words(leaves);
        std::string word;
        int nKeys = 0;
        // Splitting at white space leaves the brackets attached to the keys: [5 15] [25] gives
        // three words, one for each key.
        for (; words >> word; ++nKeys) {
        }
        EXPECT_EQ(nKeys, 1000);
    }
}
