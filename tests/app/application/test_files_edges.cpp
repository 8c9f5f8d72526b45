// Every path that writes a file, through the running program: Save, a
// picture file, printing to a PDF file and the settings, each against the
// same table of targets (a pipe, a device node made in the test's own
// folder, a symbolic link, a read-only file, a folder, a real full tmpfs,
// every failing step of the writer, a name of bytes that are no UTF-8) and
// with memory running out at every allocation. Then opening what must not
// block, from the command and from the recent-file list.
#include "reliability_files_fixture.h"

#include "alloc_counter.h"
#include "atomicfile.h"
#include "preview.h"
#include "print.h"
#include "recentfilelist.h"
#include "settings.h"
#include "stdids.h"
#include "test_files.h"
#include "toolkitrenderfile.h"
#include "view.h"
#include "wnd_p.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMainWindow>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

using namespace reliability_files;

enum class Path { Save, Png, Svg, Pdf, Print };
const char* NameOf(Path p)
{
    switch (p) {
    case Path::Save: return "Save";
    case Path::Png: return "picture (PNG)";
    case Path::Svg: return "picture (SVG)";
    case Path::Pdf: return "picture (PDF)";
    case Path::Print: return "printing to a PDF file";
    }
    return "?";
}
const char* ExtensionOf(Path p)
{
    switch (p) {
    case Path::Save: return ".kvl";
    case Path::Png: return ".png";
    case Path::Svg: return ".svg";
    default: return ".pdf";
    }
}

QByteArray Enc(const QString& s) { return QFile::encodeName(s); }

// The names in a folder as the system has them (QDir leaves out names that
// are no UTF-8).
QStringList Names(const QString& dir)
{
    QStringList names;
    if (DIR* p = ::opendir(Enc(dir).constData())) {
        while (const dirent* e = ::readdir(p))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names << QString::fromLatin1(QByteArray(e->d_name).toHex());
        ::closedir(p);
    }
    names.sort();
    return names;
}

AfxFileStep g_step;
int FailTheStep(AfxFileStep step) { return step == g_step ? EIO : 0; }

class FileEdges : public ReliabilityBadPlaces {
protected:
    // Writes through one path; TRUE when it says it succeeded. Save goes as
    // the menu sends it, through the window (which tells of memory running out). A failure's
    // message (a message box, or the picture's error text) is recorded.
    bool WriteThrough(Path p, const CString& strPath)
    {
        CView* pView = m_pProgram->Frame()->GetActiveView();
        switch (p) {
        case Path::Save:
            if (Doc()->GetPathName() != strPath)
                return Doc()->DoSave(strPath) != FALSE;
            m_pProgram->Frame()->SendMessage(WM_COMMAND, ID_FILE_SAVE, 0);
            return m_messages.empty();
        case Path::Print:
            return AfxPrintViewDirect(pView, strPath) != FALSE;
        default: {
            CString strError;
            const BOOL bOk = AfxRenderPicture(strPath, CSize(200, 120), [pView](CDC& dc) { pView->OnDraw(&dc); }, strError);
            if (!bOk)
                m_messages.push_back(strError);
            return bOk != FALSE;
        }
        }
    }
    // Save changes the document's name on success: it goes back to the old one.
    void Restore(Path p)
    {
        if (p == Path::Save)
            Doc()->SetPathName(m_strName, FALSE);
    }
    void ExpectOneMessageNaming(const std::string& strCase, const CString& strFile)
    {
        ASSERT_EQ(m_messages.size(), 1u) << strCase;
        const CString& msg = m_messages[0];
        EXPECT_TRUE(HasHangul(msg)) << strCase << ": " << msg.ToUtf8();
        const CString strShown = strFile.ToDisplay();
        const std::u16string_view name = strShown.View().substr(strShown.View().find_last_of(u'/') + 1);
        EXPECT_NE(msg.View().find(name), std::u16string_view::npos) << strCase << ": " << msg.ToUtf8();
        std::printf("[ message  ] %s: %s\n", strCase.c_str(), msg.ToUtf8().c_str());
        m_messages.clear();
    }
};

// The kinds of target, each tried on every path.
enum class Target { Fifo, Device, Symlink, ReadOnly, Folder, FullDisk, FaultCreate, FaultWrite, FaultSync, FaultRename, Bytes };

