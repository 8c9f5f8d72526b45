// Tests' helper: runs the resource compiler on a small script of the test's
// own and returns its exit status, output and messages. The script can
// include "stdids.h" and "ids.h" (IDX 7, IDY 0x17, a macro F and a line of C++).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

struct CCompileResult {
    int nExit = -1;
    QByteArray res;
    QString strErrors;
};

inline CCompileResult Compile(const QByteArray& script, const QStringList& extra = {})
{
    QTemporaryDir dir;
    QFile rc(dir.filePath("t.rc"));
    EXPECT_TRUE(rc.open(QIODevice::WriteOnly));
    rc.write(script);
    rc.close();
    QFile header(dir.filePath("ids.h"));
    EXPECT_TRUE(header.open(QIODevice::WriteOnly));
    header.write("#pragma once\n#define IDX 7\n#define IDY (IDX | 0x10)\n#define F(a) ((a) + 1)\nint f(); /* C++ is skipped */\n");
    header.close();
    QProcess p;
    QStringList args{"-I", QStringLiteral(KORVALITH_SOURCE_DIR "/src/platform/core/include"), "-o", dir.filePath("t.res")};
    p.start(QStringLiteral(KORVALITH_RC), args + extra + QStringList{rc.fileName()});
    EXPECT_TRUE(p.waitForFinished());
    CCompileResult r;
    r.nExit = p.exitCode();
    r.strErrors = QString::fromUtf8(p.readAllStandardError());
    QFile out(dir.filePath("t.res"));
    if (out.open(QIODevice::ReadOnly))
        r.res = out.readAll();
    return r;
}

