// The file commands as a user meets them in the program's window: New, Open,
// Save, Save As, the recent-file list in the File menu, the command line,
// and the settings across a restart.
#include "fresh_config_home.h"
#include "doctemplate.h"
#include "drawcli.h"
#include "filedialog.h"
#include "frame.h"
#include "korvalithdoc.h"
#include "korvalithview.h"
#include "msgbox.h"
#include "recentfilelist.h"
#include "resource.h"
#include "test_files.h"
#include "winapp.h"
#include "wnd_p.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <memory>

namespace {

// Each Start() passes this same key, so a second Start() in one test finds the settings that the
// Stop() before it wrote.
const char16_t kKey[] = u"로컬 응용 프로그램 마법사에서 생성된 응용 프로그램";

// The program's application map: New and Open go to the base's standard handlers.
class CFilesTestApp : public CWinApp {
public:
    CFilesTestApp() : CWinApp(u"Korvalith") {}
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CFilesTestApp, CWinApp)
    ON_COMMAND(ID_FILE_NEW, &CWinApp::OnFileNew)
    ON_COMMAND(ID_FILE_OPEN, &CWinApp::OnFileOpen)
END_MESSAGE_MAP()

class FileCommands : public FreshConfigHome {
protected:
    // The base goes first because m_dir is built from its Home(). The two hooks then answer in
    // place of real boxes, so no test waits for a user; the hooks they replace are kept for
    // TearDown().
    void SetUp() override
    {
        FreshConfigHome::SetUp();
        m_oldBox = AfxSetMessageBoxHook([this](const AfxMessageBoxRecord& r) {
            m_messages.push_back(r.strText.ToUtf8());
            return IDOK;
        });
        // Titles pile up, one for each dialog shown, so their number tells how often the program
        // asked; the filters are those of the last dialog only.
        m_oldDialog = AfxSetFileDialogHook([this](const CFileDialog& dlg, CString& strPath) {
            m_dialogTitles.push_back(dlg.m_strTitle.ToUtf8());
            m_dialogFilters = dlg.m_filters;
            strPath = m_strNextChoice;
            // An empty choice plays the user's Cancel; any other path is handed back as if it had
            // been picked.
            return m_strNextChoice.IsEmpty() ? IDCANCEL : IDOK;
        });
        m_dir = Home() + "/docs";
        QDir().mkpath(m_dir);
    }
    void TearDown() override
    {
        // Stop() comes before the hooks are put back, so a message shown while the program ends is
        // still recorded and opens no real box.
        Stop();
        AfxSetFileDialogHook(m_oldDialog);
        AfxSetMessageBoxHook(m_oldBox);
        FreshConfigHome::TearDown();
    }

