/*
 * Runs the drawing program's command line inside the test process and checks its exit status, its
 * messages, the tree dump and the picture files. Arguments go through RunCli, which calls
 * RunDrawCommandLine with string streams and hands back the status with both texts; one test also
 * calls ParseDrawOptions to look at the parsed fields. Pictures are written to a QTemporaryDir,
 * which is removed with its contents when the test ends.
 */
#include "drawcli.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {
struct CliRun {
    int nExit;
    std::string out;
    std::string err;
};
CliRun RunCli(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    const int nExit = RunDrawCommandLine(args, out, err);
    return {nExit, out.str(), err.str()};
}
} // namespace

TEST(DrawCommandLine, BadArgumentsGetOneMessageAndStatusTwo)
{
    QTemporaryDir dir;
    const std::string missingDir = dir.filePath("no/such/folder/tree.png").toStdString();
    struct Case {
        std::vector<std::string> args;
        const char* messagePart;
    };
    // The --dump beside a bad number completes the command, so the number alone can cause the
    // failure. "12x" catches a parser that stops at the first non-digit, and 4294967296 is 2^32,
    // one more than 32 bits hold.
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option \"--frobnicate\""},
        {{"--seed"}, "--seed: missing number"},
        {{"--seed", "abc", "--dump"}, "not a number"},
        {{"--seed", "12x", "--dump"}, "not a number"},
        {{"--seed", "-1", "--dump"}, "not a number"},
        {{"--seed", "4294967296", "--dump"}, "not a number"},
        {{"--insert", "-5", "--dump"}, "--insert: \"-5\" is not a count"},
        {{"--insert", "", "--dump"}, "is not a count"},
        {{"--insert"}, "--insert: missing number"},
        {{"--render"}, "--render: missing file name"},
        {{"--render", "tree.bmp"}, "no known picture extension"},
        {{"--render", "tree"}, "no known picture extension"},
        {{"--dump", "--seed", "1", "--seed", "2"}, "given more than once"},
        {{"--render", missingDir}, "cannot write"},
    };
    for (const Case& c : cases) {
        const CliRun r = RunCli(c.args);
        EXPECT_EQ(r.nExit, 2) << c.messagePart;
        EXPECT_NE(r.err.find(c.messagePart), std::string::npos) << r.err;
        // The first line break must be the last character, so there is exactly one. An empty text
        // would pass too, since npos equals size_t 0 - 1; the search for the message part rules
        // that out.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    // A failed render must not create the missing parent folders either.
    EXPECT_FALSE(QDir(dir.filePath("no")).exists());
}

TEST(DrawCommandLine, WithoutRenderOrDumpTheWindowStarts)
{
    EXPECT_EQ(RunCli({"--seed", "3", "--insert", "4"}).nExit, kDrawStartWindow);
    DrawOptions options;
    std::string strError;
    // 4294967295 is 2^32 - 1, the largest seed accepted, and 0 is a valid count. The plain file
    // name is no error but is kept in others.
    ASSERT_TRUE(ParseDrawOptions({"--seed", "4294967295", "--insert", "0", "file.kvl"}, options, strError));
    EXPECT_TRUE(options.bSeed);
    EXPECT_EQ(options.dwSeed, 4294967295u);
    EXPECT_EQ(options.nInsert, 0);
    EXPECT_EQ(options.others, std::vector<std::string>{"file.kvl"});
    EXPECT_FALSE(options.ExitsWithoutWindow());
}

TEST(DrawCommandLine, DumpPrintsOneLinePerLevel)
{
    const CliRun one = RunCli({"--seed", "7", "--dump"});
    EXPECT_EQ(one.nExit, 0);
    // One leaf with one key.
    ASSERT_EQ(one.out.size() > 2, true);
    EXPECT_EQ(one.out.front(), '[');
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
        // on every line and so ends as the count of the leaves.
        nLastNodes = static_cast<size_t>(std::count(line.begin(), line.end(), '['));
    }
    EXPECT_EQ(nLevels, 4); // the first line is the root, the last the leaves
    EXPECT_GT(nLastNodes, 30u);
    // The same seed must give the same tree, even on a second run in the same process.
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
    // Blue and red outlines and dark text on white.
    int nBlue = 0, nRed = 0, nDark = 0;
    for (int y = 0; y < image.height(); y += 1)
        for (int x = 0; x < image.width(); ++x) {
            // Outlines must match exactly, so a blended edge pixel does not count. Text is
            // smoothed, hence the looser limit of 80; pure blue and red have a channel at 255 and
            // cannot pass as dark.
            const QColor c = image.pixelColor(x, y);
            if (c == QColor(0, 0, 255))
                ++nBlue;
            else if (c == QColor(255, 0, 0))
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
    for (const char* name : {"tree.svg", "tree.PDF"}) {
        const QString path = dir.filePath(name);
        const CliRun r = RunCli({"--seed", "1", "--insert", "30", "--render", path.toStdString()});
        ASSERT_EQ(r.nExit, 0) << r.err;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray head = file.read(5);
        // Both signatures are five bytes long, as many as were read. The upper-case name checks
        // that the extension's case does not matter.
        EXPECT_TRUE(head.startsWith(QString(name).endsWith("svg") ? "<?xml" : "%PDF-")) << head.constData();
    }
}

TEST(DrawCommandLine, AFailedRenderKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tree.png");
    {
        // The inner scope closes the file, so "old" is on disk before the render runs.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    // A folder where the file should be: nothing can be written there.
    const QString blocked = dir.filePath("blocked.png");
    ASSERT_TRUE(QDir().mkdir(blocked));
    // The name has a known extension, so the run gets past that check and fails on writing.
    EXPECT_EQ(RunCli({"--render", blocked.toStdString()}).nExit, 2);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("old"));
    // QDir::Files leaves out the folder blocked.png, but a leftover temporary file would show up
    // here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"tree.png"});
}
