// Test entry for everything that needs Qt: every test process gets its own
// temporary HOME and configuration folder, so that no test reads or writes the
// real user's files, and runs on the offscreen platform unless told otherwise.
// As under CTest (test_environment.cmake.in), the machine's printers are out
// of reach and fontconfig writes its caches into the build.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    qputenv("CUPS_SERVER", KORVALITH_TEST_CUPS_SERVER);
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    qputenv("FONTCONFIG_FILE", KORVALITH_TEST_FONTCONFIG_FILE);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
