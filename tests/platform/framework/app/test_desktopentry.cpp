// The user's desktop entry (-register, -unregister) without a home folder to
// hold it: refused, in Korean, and nothing is written anywhere.
#include "desktopentry.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Sets (or, with nullopt, unsets) an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* pszName, std::optional<QByteArray> value) : m_name(pszName)
    {
        if (qEnvironmentVariableIsSet(pszName))
            m_old = qgetenv(pszName);
        if (value)
            qputenv(pszName, *value);
        else
            qunsetenv(pszName);
    }
    ~ScopedEnv()
    {
        if (m_old)
            qputenv(m_name.constData(), *m_old);
        else
            qunsetenv(m_name.constData());
    }

private:
    QByteArray m_name;
    std::optional<QByteArray> m_old;
};

// What a register aimed at the root's folders would have written into.
QStringList RootDataFolders()
{
    QStringList present;
    for (const QString& path : {QStringLiteral("/.local"), QStringLiteral("/.local/share"),
                                QStringLiteral("/.local/share/applications"), QStringLiteral("/.local/share/icons")})
        if (QFileInfo::exists(path))
            present << path;
    return present;
}

} // namespace

TEST(DesktopEntry, WithoutAHomeFolderItIsRefusedAndNothingIsWritten)
{
    const QStringList before = RootDataFolders();
    ScopedEnv data("XDG_DATA_HOME", std::nullopt);
    for (const std::optional<QByteArray>& home : {std::optional<QByteArray>(), std::optional<QByteArray>("/"),
                                                  std::optional<QByteArray>("relative")}) {
        ScopedEnv h("HOME", home);
        const std::string what = home ? "HOME=" + home->toStdString() : "HOME unset";
        CString strError;
        EXPECT_FALSE(AfxRegisterDesktopEntry(strError)) << what;
        EXPECT_NE(strError.ToUtf8().find("데스크톱 등록 파일을 둘 폴더가 없습니다"), std::string::npos) << strError.ToUtf8();
        strError.Empty();
        EXPECT_FALSE(AfxUnregisterDesktopEntry(strError)) << what;
        EXPECT_FALSE(strError.IsEmpty()) << what;
        EXPECT_EQ(RootDataFolders(), before) << what << ": something was written under /";
    }
}
