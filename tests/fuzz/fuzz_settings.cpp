// Fuzz target for the settings store. The input is the whole settings file,
// written where the program looks for it (in a configuration folder of the
// target's own); then the recent-file list is loaded as start-up loads it.
// Nothing may crash, the list must make sense (at most 4 entries, none empty,
// none twice, each with its menu text), and writing it back must give a file
// that reads back as the same list, undamaged.
#include "cstring.h"
#include "recentfilelist.h"
#include "settings.h"
#include "stdids.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const char16_t kKey[] = u"로컬 응용 프로그램 마법사에서 생성된 응용 프로그램";
const char16_t kApp[] = u"Korvalith";
constexpr int kMaxEntries = 4;

[[noreturn]] void Fail(const std::string& strWhat)
{
    std::fprintf(stderr, "%s\n", strWhat.c_str());
    std::abort();
}

std::unique_ptr<CRecentFileList> LoadList(const CSettingsStore& store)
{
    auto pList = std::make_unique<CRecentFileList>(ID_FILE_MRU_FILE1, u"Recent File List", u"File%d", kMaxEntries);
    pList->ReadList(store);
    return pList;
}

std::vector<CString> Names(const CRecentFileList& list)
{
    std::vector<CString> names;
    for (int i = 0; i < list.GetCount(); ++i)
        names.push_back(list[i]);
    return names;
}

QTemporaryDir* g_pConfig = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* pArgc, char*** pArgv)
{
    static QCoreApplication app(*pArgc, *pArgv);
    // Qt's warnings about odd keys in damaged files would drown libFuzzer's report.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    g_pConfig = new QTemporaryDir;
    if (!g_pConfig->isValid())
        Fail("no temporary folder");
    qputenv("XDG_CONFIG_HOME", g_pConfig->path().toLocal8Bit());
    qputenv("HOME", g_pConfig->path().toLocal8Bit());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    CSettingsStore store(kKey, kApp);
    const QString strPath = QString::fromStdString(store.GetFilePath().ToUtf8());
    QDir().mkpath(QFileInfo(strPath).absolutePath());
    {
        QFile file(strPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            Fail("cannot write the settings file");
        file.write(reinterpret_cast<const char*>(pData), static_cast<qint64>(nSize));
    }

    const auto pList = LoadList(store);
    const std::vector<CString> names = Names(*pList);
    if (names.size() > static_cast<std::size_t>(kMaxEntries))
        Fail("more than 4 recent files");
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].IsEmpty())
            Fail("an empty recent file");
        if (std::count(names.begin(), names.end(), names[i]) != 1)
            Fail("a recent file twice: " + names[i].ToUtf8());
        CString strDisplay;
        if (!pList->GetDisplayName(strDisplay, static_cast<int>(i), u"/nowhere", 8) || strDisplay.IsEmpty())
            Fail("no menu name for " + names[i].ToUtf8());
    }
    if (pList->GetMenuTexts().size() != names.size())
        Fail("menu texts do not match the list");
    (void)store.GetString(u"Settings", u"PreviewPages", u"1");
    (void)store.GetInt(u"Settings", u"PreviewPages", 1);

    // What the program writes on its way out reads back as the same list.
    if (!pList->WriteList(store))
        Fail("the recent-file list could not be written back");
    CSettingsStore again(kKey, kApp);
    const std::vector<CString> reread = Names(*LoadList(again));
    if (again.WasDamaged())
        Fail("the file written back reads as damaged");
    if (reread != names)
        Fail("the list written back reads back differently");
    return 0;
}
