// The fixture of the bad-file tests: the running program with a document
// saved under a name of its own in a folder with Hangul and a space, and the
// messages it shows recorded.
//
// Permission bits do not stop root, so the cases that need them run only as
// an ordinary user; CTest runs these suites a second time as "nobody" when
// the tests run as root (see tests/app/CMakeLists.txt).
#pragma once

#include "reliability_support.h"

#include "fresh_config_home.h"
#include "archive.h"
#include "msgbox.h"
#include "test_files.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <vector>

namespace reliability_files {

using reliability::Tree;

inline bool HasHangul(const CString& str)
{
    for (int i = 0; i < str.GetLength(); ++i)
        if (str[i] >= 0xAC00 && str[i] <= 0xD7A3)
            return true;
    return false;
}

inline int ChangeMode(const QString& path, mode_t mode) { return ::chmod(QFile::encodeName(path).constData(), mode); }

class ReliabilityBadPlaces : public FreshConfigHome {
protected:
    void SetUp() override
    {
        FreshConfigHome::SetUp();
        m_pProgram = std::make_unique<reliability::CStartedProgram>(500);
        ASSERT_TRUE(m_pProgram->Started());
        m_oldHook = AfxSetMessageBoxHook([this](const AfxMessageBoxRecord& r) {
            m_messages.push_back(r.strText);
            return IDOK;
        });
        m_dir = Home() + "/문서 폴더";
        ASSERT_TRUE(QDir().mkpath(m_dir));
        // A document with a name of its own, so that a failure could show by changing it.
        m_strName = AfxFromQString(m_dir + "/current.kvl");
        ASSERT_TRUE(WriteBytes(m_dir + "/current.kvl", ""));
        ASSERT_TRUE(Doc()->DoSave(m_strName));
        m_messages.clear();
    }
    void TearDown() override
    {
        AfxSetFileFaultHook(nullptr);
        AfxSetMessageBoxHook(m_oldHook);
        m_pProgram.reset();
        FreshConfigHome::TearDown();
    }

    CKorvalithDoc* Doc() const { return m_pProgram->Doc(); }
    Tree& TheTree() const { return m_pProgram->TheTree(); }

    // One message in Korean; the document's name and the tree as before; and
    // the program still takes Ctrl+I.
    void ExpectToldOnceAndNothingChanged(const std::string& strCase, const std::string& strTree)
    {
        ASSERT_EQ(m_messages.size(), 1u) << strCase;
        EXPECT_TRUE(HasHangul(m_messages[0])) << strCase << ": " << m_messages[0].ToUtf8();
        std::printf("[ message  ] %s: %s\n", strCase.c_str(), m_messages[0].ToUtf8().c_str());
        m_messages.clear();
        EXPECT_EQ(m_pProgram->Frame()->GetActiveDocument(), Doc()) << strCase;
        EXPECT_EQ(Doc()->GetPathName(), m_strName) << strCase;
        EXPECT_EQ(TheTree().DumpKeys(" / "), strTree) << strCase;
        ExpectGoesOn(strCase);
    }
    void ExpectGoesOn(const std::string& strCase)
    {
        const int nBefore = reliability::CountEntries(TheTree());
        for (int i = 0; i < 20; ++i)
            m_pProgram->InsertRandomKey()->trigger();
        EXPECT_GE(reliability::CountEntries(TheTree()), nBefore) << strCase;
        EXPECT_EQ(TheTree().Verify(), "") << strCase;
        EXPECT_TRUE(m_messages.empty()) << strCase;
        m_messages.clear();
    }
    QStringList Entries(const QString& dir) const
    {
        return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    std::unique_ptr<reliability::CStartedProgram> m_pProgram;
    std::vector<CString> m_messages;
    AfxMessageBoxHook m_oldHook;
    QString m_dir;
    CString m_strName;
};

}  // namespace reliability_files
