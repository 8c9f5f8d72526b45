// The terminal's chosen keys, finds, steps and orders: through the drawing
// options as the window program runs them and through the command itself,
// against the independent model of the tree.
#include "../tree/tree_model.h"
#include "alloc_counter.h"
#include "drawcli.h"
#include "drawcli_run.h"
#include "gdiobj.h"
#include "toolkitrenderfile.h"
#include "treeshape.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <climits>
#include <sys/stat.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The command itself, in an environment of its own (the sanitizers'
// settings only), with stdin given.
CliRun RunCommand(const QStringList& args, const QByteArray& input = QByteArray())
{
    QProcess process;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment env;
    for (const QString& name : {QStringLiteral("ASAN_OPTIONS"), QStringLiteral("LSAN_OPTIONS"), QStringLiteral("UBSAN_OPTIONS")})
        if (system.contains(name))
            env.insert(name, system.value(name));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(KORVALITH_BINARY_DIR "/src/app/korvalith"), args);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(20000);
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

// The first key of --seed 1 (the document's first insertion).
int FirstKeyOfSeed1()
{
    const CliRun r = RunCli({"--seed", "1", "--dump"});
    return std::stoi(r.out.substr(1));
}

std::string ModelDump(int nOrder, const std::vector<int>& keys)
{
    CTreeModel model(nOrder);
    for (int nKey : keys)
        model.Insert(nKey);
    return model.Dump() + "\n";
}

} // namespace

// Chosen keys at every order the terminal takes: the dump is the model's
// tree of the first key and then the keys in the order written.
TEST(DrawCommandLineKeys, KeysAtEveryOrderDumpTheModelsTree)
{
    const int nFirst = FirstKeyOfSeed1();
    const std::vector<int> keys = {INT_MIN, INT_MAX, 5, 15, 25, 35, 45, -7, 0, 1000, 999, -1000000, 3, 4, 6};
    std::vector<int> all{nFirst};
    all.insert(all.end(), keys.begin(), keys.end());
    for (int i = 100; i < 160; ++i)
        all.push_back(i * 37 % 1000 - 500);
    std::string list;
    for (std::size_t i = 1; i < all.size(); ++i) {
        list += i > 1 ? "," : "";
        list += std::to_string(all[i]);
    }
    for (int nOrder = 3; nOrder <= 16; ++nOrder) {
        const CliRun r = RunCli({"--seed", "1", "--order", std::to_string(nOrder), "--keys", list, "--dump"});
        ASSERT_EQ(r.nExit, 0) << r.err;
        EXPECT_EQ(r.out, ModelDump(nOrder, all)) << "order " << nOrder;
    }
}

// --insert, --keys and --find apply in the order given.
TEST(DrawCommandLineKeys, EditsApplyInTheOrderGiven)
{
    const CliRun r =
        RunCli({"--seed", "1", "--keys", "2000", "--insert", "3", "--keys", "3000-3002", "--steps", "--dump"});
    ASSERT_EQ(r.nExit, 0) << r.err;
    // The keys of the steps' captions, in order.
    std::vector<int> keys;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t nAt = line.find(": 키 ");
        if (line.rfind("단계 ", 0) == 0 && nAt != std::string::npos)
            keys.push_back(std::stoi(line.substr(nAt + std::string(": 키 ").size())));
    }
    ASSERT_EQ(keys.size(), 8u) << r.out;
    EXPECT_EQ(keys[0], FirstKeyOfSeed1());
    EXPECT_EQ(keys[1], 2000);
    for (int i = 2; i < 5; ++i)
        EXPECT_TRUE(keys[static_cast<std::size_t>(i)] >= 0 && keys[static_cast<std::size_t>(i)] < 1000);
    EXPECT_EQ(std::vector<int>(keys.begin() + 5, keys.end()), (std::vector<int>{3000, 3001, 3002}));

    // A find between two lists sees the first only.
    const CliRun find = RunCli({"--seed", "1", "--keys", "5000", "--find", "6000", "--keys", "6000", "--find", "6000",
                                "--dump"});
    ASSERT_EQ(find.nExit, 0) << find.err;
    const std::size_t nMissing = find.out.find("키 6000은(는) 없습니다. 노드 1개를 거쳤습니다.");
    const std::size_t nFound = find.out.find("키 6000을(를) 찾았습니다. 노드 1개를 거쳤습니다.");
    EXPECT_NE(nMissing, std::string::npos) << find.out;
    EXPECT_NE(nFound, std::string::npos) << find.out;
    EXPECT_LT(nMissing, nFound);
}

