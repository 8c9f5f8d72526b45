// The user interface's language: Qt's own dialogs and buttons in Korean, and
// a user-interface font that shows Hangul.
#pragma once

#include "wintypes.h"

// The face of the user-interface font, and the one that the dialog templates'
// Windows faces ("MS Shell Dlg" and the like) are drawn with.
LPCWSTR AfxGetUiFontFace();

// Installs Qt's Korean translations (qtbase_ko from Qt's translations folder),
// then the program's own for the texts Qt's lacks, and makes the
// user-interface font the application's font. Call once, after
// the application object exists. Returns FALSE when the translations could
// not be loaded (the program then goes on with Qt's English texts).
BOOL AfxInstallKoreanUi();
