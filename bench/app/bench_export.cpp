// PNG export of a full tree (1000 keys, grown as the drawing benchmark grows
// it): the program's export (AfxRenderPicture to a .png file) beside today's
// way of writing it, kept here as the yardstick: the same drawing saved by
// Qt's PNG writer in full colour at its default compression, as the program
// wrote it before. Both files are read back and compared pixel for pixel.
// Beside them, Graphviz's `dot -Tpng` on the same tree (a record per node
// with its keys, and its values in the leaves, an edge to every child): the
// tool a person would otherwise draw such a tree with.
#include "bench_support.h"

#include "dc.h"
#include "korvalithdoc.h"
#include "korvalithview.h"
#include "qtpainterdc_p.h"
#include "toolkitrenderfile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <queue>
#include <string>
#include <vector>

namespace {

constexpr DWORD kSeed = 20261222;

void DrawView(CKorvalithView* pView, CDC& dc)
{
    pView->OnPrepareDC(&dc);
    pView->OnDraw(&dc);
}

CSize DrawingSize(CKorvalithView* pView)
{
    CDC dc;
    DrawView(pView, dc);
    return pView->GetTotalSize();
}

// The program's export.
bool ExportNow(CKorvalithView* pView, const QString& path)
{
    return ExportPicture(pView, path.toStdString());
}

// The export as it was: the same drawing in full colour, Qt's PNG writer at
// its default compression.
bool ExportAsBefore(CKorvalithView* pView, const QString& path)
{
    const CSize size = DrawingSize(pView);
    QImage image(size.cx, size.cy, QImage::Format_RGB32);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        CQtPainterBackend backend(&painter, CDC::kScreenDpi);
        CDC dc(&backend);
        DrawView(pView, dc);
        dc.AttachBackend(nullptr);
    }
    QSaveFile file(path); // written aside and renamed over, as the program did
    return file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
}

// The tree in Graphviz's language.
std::string DotOf(CKorvalithDoc* pDoc)
{
    using Node = CBPTreeNode<int, CString, 4>;
    using Index = CBPTreeIndex<int, CString, 4>;
    using Leaf = CBPTreeLeaf<int, CString, 4>;
    std::string out = "digraph bptree {\n  node [shape=record, fontname=\"NanumGothicCoding\", fontsize=10];\n";
    std::queue<std::pair<Node*, int>> nodes;
    int nNext = 0;
    nodes.push({pDoc->m_tree.GetRoot(), nNext++});
    while (!nodes.empty()) {
        const auto [pNode, nId] = nodes.front();
        nodes.pop();
        std::string label;
        for (int i = 0; i < pNode->m_nCount; ++i) {
            if (i > 0)
                label += '|';
            if (pNode->IsLeaf())
                label += "{" + std::to_string(pNode->m_Keys[i]) + "|" +
                         static_cast<Leaf*>(pNode)->m_Values[i].ToUtf8() + "}";
            else
                label += std::to_string(pNode->m_Keys[i]);
        }
        out += "  n" + std::to_string(nId) + " [label=\"" + label + "\"];\n";
        if (!pNode->IsLeaf()) {
            auto* pIndex = static_cast<Index*>(pNode);
            for (int i = 0; i <= pIndex->m_nCount; ++i) {
                out += "  n" + std::to_string(nId) + " -> n" + std::to_string(nNext) + ";\n";
                nodes.push({pIndex->m_pChild[i], nNext++});
            }
        }
    }
    return out + "}\n";
}

double TimeMs(const std::function<bool()>& run, bool& bOk)
{
    QElapsedTimer timer;
    timer.start();
    bOk = run() && bOk;
    return double(timer.nsecsElapsed()) / 1e6;
}

// Runs a program to its end; true when it ended with status 0.
bool RunWhole(const QString& program, const QStringList& args)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, args);
    return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QImage ReadBack(const QString& path)
{
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

} // namespace

