// The open dialog as the user sees it, on the offscreen platform: a folder
// with a folder and a file of about 200 KiB, shown in the detail view.
#include "filedialog.h"
#include "stdids.h"
#include "translations.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs pfnLook on the dialog once it shows, then cancels it.
INT_PTR RunFileDialog(CFileDialog& dialog, const std::function<void(QFileDialog*)>& pfnLook)
{
    // Queued before DoModal, which does not return until the dialog closes; the timer then fires
    // from the dialog's own event loop. pfnLook is captured by copy, so the lambda does not lean
    // on the caller's object.
    QTimer::singleShot(0, [pfnLook] {
        QFileDialog* pDialog = nullptr;
        // qWaitFor goes on handling events between its tries, so the dialog can finish showing
        // even if the timer fires before it is the active modal widget.
        const bool bShown = QTest::qWaitFor([&pDialog] {
            pDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            return pDialog != nullptr && pDialog->isVisible();
        });
        if (!bShown || !pDialog) {
            ADD_FAILURE() << "no file dialog";
            return;
        }
        pfnLook(pDialog);
        // A failed ASSERT inside pfnLook only leaves pfnLook, so control still gets here and
        // DoModal returns.
        pDialog->reject();
    });
    return dialog.DoModal();
}

// Whether every entry of columns 1 and on shows whole, as the view draws it.
bool EntriesFit(const QTreeView* pTree, QString* pWhatNot)
{
    const QAbstractItemModel* pModel = pTree->model();
    // The model is a tree and the view shows the children of one index, so rows and columns are
    // counted under that root, not at the model's top.
    const QModelIndex root = pTree->rootIndex();
    const QFontMetrics fm(pTree->font());
    for (int r = 0; r < pModel->rowCount(root); ++r)
        for (int c = 0; c < pModel->columnCount(root); ++c) {
            const QString text = pModel->index(r, c, root).data().toString();
            // The item's text margins as the style draws them, and the icon beside the name.
            const int nMargins = 2 * (pTree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, pTree) + 1);
            // With a focus margin of 2, a text 100 pixels wide and 16 pixel icons, nMargins is 2 *
            // (2 + 1) = 6; column 0 then needs 100 + 6 + 16 + 4 = 126 and the other columns 106.
            const int nNeeds = fm.horizontalAdvance(text) + nMargins + (c == 0 ? pTree->iconSize().width() + 4 : 0);
            // A hidden column reports a width of 0 and would fail for any text, so it is left out.
            // A need equal to the width still fits.
            if (!pTree->isColumnHidden(c) && nNeeds > pTree->columnWidth(c)) {
                *pWhatNot = QStringLiteral("\"%1\" needs %2, has %3").arg(text).arg(nNeeds).arg(pTree->columnWidth(c));
                // Stops at the first entry that is cut off. When called again and again, pWhatNot
                // holds the latest misfit; it is not cleared on success, so it means something
                // only after false.
                return false;
            }
        }
    // A folder with no rows gets here too, so callers wait for their rows before they ask.
    return true;
}

} // namespace