TEST_F(FileEdges, EveryWritePathMeetsEveryKindOfTargetSafely)
{
    const QByteArray old = "the old bytes, which must stay";
    const QString diskDir = Home() + "/full disk";
    ASSERT_TRUE(QDir().mkpath(diskDir));
    const bool bMounted = IsRoot() && ::mount("tmpfs", Enc(diskDir).constData(), "tmpfs", 0, "size=64k,nr_inodes=32") == 0;
    if (!bMounted)
        std::printf("[ skipped  ] full disk: no tmpfs can be mounted here\n");
    int nCases = 0;
    for (const Path p : {Path::Save, Path::Png, Path::Svg, Path::Pdf, Path::Print}) {
        for (const Target t : {Target::Fifo, Target::Device, Target::Symlink, Target::ReadOnly, Target::Folder,
                               Target::FullDisk, Target::FaultCreate, Target::FaultWrite, Target::FaultSync,
                               Target::FaultRename, Target::Bytes}) {
            const std::string strCase = std::string(NameOf(p)) + " / target " + std::to_string(static_cast<int>(t));
            SCOPED_TRACE(strCase);
            const QString dir = (t == Target::FullDisk ? diskDir : m_dir) + QString("/case%1").arg(nCases);
            if (t == Target::FullDisk && !bMounted)
                continue;
            ++nCases;
            ASSERT_TRUE(QDir().mkpath(dir));
            QString target = dir + "/target" + ExtensionOf(p);
            CString strTarget = AfxFromQString(target);
            const QByteArray enc = Enc(target);
            bool bSucceeds = false;
            bool bSpecial = false; // the target stays what it was: nothing to read back
            QString readBack = target;
            switch (t) {
            case Target::Fifo:
                ASSERT_EQ(::mkfifo(enc.constData(), 0644), 0);
                bSpecial = true;
                break;
            case Target::Device:
                if (::mknod(enc.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
                    std::printf("[ skipped  ] %s: no device node can be made here\n", strCase.c_str());
                    continue;
                }
                bSpecial = true;
                bSucceeds = p != Path::Save; // pictures and printing write into a device in place
                break;
            case Target::Symlink:
                ASSERT_TRUE(WriteBytes(dir + "/real", old));
                ASSERT_EQ(::symlink("real", enc.constData()), 0);
                readBack = dir + "/real";
                bSucceeds = true;
                break;
            case Target::ReadOnly:
                ASSERT_TRUE(WriteBytes(target, old));
                ASSERT_EQ(ChangeMode(target, 0444), 0);
                break;
            case Target::Folder:
                ASSERT_TRUE(QDir().mkpath(target));
                bSpecial = true;
                break;
            case Target::FullDisk: {
                ASSERT_TRUE(WriteBytes(target, old));
                const QByteArray block(4096, 'f');
                for (int i = 0; WriteBytes(diskDir + QString("/filler%1").arg(i), block); ++i) {
                }
                for (int i = 0; WriteBytes(diskDir + QString("/empty%1").arg(i), QByteArray()); ++i) {
                }
                break;
            }
            case Target::FaultWrite:
                // A document's file holds no bytes: Save writes none, so no write can fail.
                bSucceeds = p == Path::Save;
                [[fallthrough]];
            case Target::FaultCreate:
            case Target::FaultSync:
            case Target::FaultRename:
                ASSERT_TRUE(WriteBytes(target, old));
                g_step = t == Target::FaultCreate ? AfxFileStep::CreateTemp
                         : t == Target::FaultWrite ? AfxFileStep::Write
                         : t == Target::FaultSync  ? AfxFileStep::Sync
                                                   : AfxFileStep::Rename;
                AfxSetFileFaultHook(FailTheStep);
                break;
            case Target::Bytes:
                strTarget = CString::FromSystem(Enc(dir).toStdString() + "/\xff\xfe" + ExtensionOf(p));
                bSucceeds = true;
                break;
            }
            struct stat before {};
            const bool bExisted = ::lstat(strTarget.ToSystem().c_str(), &before) == 0;
            const QStringList entriesBefore = Names(dir);
            const bool bOk = WriteThrough(p, strTarget);
            AfxSetFileFaultHook(nullptr);
            EXPECT_EQ(bOk, bSucceeds);
            if (bSucceeds) {
                EXPECT_TRUE(m_messages.empty()) << (m_messages.empty() ? "" : m_messages[0].ToUtf8());
                m_messages.clear();
            } else {
                ExpectOneMessageNaming(strCase, strTarget);
            }
            // The target is what it was: same kind, same file; old bytes kept on failure.
            struct stat after {};
            ASSERT_EQ(::lstat(strTarget.ToSystem().c_str(), &after), 0);
            if (bExisted) {
                EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
                EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
            }
            if (bSpecial) {
                EXPECT_EQ(after.st_ino, before.st_ino);
            } else if (!bSucceeds) {
                EXPECT_EQ(ReadBytes(readBack), old);
            } else if (t != Target::Bytes) {
                // The new content (a document's is empty; a picture's is not).
                const QByteArray now = ReadBytes(readBack);
                EXPECT_NE(now, old);
                EXPECT_EQ(now.isEmpty(), p == Path::Save);
            }
            // Nothing left beside it; a new file is all that may appear, under
            // exactly the name asked for.
            QStringList expected = entriesBefore;
            if (t == Target::Bytes)
                expected << QString::fromLatin1(QByteArray::fromStdString(strTarget.ToSystem().substr(strTarget.ToSystem().rfind('/') + 1)).toHex());
            EXPECT_EQ(Names(dir), expected);
            EXPECT_EQ(AfxCountTempFilesInProgress(), 0);
            Restore(p);
            if (t == Target::ReadOnly)
                ChangeMode(target, 0644);
            if (t == Target::FullDisk) {
                for (const QString& name : Entries(diskDir))
                    if (name.startsWith("filler") || name.startsWith("empty"))
                        QFile::remove(diskDir + "/" + name);
            }
        }
    }
    if (bMounted)
        ::umount(Enc(diskDir).constData());
    std::printf("[ figures  ] %d cases: 5 write paths against 11 kinds of target\n", nCases);
    ExpectGoesOn("after every case");
}

TEST_F(FileEdges, OutOfMemoryOnEveryWritePathIsToldOnceAndLeavesNothing)
{
    for (int i = 0; i < 30; ++i)
        m_pProgram->InsertRandomKey()->trigger();
    m_messages.clear();
    long long nFailed = 0;
    // Save and SVG allocate only through the program's own code up to the
    // file: every allocation of theirs fails in turn. PNG, PDF and printing
    // draw through Qt, which is built without exceptions: a failure thrown
    // inside its image writer or PDF engine would skip its clean-up and leave
    // its locks held (the next PNG then waits for ever), so there only the
    // program's own allocations fail (the drawing, the writer, the device
    // over it, the palette encoder, the page layout); Qt's own allocations are
    // checked by Qt (a null image, a painter that does not begin).
    struct Run {
        Path path;
        bool bOwnOnly;
    };
#ifdef __SANITIZE_ADDRESS__
    // The SVG context asks Qt for its fonts: a failure thrown inside Qt there
    // leaks Qt's own strings, which the leak checker rightly reports; the
    // ordinary build fails every allocation of the SVG path, this one only
    // the program's own.
    std::printf("[ note     ] picture (SVG) under the sanitizers: only the program's own allocations fail\n");
    const Run runs[] = {{Path::Save, false}, {Path::Svg, true}, {Path::Png, true}, {Path::Pdf, true}, {Path::Print, true}};
#else
    const Run runs[] = {{Path::Save, false}, {Path::Svg, false}, {Path::Png, true}, {Path::Pdf, true}, {Path::Print, true}};
#endif
    const auto arm = [](bool bOwnOnly, size_t n) {
        if (bOwnOnly)
            alloc_counter::FailOwnAt(n);
        else
            alloc_counter::FailAt(n);
    };
    for (const Run& run : runs) {
        const Path p = run.path;
        const QString dir = m_dir + QString("/oom%1").arg(static_cast<int>(p));
        ASSERT_TRUE(QDir().mkpath(dir));
        const QString target = dir + "/tree" + ExtensionOf(p);
        const QByteArray old = "old";
        ASSERT_TRUE(WriteBytes(target, old));
        if (p == Path::Save) {
            ASSERT_TRUE(Doc()->DoSave(AfxFromQString(target)));
            ASSERT_TRUE(WriteBytes(target, old));
        }
        // A whole file of the path: a PDF names the moment it was made, so
        // two whole ones differ there; the others are the same bytes each time.
        QByteArray whole;
        const auto isWhole = [&](const QByteArray& now) {
            if (p == Path::Pdf || p == Path::Print)
                return now.startsWith("%PDF-") && now.trimmed().endsWith("%%EOF") && now.size() > 500;
            return now == whole;
        };
        // How many allocations the whole write makes (of the program's own,
        // when only those fail), and what it writes.
        size_t nTotal = 0;
        {
            alloc_counter::CScope scope;
            constexpr size_t kMany = static_cast<size_t>(1) << 40;
            if (run.bOwnOnly)
                alloc_counter::FailOwnAt(kMany);
            ASSERT_TRUE(WriteThrough(p, AfxFromQString(target)));
            nTotal = run.bOwnOnly ? kMany - alloc_counter::OwnCountdown() : scope.Allocations();
            alloc_counter::FailAt(0);
            whole = ReadBytes(target);
            ASSERT_TRUE(isWhole(whole));
            ASSERT_TRUE(WriteBytes(target, old));
        }
        int nTried = 0;
        int nToldOnce = 0;
        // Every allocation of the first 150, then about 250 more spread over the rest.
        const size_t nStride = std::max<size_t>(1, nTotal / 250);
        for (size_t n = 1; n <= nTotal; n += n < 150 ? 1 : nStride) {
            m_messages.clear();
            bool bOk = false;
            bool bThrown = false;
            const CString strTarget = AfxFromQString(target);
            arm(run.bOwnOnly, n);
            try {
                bOk = WriteThrough(p, strTarget);
            } catch (const std::bad_alloc&) {
                bThrown = true;
            }
            const bool bHit = !alloc_counter::FailPending();
            alloc_counter::FailAt(0);
            if (!bHit)
                break;
            ++nTried;
            ++nFailed;
            EXPECT_FALSE(bThrown) << NameOf(p) << " at allocation " << n << ": the exception left the path";
            const QByteArray now = ReadBytes(target);
            if (bOk) {
                // An allocation whose failure the path could do without.
                EXPECT_TRUE(m_messages.empty());
                EXPECT_TRUE(isWhole(now)) << NameOf(p) << " at allocation " << n << ": " << now.size();
            } else {
                EXPECT_EQ(m_messages.size(), 1u) << NameOf(p) << " at allocation " << n;
                // The old bytes, or (memory ran out after the file was put in
                // place) the whole new content; never a part.
                EXPECT_TRUE(now == old || isWhole(now)) << NameOf(p) << " at allocation " << n << ": " << now.size();
                ++nToldOnce;
            }
            EXPECT_EQ(Names(dir).size(), 1) << NameOf(p) << " at allocation " << n;
            EXPECT_EQ(AfxCountTempFilesInProgress(), 0);
            ASSERT_TRUE(WriteBytes(target, old));
            if (::testing::Test::HasFailure())
                break; // one failing allocation tells enough
        }
        // The next write of the same file works, and writes it whole.
        m_messages.clear();
        EXPECT_TRUE(WriteThrough(p, AfxFromQString(target))) << NameOf(p) << " after running out of memory";
        EXPECT_TRUE(m_messages.empty());
        EXPECT_TRUE(isWhole(ReadBytes(target))) << NameOf(p) << " after running out of memory";
        EXPECT_EQ(Names(dir).size(), 1);
        Restore(p);
        std::printf("[ figures  ] %s: %zu allocations%s; %d of them failed in turn, %d times told once and the "
                    "old bytes kept\n",
                    NameOf(p), nTotal, run.bOwnOnly ? " of the program's own" : "", nTried, nToldOnce);
        EXPECT_GT(nToldOnce, 0);
    }
    std::printf("[ figures  ] %lld allocations failed in all\n", nFailed);
    m_messages.clear();
    ExpectGoesOn("after running out of memory");
}

TEST_F(FileEdges, OpeningWhatIsNoRegularFileNeverBlocks)
{
    const QString fifo = m_dir + "/pipe.kvl";
    ASSERT_EQ(::mkfifo(Enc(fifo).constData(), 0644), 0);
    const QString link = m_dir + "/link to pipe.kvl";
    ASSERT_EQ(::symlink(Enc(fifo).constData(), Enc(link).constData()), 0);
    const QString dev = m_dir + "/null.kvl";
    const bool bDevice = ::mknod(Enc(dev).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    for (const QString& path : {fifo, link, dev}) {
        if (path == dev && !bDevice)
            continue;
        const std::string strTree = TheTree().DumpKeys(" / ");
        EXPECT_EQ(theApp.OpenDocumentFile(AfxFromQString(path)), nullptr) << path.toStdString();
        ExpectToldOnceAndNothingChanged("opening " + path.toStdString(), strTree);
    }
    // Save As onto the pipe is refused the same way, without freezing.
    const std::string strTree = TheTree().DumpKeys(" / ");
    EXPECT_FALSE(Doc()->DoSave(AfxFromQString(fifo)));
    ExpectToldOnceAndNothingChanged("saving onto a pipe", strTree);
    EXPECT_FALSE(theApp.GetRecentFileList() && theApp.GetRecentFileList()->GetCount() > 0 &&
                 (*theApp.GetRecentFileList())[0] == AfxFromQString(fifo));

    // A name of bytes opens that file, not another that reads alike.
    const std::string strDir = Enc(m_dir).toStdString();
    ASSERT_TRUE(WriteBytes(QFile::decodeName(QByteArray::fromStdString(strDir + "/\xef\xbf\xbd.kvl")), "the other file"));
    const CString strBytes = CString::FromSystem(strDir + "/\xff.kvl");
    EXPECT_EQ(theApp.OpenDocumentFile(strBytes), nullptr);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].ToUtf8().find("\\xFF.kvl"), std::string::npos) << m_messages[0].ToUtf8();
    m_messages.clear();
    {
        const int fd = ::open((strDir + "/\xff.kvl").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    EXPECT_EQ(theApp.OpenDocumentFile(strBytes), Doc());
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(Doc()->GetPathName().ToSystem(), strDir + "/\xff.kvl");
    EXPECT_TRUE(Doc()->DoFileSave());
    EXPECT_EQ(ReadBytes(QFile::decodeName(QByteArray::fromStdString(strDir + "/\xef\xbf\xbd.kvl"))), "the other file");
}

// A pipe in the recent-file list from an earlier run: start-up does not hang,
// and choosing it tells once and takes it out of the list.
class FileEdgesAtStartUp : public FreshConfigHome {};

TEST_F(FileEdgesAtStartUp, APipeInTheRecentFilesDoesNotHangStartUp)
{
    const QString fifo = Home() + "/pipe.kvl";
    ASSERT_EQ(::mkfifo(Enc(fifo).constData(), 0644), 0);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(SettingsFile()).absolutePath()));
    ASSERT_TRUE(WriteBytes(SettingsFile(), "[Recent%20File%20List]\nFile1=" + fifo.toUtf8() + "\n"));
    std::vector<CString> messages;
    const AfxMessageBoxHook oldHook = AfxSetMessageBoxHook([&](const AfxMessageBoxRecord& r) {
        messages.push_back(r.strText);
        return IDOK;
    });
    {
        reliability::CStartedProgram program(500);
        ASSERT_TRUE(program.Started());
        ASSERT_NE(theApp.GetRecentFileList(), nullptr);
        ASSERT_EQ(theApp.GetRecentFileList()->GetCount(), 1);
        program.Frame()->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1, 0);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(HasHangul(messages[0]));
        EXPECT_EQ(theApp.GetRecentFileList()->GetCount(), 0);
    }
    AfxSetMessageBoxHook(oldHook);
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
}

}  // namespace

