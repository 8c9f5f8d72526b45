// A fresh HOME and XDG_CONFIG_HOME for one test, so that tests sharing a
// process never see each other's settings; the old values come back after.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include <unistd.h>

class FreshConfigHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_oldHome = qgetenv("HOME");
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", m_home.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", ConfigHome().toLocal8Bit());
    }
    void TearDown() override
    {
        qputenv("HOME", m_oldHome);
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
        // By the names' bytes: QTemporaryDir goes through QString and leaves a
        // file whose name is not UTF-8 behind, and with it the whole folder.
        std::error_code ec;
        std::filesystem::remove_all(m_home.path().toLocal8Bit().toStdString(), ec);
    }

    QString Home() const { return m_home.path(); }
    QString ConfigHome() const { return m_home.path() + QStringLiteral("/.config"); }
    // Where the program's settings live under this test's configuration folder.
    QString SettingsFile() const
    {
        return ConfigHome() + QStringLiteral("/로컬 응용 프로그램 마법사에서 생성된 응용 프로그램/Korvalith.conf");
    }
    // Permission bits do not stop root.
    static bool IsRoot() { return ::geteuid() == 0; }

private:
    QTemporaryDir m_home;
    QByteArray m_oldHome;
    QByteArray m_oldConfig;
};