TEST(FileDialog, OpensWithItsColumnsWideEnoughAndItsTypesInKorean)
{
    // Comes before the dialog is made, so that its headers and type names are looked up with the
    // Korean texts in place.
    ASSERT_TRUE(AfxInstallKoreanUi());
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromUtf16(u"하위 폴더")));
    QFile file(dir.filePath(QString::fromUtf16(u"큰 나무.kvl")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 206000 / 1024 is about 201.2, which is where the "201" looked for in the size column comes
    // from.
    ASSERT_EQ(file.write(QByteArray(206000, 'x')), 206000);
    // Closing writes out what QFile still buffers, so the dialog finds the full size on disk.
    file.close();

    // Nothing creates tree.kvl: the path only points the dialog at the temporary folder, and the
    // wait for exactly two rows counts on that. The string is a named variable because utf16()
    // points into its buffer.
    const QString start = dir.filePath(QStringLiteral("tree.kvl"));
    CFileDialog dialog(TRUE, u"kvl", reinterpret_cast<LPCWSTR>(start.utf16()), OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                       u"Korvalith 파일 (*.kvl)|*.kvl|모든 파일 (*.*)|*.*||");
    // Set on entry to the look, so the check after the dialog shows that the look ran at all, even
    // if an ASSERT ended it early.
    bool bLooked = false;
    const INT_PTR nResult = RunFileDialog(dialog, [&](QFileDialog* pDialog) {
        bLooked = true;
        // The object name Qt's own file dialog gives its detail view; a platform's native dialog
        // would have no such child.
        auto* pTree = pDialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(pTree, nullptr);
        EXPECT_TRUE(pTree->isVisible()) << "the detail view shows";
        const QAbstractItemModel* pModel = pTree->model();
        // The two entries, each with its size or type known.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            // The file system model reads folders in the background, so rows and their texts can
            // come after the window. The root is asked for anew in each round for the same reason.
            const QModelIndex root = pTree->rootIndex();
            if (pModel->rowCount(root) != 2)
                return false;
            for (int r = 0; r < 2; ++r)
                if (pModel->index(r, 2, root).data().toString().isEmpty())
                    return false;
            return true;
        }));
        QString strWhatNot;
        // The widths may settle only after the rows are in, so the fit is polled; on a timeout the
        // message names the last entry that did not fit.
        EXPECT_TRUE(QTest::qWaitFor([&] { return EntriesFit(pTree, &strWhatNot); })) << strWhatNot.toStdString();

        const QModelIndex root = pTree->rootIndex();
        // Two Latin letters in a row count as an untranslated header; a single letter would pass.
        const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
        for (int c = 0; c < pModel->columnCount(root); ++c)
            EXPECT_FALSE(latin.match(pModel->headerData(c, Qt::Horizontal).toString()).hasMatch()) << c;
        for (int r = 0; r < 2; ++r) {
            const QString name = pModel->index(r, 0, root).data().toString();
            const QString type = pModel->index(r, 2, root).data().toString();
            // Rows are told apart by name, so the test does not depend on the order in which the
            // view sorts them.
            if (name == QString::fromUtf16(u"하위 폴더"))
                EXPECT_EQ(type.toStdString(), "폴더");
            else
                EXPECT_TRUE(pModel->index(r, 1, root).data().toString().contains(QStringLiteral("201"))) << r;
        }
        // mkpath also succeeds when the folder exists. The result of save is not checked: the
        // picture is for looking at and does not decide the test.
        QDir().mkpath(QStringLiteral(KORVALITH_BINARY_DIR "/screenshots"));
        pDialog->grab().save(QStringLiteral(KORVALITH_BINARY_DIR "/screenshots/filedialog_open.png"));
    });
    EXPECT_TRUE(bLooked);
    EXPECT_EQ(nResult, IDCANCEL);
}

// The list's sizes and dates read in Korean, as the dialog's other texts do,
// when the system's locale is another: the test program runs the check
// below again with an English system locale.
TEST(FileDialog, SizesAndDatesReadInKoreanWhateverTheSystemsLocale)
{
    // Starts from the full environment so that the helper still has whatever else this process was
    // given, such as its paths; only the locale and platform variables are replaced.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL outranks LANG and the single LC_ variables, and LANGUAGE is a separate list, so all
    // are set and none is left over from the machine.
    for (const char* pszName : {"LANG", "LC_ALL", "LC_TIME", "LC_NUMERIC", "LANGUAGE"})
        env.insert(QString::fromLatin1(pszName), QStringLiteral("en_US.UTF-8"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess helper;
    helper.setProcessEnvironment(env);
    // Both output streams land in one text, so a failure below prints everything the helper said.
    helper.setProcessChannelMode(QProcess::MergedChannels);
    // The filter names just the disabled test, so the helper does not run this one and start a
    // helper of its own. The name there has to change together with the test's.
    helper.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_also_run_disabled_tests"),
                  QStringLiteral("--gtest_filter=FileDialog.DISABLED_SizesAndDatesUnderAnEnglishSystemLocale")});
    // False after 25 seconds, and also when the helper could not be started.
    ASSERT_TRUE(helper.waitForFinished(25000));
    const std::string out = helper.readAll().toStdString();
    EXPECT_EQ(helper.exitCode(), 0) << out;
    // A filter that matches no test can end with exit code 0 as well, so the output has to say
    // that one test ran and passed.
    EXPECT_NE(out.find("[  PASSED  ] 1 test."), std::string::npos) << out;
}

