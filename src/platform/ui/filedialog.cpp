#include "filedialog.h"

#include "dialog_p.h"
#include "stdids.h"
#include "texts.h"

#include "qtstring_p.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStringList>
#include <QTimer>
#include <QTreeView>

namespace {

AfxFileDialogHook g_fileDialogHook;


const char16_t* const kAllFilesName = AfxGetText(AfxText::AllFiles);
const char16_t kAllFilesPattern[] = u"*.*";

// "*.*" asks for every file; here names need no dot.
QStringList PatternsOf(const CString& strPatterns)
{
    QStringList patterns;
    for (QString pattern : AfxToQString(strPatterns).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        pattern = pattern.trimmed();
        patterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
    }
    return patterns;
}

// Qt gives the detail view's size, type and date columns fixed widths, which
// cut longer entries short ("201···KiB"). Each time entries come in, those
// columns grow to what they show (never narrower than they were); the name
// column gives up room for them as long as its own entries still fit. Once
// the user has set a column's width, the widths are the user's.
bool g_bFitting = false;

void FitColumnsToEntries(QFileDialog& dialog)
{
    auto* pTree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!pTree || !pTree->model() || pTree->property("afxWidthsByUser").toBool())
        return;
    const QScopedValueRollback<bool> fitting(g_bFitting, true);
    const int nColumns = pTree->model()->columnCount(pTree->rootIndex());
    int nGrown = 0;
    for (int c = 1; c < nColumns; ++c) {
        if (pTree->isColumnHidden(c))
            continue;
        const int nOld = pTree->columnWidth(c);
        pTree->resizeColumnToContents(c);
        if (pTree->columnWidth(c) < nOld)
            pTree->setColumnWidth(c, nOld);
        nGrown += pTree->columnWidth(c) - nOld;
    }
    if (nGrown > 0) {
        const int nNameWidth = pTree->columnWidth(0);
        pTree->resizeColumnToContents(0);
        const int nNameNeeds = pTree->columnWidth(0);
        pTree->setColumnWidth(0, std::max(nNameNeeds, nNameWidth - nGrown));
    }
}

void FitColumnsWhenEntriesComeIn(QFileDialog& dialog)
{
    QFileSystemModel* pModel = dialog.findChild<QFileSystemModel*>();
    if (!pModel)
        return;
    // Once for each burst of entries, after the view has taken them in.
    auto* pTimer = new QTimer(&dialog);
    pTimer->setSingleShot(true);
    pTimer->setInterval(0);
    QObject::connect(pTimer, &QTimer::timeout, &dialog, [pDialog = QPointer<QFileDialog>(&dialog)] {
        if (pDialog)
            FitColumnsToEntries(*pDialog);
    });
    auto later = [pTimer] { pTimer->start(); };
    if (auto* pTree = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
        QObject::connect(pTree->header(), &QHeaderView::sectionResized, pTree, [pTree] {
            // A resize while a button is held on the header is the user's dragging.
            if (!g_bFitting && QGuiApplication::mouseButtons() != Qt::NoButton)
                pTree->setProperty("afxWidthsByUser", true);
        });
    QObject::connect(pModel, &QFileSystemModel::directoryLoaded, pTimer, later);
    QObject::connect(pModel, &QAbstractItemModel::rowsInserted, pTimer, later);
    QObject::connect(pModel, &QAbstractItemModel::dataChanged, pTimer, later);
    QObject::connect(pModel, &QAbstractItemModel::layoutChanged, pTimer, later);
}

// Qt's file list writes sizes and dates in the system's locale ("0 bytes",
// "12/26/26 7:20 AM" under en_US) whatever the language of its texts; here
// they are written in the program's locale, as the rest of the dialog reads.
class CProgramLocaleColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int nRole) const override
    {
        constexpr int kSizeColumn = 1;
        constexpr int kDateColumn = 3;
        const auto* pModel = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (nRole != Qt::DisplayRole || !pModel || (index.column() != kSizeColumn && index.column() != kDateColumn))
            return QIdentityProxyModel::data(index, nRole);
        const QModelIndex source = mapToSource(index);
        if (index.column() == kSizeColumn) {
            // Folders and drives show no size.
            if (pModel->isDir(source))
                return QIdentityProxyModel::data(index, nRole);
            return QLocale().formattedDataSize(pModel->size(source));
        }
        const QDateTime when = pModel->lastModified(source);
        return when.isValid() ? QLocale().toString(when, QLocale::ShortFormat) : QString();
    }
};

} // namespace

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCWSTR lpszDefExt, LPCWSTR lpszFileName, DWORD dwFlags,
                         LPCWSTR lpszFilter, CWnd* pParentWnd)
    : m_dwFlags(dwFlags), m_strDefExt(lpszDefExt), m_strFileName(lpszFileName), m_bOpenFileDialog(bOpenFileDialog),
      m_pParentWnd(pParentWnd)
{
    m_strTitle = bOpenFileDialog ? CString(AfxGetText(AfxText::OpenTitle)) : CString(AfxGetText(AfxText::SaveAsTitle));
    if (lpszFilter) {
        const QStringList parts = AfxToQString(lpszFilter).split(QLatin1Char('|'));
        for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
            if (parts[i].isEmpty())
                break;
            m_filters.emplace_back(AfxFromQString(parts[i]), AfxFromQString(parts[i + 1]));
        }
    }
}

