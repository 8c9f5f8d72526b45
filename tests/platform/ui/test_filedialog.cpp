// The open dialog as the user sees it, on the offscreen platform: a folder
// with a folder and a file of about 200 KiB, shown in the detail view.
#include "filedialog.h"
#include "stdids.h"
#include "translations.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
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
    QTimer::singleShot(0, [pfnLook] {
        QFileDialog* pDialog = nullptr;
        const bool bShown = QTest::qWaitFor([&pDialog] {
            pDialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            return pDialog != nullptr && pDialog->isVisible();
        });
        if (!bShown || !pDialog) {
            ADD_FAILURE() << "no file dialog";
            return;
        }
        pfnLook(pDialog);
        pDialog->reject();
    });
    return dialog.DoModal();
}

// Whether every entry of columns 1 and on shows whole, as the view draws it.
bool EntriesFit(const QTreeView* pTree, QString* pWhatNot)
{
    const QAbstractItemModel* pModel = pTree->model();
    const QModelIndex root = pTree->rootIndex();
    const QFontMetrics fm(pTree->font());
    for (int r = 0; r < pModel->rowCount(root); ++r)
        for (int c = 0; c < pModel->columnCount(root); ++c) {
            const QString text = pModel->index(r, c, root).data().toString();
            // The item's text margins as the style draws them, and the icon beside the name.
            const int nMargins = 2 * (pTree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, pTree) + 1);
            const int nNeeds = fm.horizontalAdvance(text) + nMargins + (c == 0 ? pTree->iconSize().width() + 4 : 0);
            if (!pTree->isColumnHidden(c) && nNeeds > pTree->columnWidth(c)) {
                *pWhatNot = QStringLiteral("\"%1\" needs %2, has %3").arg(text).arg(nNeeds).arg(pTree->columnWidth(c));
                return false;
            }
        }
    return true;
}

} // namespace

TEST(FileDialog, OpensWithItsColumnsWideEnoughAndItsTypesInKorean)
{
    ASSERT_TRUE(AfxInstallKoreanUi());
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromUtf16(u"하위 폴더")));
    QFile file(dir.filePath(QString::fromUtf16(u"큰 나무.kvl")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(QByteArray(206000, 'x')), 206000);
    file.close();

    const QString start = dir.filePath(QStringLiteral("tree.kvl"));
    CFileDialog dialog(TRUE, u"kvl", reinterpret_cast<LPCWSTR>(start.utf16()), OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                       u"Korvalith 파일 (*.kvl)|*.kvl|모든 파일 (*.*)|*.*||");
    bool bLooked = false;
    const INT_PTR nResult = RunFileDialog(dialog, [&](QFileDialog* pDialog) {
        bLooked = true;
        auto* pTree = pDialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(pTree, nullptr);
        EXPECT_TRUE(pTree->isVisible()) << "the detail view shows";
        const QAbstractItemModel* pModel = pTree->model();
        // The two entries, each with its size or type known.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const QModelIndex root = pTree->rootIndex();
            if (pModel->rowCount(root) != 2)
                return false;
            for (int r = 0; r < 2; ++r)
                if (pModel->index(r, 2, root).data().toString().isEmpty())
                    return false;
            return true;
        }));
        QString strWhatNot;
        EXPECT_TRUE(QTest::qWaitFor([&] { return EntriesFit(pTree, &strWhatNot); })) << strWhatNot.toStdString();

        const QModelIndex root = pTree->rootIndex();
        const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
        for (int c = 0; c < pModel->columnCount(root); ++c)
            EXPECT_FALSE(latin.match(pModel->headerData(c, Qt::Horizontal).toString()).hasMatch()) << c;
        for (int r = 0; r < 2; ++r) {
            const QString name = pModel->index(r, 0, root).data().toString();
            const QString type = pModel->index(r, 2, root).data().toString();
            if (name == QString::fromUtf16(u"하위 폴더"))
                EXPECT_EQ(type.toStdString(), "폴더");
            else
                EXPECT_TRUE(pModel->index(r, 1, root).data().toString().contains(QStringLiteral("201"))) << r;
        }
        QDir().mkpath(QStringLiteral(KORVALITH_BINARY_DIR "/screenshots"));
        pDialog->grab().save(QStringLiteral(KORVALITH_BINARY_DIR "/screenshots/filedialog_open.png"));
    });
    EXPECT_TRUE(bLooked);
    EXPECT_EQ(nResult, IDCANCEL);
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
    for (const Case& c : cases)
        EXPECT_EQ(QCoreApplication::translate(c.pszContext, c.pszSource, c.pszDisambiguation).toStdString(), c.pszKorean)
            << c.pszSource;
}
