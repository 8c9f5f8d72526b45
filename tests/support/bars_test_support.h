// What the tests of the bars, dialogs and message boxes share: a few ids of
// the program's resources and screenshots.
#pragma once

#include "wintypes.h"

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

inline constexpr UINT kIdrMainFrame = 128;
inline constexpr UINT kIddAboutBox = 100;
inline constexpr UINT kIdpOleInitFailed = 100;
inline constexpr UINT kIdEditInsertRandom = 32772;

// Saves a screenshot next to the test program's outputs; returns its path.
inline QString SaveScreenshot(QWidget* w, const char* pszName)
{
    const QString path = QStringLiteral(KORVALITH_BINARY_DIR "/screenshots/") + QString::fromUtf8(pszName);
    QImage image = w->grab().toImage();
    QDir().mkpath(QStringLiteral(KORVALITH_BINARY_DIR "/screenshots"));
    image.save(path);
    return path;
}