namespace {

// Print preview with memory running out, as File > Print Preview opens it and
// as the window paints it: every allocation of the program's own fails in
// turn (Qt's are left alone, as for the picture files). Each time the user is
// told once, the view is back in the window or the preview is whole, and the
// window goes on.
TEST_F(FileEdges, OutOfMemoryInPrintPreviewIsToldOnceAndTheWindowGoesOn)
{
    for (int i = 0; i < 30; ++i)
        m_pProgram->InsertRandomKey()->trigger();
    m_messages.clear();
    CFrameWnd* pFrame = m_pProgram->Frame();
    auto* pMain = qobject_cast<QMainWindow*>(AfxWidgetOf(pFrame));
    ASSERT_NE(pMain, nullptr);
    CView* pView = pFrame->GetActiveView();
    QWidget* pViewWidget = AfxWidgetOf(pView);
    ASSERT_EQ(pMain->centralWidget(), pViewWidget);
    const auto open = [&] { pFrame->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW, 0); };
    const auto close = [&] {
        AfxClosePrintPreview(pFrame);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // The window as it was before the preview: the view in its place, drawing.
    const auto expectViewBack = [&](const std::string& strCase) {
        EXPECT_FALSE(AfxIsPrintPreviewOpen(pFrame)) << strCase;
        EXPECT_EQ(pFrame->GetActiveView(), pView) << strCase;
        EXPECT_EQ(pMain->centralWidget(), pViewWidget) << strCase;
        EXPECT_TRUE(pViewWidget->isVisible()) << strCase;
        EXPECT_FALSE(pMain->grab().toImage().isNull()) << strCase;
    };
    const auto ownAllocations = [](const std::function<void()>& run) {
        constexpr size_t kMany = static_cast<size_t>(1) << 40;
        alloc_counter::FailOwnAt(kMany);
        run();
        const size_t n = kMany - alloc_counter::OwnCountdown();
        alloc_counter::FailAt(0);
        return n;
    };

    // Opening.
    const size_t nOpen = ownAllocations(open);
    ASSERT_TRUE(AfxIsPrintPreviewOpen(pFrame));
    ASSERT_TRUE(m_messages.empty());
    close();
    expectViewBack("after a preview opened whole");
    int nOpenFailed = 0, nOpenedAnyway = 0;
    for (size_t n = 1;; ++n) {
        const std::string strCase = "opening, allocation " + std::to_string(n);
        m_messages.clear();
        alloc_counter::FailOwnAt(n);
        open();
        const bool bHit = !alloc_counter::FailPending();
        alloc_counter::FailAt(0);
        if (!bHit) {
            EXPECT_TRUE(AfxIsPrintPreviewOpen(pFrame));
            close();
            break;
        }
        ++nOpenFailed;
        if (AfxIsPrintPreviewOpen(pFrame)) {
            // Only what could be done without failed: the preview is whole.
            EXPECT_TRUE(m_messages.empty()) << strCase;
            EXPECT_FALSE(pMain->grab().toImage().isNull()) << strCase;
            ++nOpenedAnyway;
            close();
        } else {
            EXPECT_EQ(m_messages.size(), 1u) << strCase;
        }
        m_messages.clear();
        expectViewBack(strCase);
        EXPECT_TRUE(m_messages.empty()) << strCase;
        if (::testing::Test::HasFailure())
            break;
    }

    // Painting the open preview.
    open();
    ASSERT_TRUE(AfxIsPrintPreviewOpen(pFrame));
    QWidget* pPreview = pMain->findChild<QWidget*>(QStringLiteral("printPreview"));
    ASSERT_NE(pPreview, nullptr);
    const QImage whole = pPreview->grab().toImage();
    const size_t nPaint = ownAllocations([&] { pPreview->grab(); });
    int nPaintFailed = 0;
    for (size_t n = 1;; ++n) {
        const std::string strCase = "painting, allocation " + std::to_string(n);
        m_messages.clear();
        alloc_counter::FailOwnAt(n);
        const QImage image = pPreview->grab().toImage();
        const bool bHit = !alloc_counter::FailPending();
        alloc_counter::FailAt(0);
        if (!bHit)
            break;
        ++nPaintFailed;
        EXPECT_EQ(m_messages.size(), 1u) << strCase;
        m_messages.clear();
        // The next paint is whole again.
        EXPECT_EQ(pPreview->grab().toImage(), whole) << strCase;
        EXPECT_TRUE(m_messages.empty()) << strCase;
        if (::testing::Test::HasFailure())
            break;
    }
    close();
    expectViewBack("after painting");
    std::printf("[ figures  ] print preview: opening makes %zu allocations of the program's own, %d failed in turn "
                "(%d of them it could do without); a paint makes %zu, %d failed in turn\n",
                nOpen, nOpenFailed, nOpenedAnyway, nPaint, nPaintFailed);
    EXPECT_GT(nOpenFailed, 0);
    EXPECT_GT(nPaintFailed, 0);
    ExpectGoesOn("after the preview ran out of memory");
}

}  // namespace