CString CFileDialog::GetFileName() const
{
    return AfxFromQString(QFileInfo(AfxToQString(m_strPathName)).fileName());
}

INT_PTR CFileDialog::DoModal()
{
    m_strPathName.Empty();
    if (g_fileDialogHook) {
        CString strChosen;
        const INT_PTR nResult = g_fileDialogHook(*this, strChosen);
        if (nResult == IDOK && !strChosen.IsEmpty()) {
            m_strPathName = strChosen;
            return IDOK;
        }
        return IDCANCEL;
    }

    QFileDialog dialog(AfxGetDialogOwner(m_pParentWnd), AfxToQString(m_strTitle));
    // Qt's own dialog: translated with the program, and usable without a desktop portal.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new CProgramLocaleColumns(&dialog));
    dialog.setAcceptMode(m_bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(m_bOpenFileDialog ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(m_dwFlags & OFN_OVERWRITEPROMPT));
    if (!m_strDefExt.IsEmpty())
        dialog.setDefaultSuffix(AfxToQString(m_strDefExt));

    QStringList names;
    std::vector<QStringList> patterns;
    for (const auto& [name, pattern] : m_filters) {
        names << AfxToQString(name);
        patterns.push_back(PatternsOf(pattern));
    }
    if (names.isEmpty()) {
        names << AfxToQString(kAllFilesName);
        patterns.push_back(PatternsOf(CString(kAllFilesPattern)));
    }
    dialog.setNameFilters(names);
    // The dialog takes its patterns from the descriptions; ours are put in
    // the file list's model instead, so that "*.*" lists every file.
    auto applyPatterns = [&dialog, &names, &patterns](const QString& strFilter) {
        const qsizetype nIndex = names.indexOf(strFilter);
        if (QFileSystemModel* pModel = dialog.findChild<QFileSystemModel*>(); pModel && nIndex >= 0)
            pModel->setNameFilters(patterns[static_cast<size_t>(nIndex)]);
    };
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, applyPatterns);
    dialog.selectNameFilter(names.front());
    applyPatterns(names.front());

    if (!m_strFileName.IsEmpty()) {
        const QFileInfo info(AfxToQString(m_strFileName));
        if (info.isAbsolute())
            dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    }
    FitColumnsWhenEntriesComeIn(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return IDCANCEL;
    m_strPathName = AfxFromQString(dialog.selectedFiles().front());
    return IDOK;
}

AfxFileDialogHook AfxSetFileDialogHook(AfxFileDialogHook hook)
{
    AfxFileDialogHook old = std::move(g_fileDialogHook);
    g_fileDialogHook = std::move(hook);
    return old;
}

BOOL AfxPromptFileName(CString& rFileName, BOOL bOpenFileDialog, const CString& strFilterName,
                       const CString& strFilterExt, CWnd* pParentWnd)
{
    CString strFilter;
    CString strDefExt;
    if (!strFilterName.IsEmpty() && !strFilterExt.IsEmpty()) {
        strFilter = strFilterName + u"|*" + strFilterExt + u"|";
        strDefExt = CString(strFilterExt.View().substr(strFilterExt[0] == u'.' ? 1 : 0));
    }
    strFilter += CString(kAllFilesName) + u"|" + kAllFilesPattern + u"||";
    const DWORD dwFlags = OFN_HIDEREADONLY | (bOpenFileDialog ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
    CFileDialog dialog(bOpenFileDialog, strDefExt.IsEmpty() ? nullptr : strDefExt.GetString(), rFileName, dwFlags,
                       strFilter, pParentWnd);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    rFileName = dialog.GetPathName();
    return TRUE;
}
