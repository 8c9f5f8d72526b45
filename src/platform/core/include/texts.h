// The platform's Korean texts, all of them: the messages of the file
// commands, the recent-file list, the command line, printing, pictures and
// the toolkit, kept together so that every message reads alike (what failed,
// the file it concerns, and the reason the system gave), and the words of
// its own buttons, dialogs and bars. The program's texts are its string
// table (resources.h: AfxLoadString, AfxFormatText); Qt's own strings in
// Korean are ui/translations.cpp's.
#pragma once

#include "cstring.h"

#include <string>
#include <string_view>

enum class AfxFileMessage {
    OpenFailed,      // a document could not be opened
    SaveFailed,      // a document could not be saved
    SaveChanges,     // asks whether to save a modified document
    RecentRemoved,   // an entry of the recent-file list could not be opened
    RecentNotSaved,  // the recent-file list could not be written to the settings file %1
    PrintUnavailable,
    UnknownOption,   // %1 is the option
    MissingValue,    // %1 is the option that wants a value
    BadValue,        // %1 the option, %2 the value
    TooManyFiles,    // %1 the extra argument
    StartFailed,     // a program could not be started: %1 its file, %2 the reason
    OutputFailed,    // the standard output could not be written: %1 the reason
    PrinterModuleFailed, // the printing module %1 could not be loaded: %2 the reason
    PrintDialogFailed,   // Qt's print dialog could not be opened (the line before the module's message)
    PdfOnly,             // what still prints without the printing module (the line after it)
    NoDataFolder,        // the desktop entry has no folder: no usable home folder
    NotPictureName,      // %1 does not end in a picture file's extension, %2 the extensions
    ToolkitNoMemory,     // %1 the program: the toolkit could not map its window platform %2 for want of memory
    DisplayLost,         // %1 the program: the connection to the display %2 broke, the program ends
};

// The platform's words and the messages it puts together itself (those with
// "%1" and "%2" are formatted with AfxSubstitutePlaceholders, their texts as
// they are).
enum class AfxText {
    // Buttons.
    Ok,
    Cancel,
    Abort,
    Retry,
    Ignore,
    Yes,
    No,
    Close,              // a floating bar's close button
    // The file dialog.
    AllFiles,           // the filter that shows every file
    OpenTitle,
    SaveAsTitle,
    // The frame and documents.
    RecentPlaceholder,  // the File menu's item while the recent-file list is empty
    Untitled,           // a new document's title
    On,                 // a status bar indicator that is lit, as a reader hears it
    Off,
    SeeHelp,            // after a bad command line: %1 the command
    // Printing: the dialogs, the preview and its messages.
    PrintTitle,
    PrintSetupTitle,
    PrintToPdf,
    BrowseButton,
    Portrait,
    Landscape,
    PrinterLabel,
    FileNameLabel,
    PaperSizeLabel,
    OrientationLabel,
    PdfFileTitle,
    PdfFileFilter,
    PageDescription,    // "one page\nrange of pages\n" with %u
    PreviewPrint,
    PreviewNextPage,
    PreviewPrevPage,
    PreviewTwoPages,
    PreviewOnePage,
    PreviewZoomIn,
    PreviewZoomOut,
    PreviewClose,
    PrintFailed,        // the first line of a print's failure, before what went wrong
    PrintFileNotWritten, // %1 the PDF file
    PrinterNotOpened,   // %1 the printer
    NoPrinter,
    NoSuchPrinter,
    ModuleCutShort,     // the printing module's file is shorter than it says
    ModuleOtherBuild,   // the printing module is another build's
    // Pictures and the desktop entry (%1 the file).
    PictureNotWritten,
    DesktopFolderNotMade,
    DesktopFileNotWritten,
    DesktopFileNotMade,
    DesktopFileNotRemoved,
    // The toolkit that cannot start or go on (%1 the program).
    PlatformNotLoaded,  // %2 the window platform
    PlatformNotFound,   // %2 the window platform
    PlatformsAvailable, // %1 the platforms there are
    NoDisplay,
    DisplayNotReached,  // %2 the display
    ToolkitFailed,
    FontsNoMemory, // fontconfig's configuration that writes no font cache could not be made
};
LPCWSTR AfxGetText(AfxText id);

// format with "%1" and "%2" replaced by str1 and str2 (every other
// character as it is).
CString AfxSubstitutePlaceholders(std::u16string_view format, const CString& str1, const CString& str2 = CString());
// The same, appended to out: a caller that formats many texts into one
// buffer of its own makes no string for each.
void AfxAppendSubstituted(std::u16string& out, std::u16string_view format, std::u16string_view str1,
                          std::u16string_view str2 = {});

// The reason for an errno value, in Korean ("파일이나 폴더가 없습니다." ...);
// codes without a text of their own are named by their symbol and number
// ("시스템 오류입니다(EXFULL, 오류 54).").
CString AfxErrnoText(int nErrno);

// The message for one failure: the path (or option) and the reason or value
// are put in its place holders.
CString AfxFormatFileMessage(AfxFileMessage kind, const CString& str1 = CString(), const CString& str2 = CString());

// What could not be done because memory ran out, with AfxErrnoText(ENOMEM)'s
// reason after it: texts that need no memory to be told.
enum class AfxNoMemoryMessage {
    Alone,             // the reason alone
    RecentNotSaved,    // the recent-file list could not be written
    PrintFailed,       // nothing was printed
    PictureNotWritten, // the picture file could not be written
};
LPCWSTR AfxNoMemoryText(AfxNoMemoryMessage kind = AfxNoMemoryMessage::Alone);
// The same as UTF-8 bytes, for the terminal.
const char* AfxNoMemoryTextUtf8(AfxNoMemoryMessage kind = AfxNoMemoryMessage::Alone);

// The usage text printed by --help: the program's description (the version
// block's) and the platform's options with the program's own
// (strProgramOptions, lines of "  --x N   what it does"), then what the
// program says of them as a whole (strProgramNotes, lines), after the list.
CString AfxCommandLineUsage(const CString& strProgram, const CString& strDescription,
                            const CString& strProgramOptions = CString(), const CString& strProgramNotes = CString());