    // Start-up as the program does it: settings, the list, the template, New.
    void Start(std::initializer_list<const char16_t*> args = {}, BOOL* pbResult = nullptr)
    {
        // The new object is built before the assignment destroys an old one, so a test that starts
        // twice calls Stop() in between; otherwise two applications would exist for a moment and
        // the first would go without ExitInstance.
        m_pApp = std::make_unique<CFilesTestApp>();
        // The key must be set before the next call, which reads the recent files from the settings
        // kept under it. The 4 is the length of that list: a fifth file pushes the oldest out.
        m_pApp->SetRegistryKey(kKey);
        m_pApp->LoadStdProfileSettings(4);
        m_pApp->AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CKorvalithDoc),
                                                      RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(CKorvalithView)));
        std::vector<CString> list;
        // The list holds the arguments alone, with no program name in front.
        for (const char16_t* arg : args)
            list.emplace_back(arg);
        CCommandLineInfo cmdInfo;
        AfxParseCommandArgs(list, cmdInfo);
        // FALSE means the program is not to go on, which covers --help as well as a file that
        // fails to open; the status from Stop() tells the two apart.
        const BOOL bResult = m_pApp->ProcessShellCommand(cmdInfo);
        if (pbResult)
            *pbResult = bResult;
    }
    // The way out: ExitInstance writes the list back.
    int Stop()
    {
        // TearDown() calls this again after a test has done so itself. The second call finds no
        // application and returns 0, so ExitInstance runs once for each Start().
        if (!m_pApp)
            return 0;
        const int nExit = m_pApp->ExitInstance();
        m_pApp.reset();
        return nExit;
    }

    // Needs a started program: template 0 is the one Start() added, and its document class is what
    // makes the cast valid.
    CKorvalithDoc* Doc() const
    {
        return static_cast<CKorvalithDoc*>(m_pApp->GetDocTemplate(0)->GetOnlyDocument());
    }
    // Null when the command line ended the program before a window was made, so Caption(),
    // Command() and FileMenuTexts() need a start that succeeded.
    CFrameWnd* Frame() const { return static_cast<CFrameWnd*>(m_pApp->m_pMainWnd); }
    std::string Caption() const
    {
        CString s;
        Frame()->GetWindowText(s);
        return s.ToUtf8();
    }
    // SendMessage returns only after the handler has run, so the dialogs, messages and caption can
    // be checked on the next line.
    void Command(UINT nID) { Frame()->SendMessage(WM_COMMAND, nID, 0); }
    std::vector<CString> Recent() const
    {
        std::vector<CString> names;
        for (int i = 0; i < m_pApp->GetRecentFileList()->GetCount(); ++i)
            names.push_back((*m_pApp->GetRecentFileList())[i]);
        return names;
    }
    // The File menu's items after it opened, as the user sees them.
    QStringList FileMenuTexts() const
    {
        // File is taken to be the first menu of the bar.
        auto* w = qobject_cast<QMainWindow*>(AfxWidgetOf(Frame()));
        QMenu* pFile = w->menuBar()->actions().front()->menu();
        // Sending the signal by hand stands in for opening the menu: the program brings the
        // entries up to date without a popup on the screen.
        emit pFile->aboutToShow();
        QStringList texts;
        for (QAction* pAction : pFile->actions())
            if (!pAction->isSeparator())
                texts << pAction->text() + (pAction->isEnabled() ? "" : " (greyed)");
        return texts;
    }

    std::unique_ptr<CWinApp> m_pApp;
    std::vector<std::string> m_messages;
    std::vector<std::string> m_dialogTitles;
    std::vector<std::pair<CString, CString>> m_dialogFilters;
    // Stays set until a test changes it, so several commands in a row get the same answer.
    CString m_strNextChoice;
    QString m_dir;
    AfxMessageBoxHook m_oldBox;
    AfxFileDialogHook m_oldDialog;
};

} // namespace

TEST_F(FileCommands, NewKeepsTheTreeAndAddsNoSecondFirstKey)
{
    Start();
    ASSERT_NE(Frame(), nullptr);
    RunDrawInserts(Doc(), 20);
    const std::string before = DumpTree(Doc());
    // The pointer is kept to show that New reuses the one document object and does not make
    // another.
    CKorvalithDoc* pDoc = Doc();
    Command(ID_FILE_NEW);
    EXPECT_EQ(Doc(), pDoc);
    EXPECT_EQ(DumpTree(Doc()), before);
    EXPECT_EQ(Caption(), "제목 없음 - Korvalith");
    EXPECT_TRUE(m_messages.empty()) << "no question about saving";
}

