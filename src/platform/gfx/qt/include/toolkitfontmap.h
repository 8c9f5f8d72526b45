// The toolkit's side of the font table (fontmap.h): the toolkit resolves the
// Windows face names the program asks for to the same installed families as
// fontconfig does.
#pragma once

// Makes the toolkit resolve the faces of the table. Runs once; needs a Gui
// application.
void AfxInstallFontSubstitutes();
