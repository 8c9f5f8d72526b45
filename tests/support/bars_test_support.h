// What the tests of the bars, dialogs and message boxes share: the program's
// resource ids and screenshots.
#pragma once

#include "program_ids.h"
#include "wintypes.h"

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

// Saves a screenshot next to the test program's outputs; returns its path.
inline QString SaveScreenshot(QWidget* w, const char* pszName)
{
    const QString path = QStringLiteral(KORVALITH_BINARY_DIR "/screenshots/") + QString::fromUtf8(pszName);
    QImage image = w->grab().toImage();
    QDir().mkpath(QStringLiteral(KORVALITH_BINARY_DIR "/screenshots"));
    image.save(path);
    return path;
}