TEST_F(FileCommands, SaveAsWritesAnEmptyFileAndOpenReadsNothing)
{
    Start();
    RunDrawInserts(Doc(), 30);
    const std::string before = DumpTree(Doc());
    const QString path = m_dir + "/나무.kvl";
    m_strNextChoice = AfxFromQString(path);
    Command(ID_FILE_SAVE); // no name yet: asks as Save As does
    ASSERT_EQ(m_dialogTitles, std::vector<std::string>{"다른 이름으로 저장"});
    EXPECT_EQ(m_dialogFilters.size(), 1u);
    EXPECT_EQ(m_dialogFilters.front().first, u"모든 파일 (*.*)");
    EXPECT_TRUE(QFileInfo(path).isFile());
    EXPECT_EQ(QFileInfo(path).size(), 0) << "nothing of the tree is written";
    EXPECT_EQ(Caption(), "나무.kvl - Korvalith");
    EXPECT_EQ(Recent(), std::vector<CString>{AfxFromQString(path)});

    // Save again goes to the same file without asking.
    Command(ID_FILE_SAVE);
    // Still the one title from the first save, so no second dialog was shown.
    EXPECT_EQ(m_dialogTitles.size(), 1u);

    const QString other = m_dir + "/other.kvl";
    // The file has content so that the unchanged tree below proves something: an empty file could
    // not have altered it anyway.
    ASSERT_TRUE(WriteBytes(other, "bytes that are never read"));
    m_strNextChoice = AfxFromQString(other);
    Command(ID_FILE_OPEN);
    EXPECT_EQ(m_dialogTitles.back(), "열기");
    EXPECT_EQ(DumpTree(Doc()), before);
    EXPECT_EQ(Caption(), "other.kvl - Korvalith");
    EXPECT_EQ(Recent(), (std::vector<CString>{AfxFromQString(other), AfxFromQString(path)}));
    EXPECT_TRUE(m_messages.empty());

    // A cancelled dialog does nothing.
    m_strNextChoice.Empty();
    Command(ID_FILE_OPEN);
    Command(ID_FILE_SAVE_AS);
    EXPECT_EQ(Caption(), "other.kvl - Korvalith");
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(FileCommands, FailuresShowOneMessageAndChangeNothing)
{
    Start();
    const QString good = m_dir + "/good.kvl";
    ASSERT_TRUE(WriteBytes(good, ""));
    // One good file is opened first, which gives the caption, the tree and the recent list a known
    // state that each failure must leave alone.
    m_strNextChoice = AfxFromQString(good);
    Command(ID_FILE_OPEN);
    const std::string before = DumpTree(Doc());
    QDir().mkpath(m_dir + "/folder");
    ASSERT_TRUE(WriteBytes(m_dir + "/plain", "keep"));
    // Three ways to fail: nothing there, a folder in place of a file, and a path that goes through
    // a plain file as if it were a folder.
    const QString failures[] = {m_dir + "/missing.kvl", m_dir + "/folder", m_dir + "/plain/x.kvl"};
    for (const QString& path : failures) {
        m_messages.clear();
        m_strNextChoice = AfxFromQString(path);
        Command(ID_FILE_OPEN);
        ASSERT_EQ(m_messages.size(), 1u) << path.toStdString();
        EXPECT_NE(m_messages.front().find("열 수 없습니다"), std::string::npos);
        EXPECT_EQ(Caption(), "good.kvl - Korvalith");
        EXPECT_EQ(DumpTree(Doc()), before);
    }
    // missing.kvl is left out here, since saving under a new name in an existing folder is no
    // failure.
    for (const QString& path : {m_dir + "/folder", m_dir + "/plain/x.kvl"}) {
        m_messages.clear();
        m_strNextChoice = AfxFromQString(path);
        Command(ID_FILE_SAVE_AS);
        ASSERT_EQ(m_messages.size(), 1u) << path.toStdString();
        EXPECT_NE(m_messages.front().find("저장할 수 없습니다"), std::string::npos);
        EXPECT_EQ(Caption(), "good.kvl - Korvalith");
    }
    // None of the failed paths got into the list, neither from Open nor from Save As.
    EXPECT_EQ(Recent(), std::vector<CString>{AfxFromQString(good)});
}

TEST_F(FileCommands, TheRecentFileMenuHoldsFourMostRecentFirstAndSurvivesARestart)
{
    Start();
    EXPECT_TRUE(FileMenuTexts().contains("최근에 사용한 파일 (greyed)"));
    QStringList paths;
    // Five files against a list of four: f1, the oldest, must drop out.
    for (int i = 1; i <= 5; ++i) {
        paths << m_dir + QString("/f%1.kvl").arg(i);
        ASSERT_TRUE(WriteBytes(paths.back(), ""));
        m_strNextChoice = AfxFromQString(paths.back());
        Command(ID_FILE_OPEN);
    }
    QStringList menu = FileMenuTexts();
    const QStringList expected = {"&1 f5.kvl", "&2 f4.kvl", "&3 f3.kvl", "&4 f2.kvl"};
    // Keeps the numbered items and cuts each path to its file name, so the expected texts do not
    // depend on the test's folder: "&1 /some/folder/f5.kvl" becomes "&1 f5.kvl". The first three
    // characters are the mark, the digit and the space.
    auto entries = [](const QStringList& texts) {
        QStringList e;
        for (const QString& t : texts)
            if (t.size() > 2 && t[0] == '&' && t[1].isDigit())
                e << QFileInfo(t.mid(3)).fileName().prepend(t.left(3));
        return e;
    };
    EXPECT_EQ(entries(menu), expected);
    EXPECT_FALSE(menu.contains("최근에 사용한 파일 (greyed)"));
    FileMenuTexts(); // opening the menu again does not repeat the entries
    EXPECT_EQ(entries(FileMenuTexts()), expected);

    EXPECT_EQ(Stop(), 0);
    Start();
    EXPECT_EQ(entries(FileMenuTexts()), expected) << "read back at start-up";

    // Choosing an entry opens it; one whose file is gone gets the message and leaves.
    Command(ID_FILE_MRU_FILE1 + 2);
    // Offset 2 is the third entry, so f5, f4, f3, f2 gives f3. Opening it moves it to the front,
    // and the list is now f3, f5, f4, f2.
    EXPECT_EQ(Caption(), "f3.kvl - Korvalith");
    QFile::remove(paths[3]); // f4, now third
    m_messages.clear();
    Command(ID_FILE_MRU_FILE1 + 2);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages.front().find("f4.kvl"), std::string::npos);
    EXPECT_EQ(Caption(), "f3.kvl - Korvalith");
    // f4 has left, and f2 moves up from fourth to third with a new number.
    EXPECT_EQ(entries(FileMenuTexts()), (QStringList{"&1 f3.kvl", "&2 f5.kvl", "&3 f2.kvl"}));
}