TEST(DrawCommandLineKeys, FindDumpsThePathFromTheRoot)
{
    std::vector<int> all{FirstKeyOfSeed1()};
    for (int nKey = -200; nKey <= 200; nKey += 10)
        all.push_back(nKey);
    CTreeModel model(5);
    for (int nKey : all)
        model.Insert(nKey);
    std::string list;
    for (std::size_t i = 1; i < all.size(); ++i) {
        list += i > 1 ? " " : "";
        list += std::to_string(all[i]);
    }
    for (int nKey : {-200, 0, 5, 200, 201, INT_MIN, INT_MAX}) {
        bool bFound = false;
        std::string expected;
        for (const std::string& node : model.Path(nKey, bFound))
            expected += node + "\n";
        const CliRun r =
            RunCli({"--seed", "1", "--order", "5", "--keys", list, "--find", std::to_string(nKey), "--dump"});
        ASSERT_EQ(r.nExit, 0) << r.err;
        EXPECT_EQ(r.out.substr(0, expected.size()), expected) << nKey;
        EXPECT_NE(r.out.find(bFound ? "찾았습니다" : "없습니다"), std::string::npos) << r.out;
    }
}

// A fault in any token, option or pattern: status 2, one line naming it,
// nothing printed and no file written (the lists are read first).
TEST(DrawCommandLineKeys, BadKeysOrdersAndPatternsWriteNothing)
{
    QTemporaryDir dir;
    const std::string out = dir.filePath("out-%d.svg").toStdString();
    const std::string picture = dir.filePath("tree.svg").toStdString();
    const std::string missing = dir.filePath("no-such-list").toStdString();
    QFile bad(dir.filePath("bad-list"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("1 2\n3-1\n");
    bad.close();
    const struct {
        std::vector<std::string> args;
        const char* pszPart;
    } cases[] = {
        {{"--keys", "5,abc", "--dump"}, "\"abc\"은(는) 키가 아닙니다"},
        {{"--keys", "2147483648", "--render", picture}, "\"2147483648\"은(는) 키의 범위"},
        {{"--keys", "10-1", "--render", picture}, "\"10-1\"은(는) 처음이 끝보다 큰 범위입니다"},
        {{"--keys", "", "--render", picture}, "키가 없습니다"},
        {{"--keys", "@" + missing, "--render", picture}, "을(를) 읽을 수 없습니다. 파일이나 폴더가 없습니다."},
        {{"--keys", "5", "--keys", std::string("@").append(bad.fileName().toStdString()), "--render", picture}, "\"3-1\""},
        {{"--find", "x", "--dump"}, "--find: \"x\""},
        {{"--find", "1-5", "--dump"}, "--find: \"1-5\""},
        {{"--order", "2", "--dump"}, "--order: \"2\"은(는) 3부터 16까지의 차수가 아닙니다."},
        {{"--order", "17", "--dump"}, "--order: \"17\""},
        {{"--order", "4", "--order", "5", "--dump"}, "두 번 이상"},
        {{"--steps", "--render", picture}, "%d나 %03d가 하나"},
        {{"--steps", "--render", dir.filePath("s-%d-%d.svg").toStdString()}, "%d나 %03d가 하나"},
        {{"--steps", "--render", dir.filePath("s-%x.svg").toStdString()}, "%d나 %03d가 하나"},
        {{"--steps"}, "--steps은(는) --render나 --dump와 함께 씁니다."},
        {{"--order", "5"}, "--order은(는) --render나 --dump와 함께 씁니다."},
        {{"--layout", "trees", "--render", picture}, "--layout: \"trees\"은(는) 그림의 배치(tree 또는 columns)가 아닙니다."},
        {{"--layout", "tree", "--layout", "tree", "--render", picture}, "두 번 이상"},
        {{"--layout", "tree", "--dump"}, "--layout은(는) --render와 함께 씁니다."},
    };
    for (const auto& c : cases) {
        const CliRun r = RunCli(c.args);
        EXPECT_EQ(r.nExit, 2) << c.pszPart;
        EXPECT_NE(r.err.find(c.pszPart), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "only the list written by the test";
}

// A list from a file or standard input is read while it is a key list and
// fits in memory; beyond that, and for a list too large to insert, one line
// names the list's file and the reason, nothing is printed and the status is 2.
TEST(DrawCommandLineKeys, ListsThatAreNoKeyListsOrDoNotFitAreRefusedByName)
{
    QTemporaryDir dir;
    const auto Write = [&](const char* pszName, const QByteArray& bytes) {
        QFile file(dir.filePath(QString::fromUtf8(pszName)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return "@" + file.fileName();
    };
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const struct {
        QStringList args;
        QByteArray input;
        const char* pszPart;
    } cases[] = {
        // 2^32 keys want some 400 GB.
        {{"--keys", "-2147483648-2147483647", "--dump"}, {}, "--keys: 키 4294967296개는 메모리에 담을 수 없습니다. 약 "},
        {{"--keys", "1", "--delete", "-2147483648-2147483647", "--dump"}, {}, "--delete: 키 4294967296개는 메모리에"},
        {{"--keys", "@/dev/zero", "--dump"}, {}, "--keys: \"/dev/zero\": 1번째 바이트 0x00은(는) 키 목록에 올 수 없습니다."},
        {{"--keys", "-", "--dump"}, QByteArray("1 2\0 3", 6), "--keys: 표준 입력: 4번째 바이트 0x00은(는)"},
        {{"--keys", Write("latin1", "1 2=Citro\xEBn 3"), "--dump"}, {}, "\": 10번째 바이트 0xEB부터 UTF-8 텍스트가 아닙니다."},
        {{"--keys", Write("cut", "1 2=\xEC\x9D"), "--dump"}, {}, "\": 5번째 바이트 0xEC부터 UTF-8 텍스트가 아닙니다."},
        {{"--keys", Write("overlong", "1 \xC0\xB1"), "--dump"}, {}, "\": 3번째 바이트 0xC0부터 UTF-8"},
        {{"--keys", Write("long", "1 2=" + QByteArray(2 << 20, 'x')), "--dump"}, {}, "\": 3번째 바이트에서 시작하는 항목이 1.0 MB보다 깁니다."},
        {{"--delete", Write("escape", "1 \x1b[0m"), "--dump"}, {}, "--delete: \""},
        {{"--keys", "@" + dir.path(), "--dump"}, {}, "\"을(를) 읽을 수 없습니다. 파일이 아니라 폴더입니다."},
        {{"--keys", "@/dev/null", "--dump"}, {}, "--keys: \"/dev/null\": 키가 없습니다."},
    };
    for (const auto& c : cases) {
        const CliRun r = RunCommand(c.args, c.input);
        EXPECT_EQ(r.nExit, 2) << c.pszPart;
        EXPECT_NE(r.err.find(c.pszPart), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.pszPart;
    }
    // A FIFO is read as standard input is, once its writer comes.
    QProcess writer;
    writer.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo 7 8 9 > \"$0\""), fifo});
    const CliRun fromFifo = RunCommand({"--seed", "1", "--keys", "@" + fifo, "--find", "8", "--dump"});
    writer.waitForFinished();
    EXPECT_EQ(fromFifo.nExit, 0) << fromFifo.err;
    EXPECT_NE(fromFifo.out.find("키 8을(를) 찾았습니다."), std::string::npos) << fromFifo.out;
}

// A list file is read in pieces: a comma list without white space, a value
// across the pieces' boundary and a byte order mark read as one list would.
TEST(DrawCommandLineKeys, AListFileReadsTheSameAcrossItsPieces)
{
    QTemporaryDir dir;
    std::string commas;
    for (int nKey = 1; nKey <= 30000; ++nKey) {
        if (nKey > 1)
            commas += ',';
        commas += std::to_string(nKey);
    }
    const std::string value(70000, 'v');
    const struct {
        std::string bytes;
        long long nKeys;
        std::size_t nValueLength; // of the first token
    } cases[] = {
        {commas, 30000, 0},
        {"1=" + value + " 2=a,b\r\n3", 3, value.size()},
        {"\xEF\xBB\xBF" "5-9\n10=Volvo", 6, 0},
        {"\xEC\x9D\xB4=" + value, 0, 0}, // a token at fault: "이=..." is no key
    };
    for (const auto& c : cases) {
        QFile file(dir.filePath("list"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes.data(), static_cast<qint64>(c.bytes.size()));
        file.close();
        std::vector<CKeyToken> tokens;
        CString strError;
        std::string strOption(1, '@');
        strOption += file.fileName().toStdString();
        const bool bRead = ReadKeysOption(CString::FromUtf8(strOption), tokens, strError);
        EXPECT_EQ(bRead, c.nKeys > 0) << strError.ToUtf8();
        if (!bRead) {
            EXPECT_NE(strError.ToUtf8().find("은(는) 키가 아닙니다"), std::string::npos) << strError.ToUtf8();
            continue;
        }
        EXPECT_EQ(CountKeyTokens(tokens), c.nKeys);
        EXPECT_EQ(tokens.front().strValue.GetLength(), static_cast<int>(c.nValueLength));
    }
}

// Memory running out while a list goes in ends the run with one line naming
// the list and how far it went, status 2 and nothing printed.
TEST(DrawCommandLineKeys, AnInsertThatRunsOutOfMemoryStopsWithOneLine)
{
    const auto CountAllocations = [](const std::vector<std::string>& args) {
        alloc_counter::FailOwnAt(std::size_t(1) << 40);
        EXPECT_EQ(RunCli(args).nExit, 0);
        const std::size_t n = (std::size_t(1) << 40) - alloc_counter::OwnCountdown();
        alloc_counter::FailOwnAt(0);
        return n;
    };
    // The same run without the list: its start and its find, which the
    // list's batch comes between.
    const std::vector<std::string> before = {"--seed", "1", "--find", "5", "--dump"};
    std::vector<std::string> args = before;
    args.insert(args.begin() + 2, {"--keys", "-50000--1,1-100000"});
    CountAllocations(before); // what a first run does once (the catalogues, the locale)
    const std::size_t nBefore = CountAllocations(before);
    const std::size_t nAll = CountAllocations(args);
    // The tree's storage grows by blocks a quarter of what it holds, the
    // history by doubling.
    ASSERT_GT(nAll, nBefore + 50) << "the batch's own allocations";
    // In the batch of the list, early and half-way (the find after it goes
    // down more levels than in the run without it, a few allocations more).
    for (std::size_t nAt : {nBefore + (nAll - nBefore) / 4, nBefore + (nAll - nBefore) / 2}) {
        alloc_counter::FailOwnAt(nAt);
        const CliRun r = RunCli(args);
        alloc_counter::FailOwnAt(0);
        EXPECT_EQ(r.nExit, 2) << nAt;
        EXPECT_NE(r.err.find("--keys: 메모리가 부족해 키 "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("개를 넣은 뒤 멈췄습니다.\n"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

// --steps --dump: the tree after every insertion, the first key's included;
// --steps --render: one picture per step, through the command's SVG writer.
TEST(DrawCommandLineKeys, StepsDumpEveryTreeAndRenderOnePictureEach)
{
    const int nFirst = FirstKeyOfSeed1();
    const CliRun r = RunCli({"--seed", "1", "--keys", "5,15,25,35,45,25", "--steps", "--dump"});
    ASSERT_EQ(r.nExit, 0) << r.err;
    std::vector<int> keys{nFirst};
    std::string expected;
    const int added[] = {5, 15, 25, 35, 45, 25};
    CTreeModel model(4);
    model.Insert(nFirst);
    expected += "단계 1 / 7: 키 " + std::to_string(nFirst) + " 삽입\n" + model.Dump() + "\n";
    for (int i = 0; i < 6; ++i) {
        const CTreeModel::Result step = model.Insert(added[i]);
        expected += "단계 " + std::to_string(i + 2) + " / 7: 키 " + std::to_string(added[i]) + " 삽입";
        if (step.bDuplicate)
            expected += ", 이미 있는 키";
        if (step.nSplits)
            expected += ", 분할 " + std::to_string(step.nSplits) + "번";
        if (step.bNewRoot)
            expected += ", 새 루트";
        expected += '\n';
        expected += model.Dump();
        expected += '\n';
    }
    EXPECT_EQ(r.out, expected);

    QTemporaryDir dir;
    const CliRun pictures = RunCommand({"--seed", "1", "--keys", "5,15,25,35,45,25", "--steps", "--render",
                                        dir.filePath("step-%03d.svg")});
    ASSERT_EQ(pictures.nExit, 0) << pictures.err;
    const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    ASSERT_EQ(files.size(), 7) << files.join(' ').toStdString();
    EXPECT_EQ(files.front(), "step-001.svg");
    EXPECT_EQ(files.back(), "step-007.svg");
    // Each with its step's highlight: the entry's fill (amber) in every one.
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains(AfxColourHex(kTreeEntryFill).c_str())) << name.toStdString();
    }
}

// The list from a file and from standard input, KEY=VALUE included, through
// the command itself.
TEST(DrawCommandLineKeys, KeysFromAFileAndFromStandardInput)
{
    QTemporaryDir dir;
    QFile list(dir.filePath("keys.txt"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("5 15\n25=Volvo,Audi\n\n-3--1\n");
    list.close();
    const CliRun fromFile = RunCommand({"--seed", "1", "--keys", "@" + list.fileName(), "--dump"});
    const CliRun fromStdin = RunCommand({"--seed", "1", "--keys", "-", "--dump"}, "5 15\n25=Volvo,Audi\n\n-3--1\n");
    const CliRun inline_ = RunCommand({"--seed", "1", "--keys", "5,15,25,-3--1", "--dump"});
    ASSERT_EQ(fromFile.nExit, 0) << fromFile.err;
    EXPECT_EQ(fromFile.out, inline_.out);
    EXPECT_EQ(fromStdin.out, inline_.out);
    EXPECT_EQ(fromStdin.nExit, 0) << fromStdin.err;

    QTemporaryDir pictures;
    const CliRun bad = RunCommand({"--keys", "-", "--render", pictures.filePath("t.svg")}, "1 2 x3\n");
    EXPECT_EQ(bad.nExit, 2);
    EXPECT_NE(bad.err.find("--keys: 표준 입력: \"x3\"은(는) 키가 아닙니다."), std::string::npos) << bad.err;
    EXPECT_TRUE(QDir(pictures.path()).isEmpty());
}

// --layout tree: the picture is the tree's shape drawing of the same tree,
// pixel for pixel; with --steps every step's picture is one.
TEST(DrawCommandLineKeys, TheTreeLayoutDrawsTheShapeOfTheTree)
{
    QTemporaryDir dir;
    const std::string picture = dir.filePath("shape.png").toStdString();
    const CliRun r = RunCli({"--seed", "1", "--keys", "5=a 15=b 25=c 35=d 45=e -7=f", "--find", "25", "--layout", "tree",
                             "--render", picture});
    ASSERT_EQ(r.nExit, 0) << r.err;
    CKorvalithTree tree;
    tree.Insert(FirstKeyOfSeed1(), CString(u"Mercedez-Benz"), false);
    const char16_t* const values[] = {u"a", u"b", u"c", u"d", u"e", u"f"};
    const int keys[] = {5, 15, 25, 35, 45, -7};
    for (int i = 0; i < 6; ++i)
        tree.Insert(keys[i], CString(values[i]), false);
    const CTreeShape<4> shape = PlaceTreeShape(tree);
    const CTreeHighlight highlight = FindKey(tree, 25).MakeHighlight();
    CString strError;
    ASSERT_TRUE(AfxRenderPicture(
        CString::FromUtf8(dir.filePath("expected.png").toStdString()), shape.size,
        [&](CDC& dc) { DrawTreeShape(&dc, shape, &highlight); }, strError));
    const QImage image(QString::fromStdString(picture));
    EXPECT_EQ(image.size(), QSize(shape.size.cx, shape.size.cy));
    EXPECT_EQ(image, QImage(dir.filePath("expected.png")));

    const CliRun steps = RunCommand({"--seed", "1", "--keys", "5,15,25,35,45", "--steps", "--layout", "tree", "--render",
                                     dir.filePath("step-%d.svg")});
    ASSERT_EQ(steps.nExit, 0) << steps.err;
    for (int k = 1; k <= 6; ++k) {
        QFile file(dir.filePath(QStringLiteral("step-%1.svg").arg(k)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << k;
        const QByteArray svg = file.readAll();
        // Past the first step the tree has split: lines to the children.
        EXPECT_EQ(svg.contains("<line"), k > 4) << k;
    }
}

// --delete in the order of the other edits, each deletion a step; its list
// takes no values.
TEST(DrawCommandLineKeys, DeleteIsAStepInTheOrderGiven)
{
    const int nFirst = FirstKeyOfSeed1();
    const CliRun r = RunCli({"--seed", "1", "--keys", "-5,-4,-3,-2,-1", "--delete", "-1,-2,77", "--steps", "--dump"});
    ASSERT_EQ(r.nExit, 0) << r.err;
    EXPECT_NE(r.out.find("단계 7 / 9: 키 -1 삭제\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("단계 8 / 9: 키 -2 삭제, 빌림\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("단계 9 / 9: 키 77 삭제, 없는 키\n"), std::string::npos) << r.out;
    const CliRun last = RunCli({"--seed", "1", "--keys", "-5,-4,-3,-2,-1", "--delete", "-1,-2,77", "--dump"});
    EXPECT_EQ(last.out, r.out.substr(r.out.rfind("없는 키\n") + std::string("없는 키\n").size()));
    (void)nFirst;

    const CliRun bad = RunCli({"--delete", "5=Volvo", "--dump"});
    EXPECT_EQ(bad.nExit, 2);
    EXPECT_NE(bad.err.find("--delete: \"5=Volvo\""), std::string::npos) << bad.err;
}
