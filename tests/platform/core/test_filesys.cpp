// The file system helpers every layer uses: the folder of a path, folders
// made as needed, whole files read, the user's folders (one rule for a home
// that cannot hold them), ASCII case and the files beside the program.
#include "atomicfile.h"
#include "filesys.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder of the test's own, removed with what is in it.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp writes the chosen name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char szTemplate[] = "/tmp/filesys-test-XXXXXX";
        // An empty path marks a folder that could not be made.
        m_path = ::mkdtemp(szTemplate) ? szTemplate : "";
    }
    ~TempFolder()
    {
        // Without this check a failed mkdtemp would run rm on an empty name. The negation before
        // the cast keeps compilers quiet about the ignored result of system, which a plain cast to
        // void may not do.
        if (!m_path.empty())
            (void)!std::system(("rm -rf '" + m_path + "'").c_str());
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Sets (or, with nullopt, unsets) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* pszName, std::optional<std::string> value) : m_name(pszName)
    {
        // The old value is copied before the change below, because setenv and unsetenv may
        // invalidate the pointer getenv returned.
        if (const char* psz = std::getenv(pszName))
            m_old = psz;
        if (value)
            ::setenv(pszName, value->c_str(), 1);
        else
            ::unsetenv(pszName);
    }
    ~ScopedEnv()
    {
        // An empty m_old means the variable was not set at all, which differs from set to an empty
        // string, so it is unset again rather than set to "".
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

void Touch(const std::string& path, const std::string& bytes = std::string())
{
    // The temporary stream closes at the end of this statement, so the bytes are in the file when
    // the function returns. With no bytes given, an empty file is still created.
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

TEST(FileSystem, TheFolderOfAPath)
{
    EXPECT_EQ(AfxFolderOfPath("/home/user/a.kvl"), "/home/user");
    // The root keeps its slash; cutting at the last slash alone would leave an empty string.
    EXPECT_EQ(AfxFolderOfPath("/a.kvl"), "/");
    EXPECT_EQ(AfxFolderOfPath("a.kvl"), ".");
    EXPECT_EQ(AfxFolderOfPath("dir/a.kvl"), "dir");
}

TEST(FileSystem, FoldersAreMadeAsNeededAndAFileInTheWayIsNamed)
{
    TempFolder tmp;
    ASSERT_FALSE(tmp.Path().empty());
    const std::string deep = tmp.Path() + "/a/b/c";
    EXPECT_EQ(AfxMakeFolders(deep), 0);
    struct stat st {};
    ASSERT_EQ(::stat(deep.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(AfxMakeFolders(deep), 0) << "an existing folder is no failure";

    Touch(tmp.Path() + "/file");
    std::string failed;
    // The name reported is the component that blocks the way, /file, not the full path asked for.
    EXPECT_EQ(AfxMakeFolders(tmp.Path() + "/file/x/y", &failed), ENOTDIR);
    EXPECT_EQ(failed, tmp.Path() + "/file");
    // A plain file as the last component is an error too: only an existing folder counts as
    // already made.
    EXPECT_EQ(AfxMakeFolders(tmp.Path() + "/file", &failed), ENOTDIR);
}

TEST(FileSystem, AWholeFileIsReadOrTheReasonGiven)
{
    TempFolder tmp;
    const std::string path = tmp.Path() + "/bytes";
    // The explicit length of 5 keeps the zero byte and what follows; the literal alone would end
    // after "ab". The read must return all five bytes.
    Touch(path, std::string("ab\0cd", 5));
    std::string bytes;
    EXPECT_EQ(AfxReadWholeFile(path, bytes, 100), 0);
    EXPECT_EQ(bytes, std::string("ab\0cd", 5));
    // Five bytes against a limit of 4: the file is refused, not cut short.
    EXPECT_EQ(AfxReadWholeFile(path, bytes, 4), EFBIG);
    EXPECT_EQ(AfxReadWholeFile(tmp.Path() + "/missing", bytes, 100), ENOENT);
    EXPECT_EQ(AfxReadWholeFile(tmp.Path(), bytes, 100), EISDIR);
    const std::string fifo = tmp.Path() + "/fifo";
    // Nothing opens this pipe for writing, so an ordinary blocking open for reading would hang the
    // test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(AfxReadWholeFile(fifo, bytes, 100), AFX_ENOTREGULAR) << "a pipe is never waited on";
}

// One rule for both kinds of folder: the variable when absolute, else under a
// home folder that exists and is not the root; none otherwise.
TEST(FileSystem, TheUserFoldersHaveOneRuleForAnUnusableHome)
{
    TempFolder tmp;
    const std::string home = tmp.Path() + "/home";
    ASSERT_EQ(AfxMakeFolders(home), 0);
    struct Case {
        std::optional<std::string> home;
        std::optional<std::string> xdg;
        const char* pszConfig; // with "~" for the home folder
        const char* pszData;
    };
    // Rows vary HOME and the XDG value together. An absolute XDG value wins even when HOME is "/",
    // and its doubled and trailing slashes are dropped; a relative one is ignored. An empty
    // expected string means that no folder is offered.
    const Case cases[] = {
        {home, std::nullopt, "~/.config", "~/.local/share"},
        {home + "/", std::nullopt, "~/.config", "~/.local/share"},
        {home, std::string("/elsewhere//xdg/"), "/elsewhere/xdg", "/elsewhere/xdg"},
        {home, std::string("relative/xdg"), "~/.config", "~/.local/share"},
        {std::nullopt, std::nullopt, "", ""},
        {std::string(), std::nullopt, "", ""},
        {std::string("/"), std::nullopt, "", ""},
        {std::string("//"), std::nullopt, "", ""},
        {std::string("relative"), std::nullopt, "", ""},
        {home + "/missing", std::nullopt, "", ""},
        {std::string("/"), std::string("/xdg"), "/xdg", "/xdg"},
    };
    for (const Case& c : cases) {
        const std::string what = "HOME=" + c.home.value_or("(unset)") + " XDG=" + c.xdg.value_or("(unset)");
        // Puts the real home in place of a leading "~": "~/.config" becomes home + "/.config".
        // Other strings, the empty one included, pass through unchanged.
        const auto expected = [&](const char* psz) {
            std::string s(psz);
            return s.rfind('~', 0) == 0 ? home + s.substr(1) : s;
        };
        // HOME stays set for both blocks below, while each XDG variable lives only in its own
        // block, so the Config and Data checks do not affect each other.
        ScopedEnv h("HOME", c.home);
        {
            ScopedEnv x("XDG_CONFIG_HOME", c.xdg);
            EXPECT_EQ(AfxGetUserFolder(AfxUserFolder::Config).ToSystem(), expected(c.pszConfig)) << what;
        }
        {
            ScopedEnv x("XDG_DATA_HOME", c.xdg);
            EXPECT_EQ(AfxGetUserFolder(AfxUserFolder::Data).ToSystem(), expected(c.pszData)) << what;
        }
    }
}

TEST(FileSystem, AsciiCaseLeavesEveryOtherLetterAlone)
{
    EXPECT_EQ(AfxAsciiLower(u"PNG.Svg-Ä트리"), u"png.svg-Ä트리");
    EXPECT_EQ(AfxAsciiLower('Z'), 'z');
    // '@' is 0x40, just below 'A' at 0x41, so a lower bound off by one would change it.
    EXPECT_EQ(AfxAsciiLower(u'@'), u'@');
    EXPECT_TRUE(AfxAsciiEqualNoCase("NanumGothic", "nanumgothic"));
    // One name is a prefix of the other, so a comparison that stopped at the shorter length would
    // wrongly match.
    EXPECT_FALSE(AfxAsciiEqualNoCase("NanumGothic", "NanumGothicCoding"));
    EXPECT_FALSE(AfxAsciiEqualNoCase("a", "b"));
}

TEST(FileSystem, TheFileBesideTheRunningProgram)
{
    int nErrno = 0;
    const std::string program = AfxGetProgramFile(nErrno);
    ASSERT_FALSE(program.empty()) << nErrno;
    EXPECT_EQ(::access(program.c_str(), X_OK), 0);
    EXPECT_EQ(AfxGetFileBesideProgram("other.so", nErrno), AfxFolderOfPath(program) + "/other.so");
    // An empty name gives the program's folder with its trailing slash, ready for a name to be
    // appended.
    EXPECT_EQ(AfxGetFileBesideProgram(std::string_view(), nErrno), AfxFolderOfPath(program) + "/");
}