TEST_F(FileCommands, ADamagedSettingsFileDoesNotStopStartUp)
{
    // The length is given because the data begins with a zero byte, at which a plain C string
    // would end.
    ASSERT_TRUE(WriteBytes(SettingsFile(), QByteArray("\x00\xff[Recent File List\n\x01File1=\"", 22)));
    // Starts as the opposite of the expected result, so the check cannot pass unless Start() sets
    // it.
    BOOL bResult = FALSE;
    Start({}, &bResult);
    EXPECT_TRUE(bResult);
    ASSERT_NE(Frame(), nullptr);
    EXPECT_EQ(m_pApp->GetRecentFileList()->GetCount(), 0);
    EXPECT_EQ(Stop(), 0);
    EXPECT_TRUE(QFileInfo(SettingsFile()).isFile());
}

TEST_F(FileCommands, ACommandLineFileThatCannotBeOpenedEndsTheProgram)
{
    BOOL bResult = TRUE;
    const QString missing = m_dir + "/없는 파일.kvl";
    // utf16() points into the QString's own zero-terminated buffer, so the string must outlive the
    // call; the cast only changes the name of the 16-bit type.
    Start({reinterpret_cast<const char16_t*>(missing.utf16())}, &bResult);
    EXPECT_FALSE(bResult);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages.front().find(missing.toStdString()), std::string::npos);
    EXPECT_EQ(m_pApp->m_pMainWnd, nullptr);
    // A status other than 0 reports the failure to the caller. Stop() also clears the application
    // away for the second start below.
    EXPECT_NE(Stop(), 0);

    // An existing one opens with its name as the title.
    const QString path = m_dir + "/있는 파일.kvl";
    ASSERT_TRUE(WriteBytes(path, ""));
    Start({reinterpret_cast<const char16_t*>(path.utf16())}, &bResult);
    EXPECT_TRUE(bResult);
    EXPECT_EQ(Caption(), "있는 파일.kvl - Korvalith");
}

TEST_F(FileCommands, HelpAndVersionPrintAndEndWithStatusZero)
{
    // The capture surrounds Start() because the text is printed while the command line is handled.
    // It must be fetched before the next capture begins, as googletest allows one at a time for
    // each stream.
    testing::internal::CaptureStdout();
    BOOL bResult = TRUE;
    Start({u"--help"}, &bResult);
    const std::string help = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(bResult);
    EXPECT_EQ(Stop(), 0);
    EXPECT_NE(help.find("사용법: korvalith"), std::string::npos) << help;
    EXPECT_NE(help.find("--version"), std::string::npos);

    testing::internal::CaptureStdout();
    Start({u"--version"}, &bResult);
    const std::string version = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(bResult);
    EXPECT_EQ(Stop(), 0);
    // rfind with position 0 can match only at the very start, so this checks that the output
    // begins with the version line.
    EXPECT_EQ(version.rfind("Korvalith 1.0.0.1\n", 0), 0u) << version;

    // An unknown option is an error: its text goes to stderr, not stdout, and the status is 2
    // where the two options above gave 0.
    testing::internal::CaptureStderr();
    Start({u"--bogus"}, &bResult);
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(bResult);
    EXPECT_EQ(Stop(), 2);
    EXPECT_NE(error.find("알 수 없는 옵션입니다: --bogus"), std::string::npos) << error;
}