TEST(FileDialog, DISABLED_SizesAndDatesUnderAnEnglishSystemLocale)
{
    // Under any other system locale the comparisons below would prove nothing, so the test stops
    // here.
    ASSERT_EQ(QLocale::system().language(), QLocale::English);
    ASSERT_TRUE(AfxInstallKoreanUi());
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromUtf16(u"하위 폴더")));
    const QDateTime when(QDate(2026, 12, 26), QTime(7, 20));
    struct Entry {
        const char16_t* pszName;
        int nBytes;
    };
    const Entry entries[] = {{u"빈 나무.kvl", 0}, {u"큰 나무.kvl", 206000}};
    for (const Entry& e : entries) {
        QFile file(dir.filePath(QString::fromUtf16(e.pszName)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(QByteArray(e.nBytes, 'x')), e.nBytes);
        // setFileTime needs the file open, so it comes before close. The fixed time lets the
        // expected date text be worked out below.
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
        file.close();
    }
    const QLocale korean(QLocale::Korean, QLocale::SouthKorea);

    const QString start = dir.filePath(QStringLiteral("tree.kvl"));
    CFileDialog dialog(TRUE, u"kvl", reinterpret_cast<LPCWSTR>(start.utf16()), OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                       u"Korvalith 파일 (*.kvl)|*.kvl|모든 파일 (*.*)|*.*||");
    bool bLooked = false;
    RunFileDialog(dialog, [&](QFileDialog* pDialog) {
        bLooked = true;
        auto* pTree = pDialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(pTree, nullptr);
        const QAbstractItemModel* pModel = pTree->model();
        auto text = [&](int r, int c) { return pModel->index(r, c, pTree->rootIndex()).data().toString(); };
        EXPECT_TRUE(QTest::qWaitFor([&] {
            // One folder and the two files of entries.
            if (pModel->rowCount(pTree->rootIndex()) != 3)
                return false;
            for (int r = 0; r < 3; ++r)
                if (text(r, 3).isEmpty())
                    return false;
            return true;
        }));
        for (int r = 0; r < pModel->rowCount(pTree->rootIndex()); ++r) {
            const QString name = text(r, 0);
            SCOPED_TRACE(name.toStdString());
            if (name == QString::fromUtf16(u"하위 폴더")) {
                EXPECT_TRUE(text(r, 1).isEmpty());
                // The folder's time was not set, so the expected one is read back from the disk.
                const QDateTime folderTime = QFileInfo(dir.filePath(name)).lastModified();
                EXPECT_EQ(text(r, 3), korean.toString(folderTime, QLocale::ShortFormat));
                continue;
            }
            EXPECT_EQ(text(r, 3), korean.toString(when, QLocale::ShortFormat));
            // Makes sure the two locales write this date differently; otherwise a list in English
            // could pass the line above.
            EXPECT_NE(text(r, 3), QLocale(QLocale::English).toString(when, QLocale::ShortFormat));
            const int nBytes = name == QString::fromUtf16(u"빈 나무.kvl") ? 0 : 206000;
            EXPECT_EQ(text(r, 1), korean.formattedDataSize(nBytes));
        }
        // "0 bytes" under the English system locale.
        EXPECT_NE(korean.formattedDataSize(0), QLocale(QLocale::English).formattedDataSize(0));
        QString strWhatNot;
        EXPECT_TRUE(QTest::qWaitFor([&] { return EntriesFit(pTree, &strWhatNot); })) << strWhatNot.toStdString();
        QDir().mkpath(QStringLiteral(KORVALITH_BINARY_DIR "/screenshots"));
        pDialog->grab().save(QStringLiteral(KORVALITH_BINARY_DIR "/screenshots/filedialog_english_system.png"));
    });
    EXPECT_TRUE(bLooked);
}

TEST(FileDialog, TheProgramsOwnTextsComeOnTopOfQtsAndLeaveQtsAlone)
{
    ASSERT_TRUE(AfxInstallKoreanUi());
    struct Case {
        const char* pszContext;
        const char* pszSource;
        const char* pszDisambiguation;
        const char* pszKorean;
    };
    const Case cases[] = {
        {"QAbstractFileIconProvider", "Folder", "All other platforms", "폴더"},
        {"QAbstractFileIconProvider", "Drive", nullptr, "드라이브"},
        {"QAbstractFileIconProvider", "Shortcut", "All other platforms", "바로 가기"},
        {"QAbstractFileIconProvider", "Unknown", nullptr, "알 수 없음"},
        // Qt's own, unchanged.
        {"QFileDialog", "New Folder", nullptr, "새 폴더"},
        {"QPlatformTheme", "Cancel", nullptr, "취소"},
        // Neither knows it: the source text.
        {"QAbstractFileIconProvider", "No such text", nullptr, "No such text"},
    };
    // Qt asks the translators from the last installed to the first and moves on when one lacks the
    // text; with none left, translate returns the source. The disambiguation takes part in the
    // lookup, so each case gives it as Qt's caller would.
    for (const Case& c : cases)
        EXPECT_EQ(QCoreApplication::translate(c.pszContext, c.pszSource, c.pszDisambiguation).toStdString(), c.pszKorean)
            << c.pszSource;
}
