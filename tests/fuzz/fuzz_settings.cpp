// Fuzz target for the settings store. The input is the whole settings file,
// written where the program looks for it (in a configuration folder of the
// target's own); then the application loads its standard settings as
// start-up does. Nothing may crash, the recent-file list must make sense (at
// most 4 entries, none empty, none twice, each with its menu text), and once a
// file is opened, what the way out writes back must read back as the same
// list, undamaged.
#include "cstring.h"
#include "recentfilelist.h"
#include "settings.h"
#include "winapp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// The application object of the target, with its settings loaded afresh.
CWinApp& LoadedApp()
{
    static CWinApp s_app(kApp);
    s_app.SetRegistryKey(kKey);
    s_app.LoadStdProfileSettings(kMaxEntries);
    return s_app;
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

    (void)store.GetSection(u"Recent File List");
    const bool bDamaged = store.WasDamaged() != FALSE;
    CWinApp& app = LoadedApp();
    CRecentFileList* pList = app.GetRecentFileList();
    if (pList == nullptr)
        Fail("no recent-file list after loading the settings");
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
    (void)app.GetProfileString(u"Settings", u"PreviewPages", u"1");
    (void)app.GetProfileInt(u"Settings", u"PreviewPages", 1);

    // A run that opened a file writes the list on its way out (one that
    // changed nothing leaves the file alone), and what it writes reads back
    // as the same list.
    pList->Add(u"/fuzz/opened.kvl");
    const std::vector<CString> written = Names(*pList);
    app.SaveStdProfileSettings();
    CSettingsStore again(kKey, kApp);
    (void)again.GetSection(u"Recent File List");
    if (again.WasDamaged())
        Fail("the file written back reads as damaged");
    const std::vector<CString> reread = Names(*LoadedApp().GetRecentFileList());
    if (reread.size() > static_cast<std::size_t>(kMaxEntries))
        Fail("more than 4 recent files after the way out");
    // A damaged file was taken as empty; what is read after the way out
    // need only make sense then (Qt keeps what it could parse of the damaged
    // file for later reads in the same process).
    if (!bDamaged && reread != written) {
        std::string strWhat = "the list written back reads back differently:";
        for (const CString& name : written)
            strWhat += " [" + name.ToUtf8() + "]";
        strWhat += " became";
        for (const CString& name : reread)
            strWhat += " [" + name.ToUtf8() + "]";
        Fail(strWhat);
    }
    return 0;
}
