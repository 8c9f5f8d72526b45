// The smallest Qt 6 main window programs, built by the same build: the
// start-up benchmark's yardsticks. Without arguments, an empty QMainWindow
// (it draws no text, so it never loads a font). With --korean, a main window
// as small as a person would still call one, in the program's language: a
// title, a menu bar with one menu and a status bar message, in Korean, with
// the fonts Qt finds by itself (its default face, and fontconfig's Hangul
// face for the letters that one lacks: cheaper than naming the Hangul face,
// which makes Qt sort the fallbacks of that family too). With --text, the
// same window in English, which needs no Hangul face at all. All open at the
// program's size, 800 x 600: a window's first paint fills all its pixels,
// and Qt's own 200 x 100 would make the yardstick a window a twenty-fourth
// of the program's. With KORVALITH_FIRST_PAINT_EXIT set each reports its
// first paint and exits, as the program does.
#include "firstpaint_p.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

#include <cstring>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    AfxWatchFirstPaintIfAsked();
    QMainWindow window;
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
        window.setWindowTitle(QStringLiteral("Minimal"));
        window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("E&xit"), &app, &QApplication::quit);
        window.statusBar()->showMessage(QStringLiteral("Ready"));
    } else if (argc > 1 && std::strcmp(argv[1], "--korean") == 0) {
        window.setWindowTitle(QStringLiteral("최소 창"));
        window.menuBar()->addMenu(QStringLiteral("파일(&F)"))->addAction(QStringLiteral("끝내기(&X)"), &app, &QApplication::quit);
        window.statusBar()->showMessage(QStringLiteral("준비"));
    }
    window.resize(800, 600);
    window.show();
    return app.exec();
}