int main(int argc, char** argv)
{
    PrepareHeadlessEnvironment();
    QGuiApplication app(argc, argv);
    const int nRuns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    BenchDocument bd(kSeed, 1000);
    QTemporaryDir dir;
    const QString now = dir.filePath("now.png");
    const QString before = dir.filePath("before.png");
    bool bOk = ExportNow(bd.pView, now) && ExportAsBefore(bd.pView, before); // warm-up: fonts, layouts
    std::vector<double> msNow, msBefore;
    for (int i = 0; i < nRuns; ++i) { // by turns
        msNow.push_back(TimeMs([&] { return ExportNow(bd.pView, now); }, bOk));
        msBefore.push_back(TimeMs([&] { return ExportAsBefore(bd.pView, before); }, bOk));
    }
    if (!bOk) {
        std::fprintf(stderr, "bench_export: an export failed\n");
        return 1;
    }
    const double dNow = Median(msNow), dBefore = Median(msBefore);
    const double kbNow = double(QFileInfo(now).size()) / 1000, kbBefore = double(QFileInfo(before).size()) / 1000;
    const QImage imageNow = ReadBack(now);
    const QImage imageBefore = ReadBack(before);
    const bool bSame = !imageNow.isNull() && imageNow == imageBefore;
    const bool bPalette = QImage(now).format() == QImage::Format_Indexed8;
    const CSize size = DrawingSize(bd.pView);
    std::printf("PNG export of %d keys, %ldx%ld, median of %d: now %.1f ms %.1f kB (%s), before %.1f ms %.1f kB; %s\n",
                CountKeys(bd.pDoc), static_cast<long>(size.cx), static_cast<long>(size.cy), nRuns, dNow, kbNow,
                bPalette ? "palette" : "full colour", dBefore, kbBefore, bSame ? "same pixels" : "PIXELS DIFFER");
    PrintFigure("PNG export, 1000 keys (full-colour Qt writer as before " + FormatUnit(dBefore, "ms") + ")",
                FormatUnit(dNow, "ms") + " (" + FormatRatio(dNow / dBefore) + ")", "<= 0.35x",
                Holds(dNow <= 0.35 * dBefore));
    PrintFigure("PNG size, 1000 keys (as before " + FormatUnit(kbBefore, "kB") + (bSame ? ", same pixels)" : ", PIXELS DIFFER)"),
                FormatUnit(kbNow, "kB") + " (" + FormatRatio(kbNow / kbBefore) + ")", "<= 0.4x, same pixels",
                Holds(bSame && kbNow <= 0.4 * kbBefore));

    const QString dot = QStandardPaths::findExecutable(QStringLiteral("dot"));
    if (dot.isEmpty()) {
        PrintFigure("PNG export against Graphviz dot -Tpng (dot is not installed)", "-", "<= 0.15x", "NO");
        return 0;
    }
    const QString dotFile = dir.filePath("tree.dot");
    {
        QFile file(dotFile);
        const std::string text = DotOf(bd.pDoc);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
            !file.flush()) {
            std::fprintf(stderr, "bench_export: cannot write %s\n", qPrintable(dotFile));
            return 1;
        }
    }
    const auto runDot = [&] {
        return RunWhole(dot, {QStringLiteral("-Tpng"), dotFile, QStringLiteral("-o"), dir.filePath("dot.png")});
    };
    // The program's export as a person runs it: the whole process of
    // "korvalith --render" drawing the same tree.
    const QString program = QStringLiteral(KORVALITH_PROGRAM);
    const QString whole = dir.filePath("whole.png");
    const auto runProgram = [&] {
        return RunWhole(program, {QStringLiteral("--seed"), QString::number(kSeed), QStringLiteral("--insert"),
                                  QString::number(bd.nInserts), QStringLiteral("--render"), whole});
    };
    bool bDotOk = runDot() && runProgram(); // warm-up
    std::vector<double> msDot, msWhole;
    for (int i = 0; i < std::max(3, nRuns / 3); ++i) { // by turns
        msDot.push_back(TimeMs(runDot, bDotOk));
        msWhole.push_back(TimeMs(runProgram, bDotOk));
    }
    if (!bDotOk) {
        std::fprintf(stderr, "bench_export: dot or the program failed\n");
        return 1;
    }
    const double dDot = Median(msDot);
    const double dWhole = Median(msWhole);
    const bool bWholeSame = ReadBack(whole) == imageNow;
    std::printf("dot -Tpng on the same tree: %.1f ms, %.1f kB; the program's whole --render: %.1f ms (%s)\n", dDot,
                double(QFileInfo(dir.filePath("dot.png")).size()) / 1000, dWhole,
                bWholeSame ? "the same pixels" : "PIXELS DIFFER");
    PrintFigure("PNG export against Graphviz dot -Tpng on the same tree with its values, both whole processes (" +
                    FormatUnit(dWhole, "ms") + " against " + FormatUnit(dDot, "ms") + ")",
                FormatRatio(dWhole / dDot), "<= 0.15x", Holds(bWholeSame && dWhole <= 0.15 * dDot));

    // The strongest general PNG optimizer a person would reach for: optipng
    // -o2 of the very same pixels (the program's file), its size and its time
    // as a whole process, against the program's file and whole export.
    const QString optipng = QStandardPaths::findExecutable(QStringLiteral("optipng"));
    if (optipng.isEmpty()) {
        PrintFigure("PNG size against optipng -o2 of the same pixels (optipng is not installed)", "did not run",
                    "<= 1.00x", "NO");
        PrintFigure("PNG export time against optipng -o2's (optipng is not installed)", "did not run", "<= 0.05x",
                    "NO");
        return 0;
    }
    const QString optimized = dir.filePath("optipng.png");
    const auto runOptipng = [&] {
        QFile::remove(optimized);
        return QFile::copy(now, optimized) &&
               RunWhole(optipng, {QStringLiteral("-o2"), QStringLiteral("-quiet"), optimized});
    };
    bool bOptOk = runOptipng();
    std::vector<double> msOpt;
    for (int i = 0; i < 3; ++i)
        msOpt.push_back(TimeMs(runOptipng, bOptOk));
    const bool bOptSame = bOptOk && ReadBack(optimized) == imageNow;
    const double dOpt = Median(msOpt);
    const double kbOpt = double(QFileInfo(optimized).size()) / 1000;
    std::printf("optipng -o2 of the program's file: %.1f ms, %.1f kB (%s)\n", dOpt, kbOpt,
                bOptSame ? "the same pixels" : "PIXELS DIFFER");
    PrintFigure("PNG size against optipng -o2 of the same pixels (" + FormatUnit(kbNow, "kB") + " against " +
                    FormatUnit(kbOpt, "kB") + ")",
                FormatRatio(kbNow / kbOpt), "<= 1.00x", Holds(bOptSame && kbNow <= kbOpt));
    PrintFigure("PNG export time against optipng -o2's, both whole processes (" + FormatUnit(dWhole, "ms") +
                    " against " + FormatUnit(dOpt, "ms") + ")",
                FormatRatio(dWhole / dOpt), "<= 0.05x", Holds(bOptSame && dWhole <= 0.05 * dOpt));
    return 0;
}
