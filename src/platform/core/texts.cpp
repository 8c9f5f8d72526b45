/*
 * Holds the Korean wording of the platform's messages, button labels and help, in constant tables
 * searched from the top by error number, message kind or text id. File messages and the
 * command-line help have their %1 and %2 filled in and come back as new strings, while AfxGetText
 * hands out the stored text with its place holders still in it. The out-of-memory texts are whole
 * literals in UTF-16 and narrow form, so fetching one allocates nothing. The tables never change,
 * so the lookups need no order of calls.
 */
#include "texts.h"

#include "atomicfile.h"

#include <cerrno>
#include <cstring>
#include <string>

// Words that more than one text says.
#define AFX_TEXT_NO_MEMORY "메모리가 부족합니다."
// These are macros, not constants, because adjacent literals are joined at compile time: u"" in
// front turns the whole run into UTF-16, and without it the same words stay a narrow string. One
// wording thus serves both forms.
#define AFX_TEXT_RECENT_NOT_SAVED "최근에 사용한 파일 목록을 저장할 수 없습니다."
#define AFX_TEXT_PRINT_FAILED "인쇄하지 못했습니다."
#define AFX_TEXT_PICTURE_NOT_WRITTEN "그림 파일을 쓸 수 없습니다."

namespace {

struct ErrnoText {
    int nErrno;
    const char16_t* pszText;
};

// The failures a user meets with files, pipes, programs and network file
// systems; anything rarer is named by its symbol and number.
constexpr ErrnoText kErrnoTexts[] = {
    {ENOENT, u"파일이나 폴더가 없습니다."},
    {EACCES, u"접근 권한이 없습니다."},
    {EPERM, u"허용되지 않은 작업입니다."},
    {EISDIR, u"파일이 아니라 폴더입니다."},
    {ENOTDIR, u"경로의 일부가 폴더가 아닙니다."},
    {ENOSPC, u"디스크 공간이 부족합니다."},
    {EDQUOT, u"디스크 할당량을 초과했습니다."},
    {EROFS, u"읽기 전용 파일 시스템입니다."},
    {ENAMETOOLONG, u"파일 이름이 너무 깁니다."},
    {ELOOP, u"심볼릭 링크가 너무 많이 이어집니다."},
    {EMFILE, u"열린 파일이 너무 많습니다."},
    {ENFILE, u"열린 파일이 너무 많습니다."},
    {EIO, u"입출력 오류가 발생했습니다."},
    {EFBIG, u"파일이 너무 큽니다."},
    {EBUSY, u"파일을 다른 곳에서 사용하고 있습니다."},
    {ETXTBSY, u"파일을 다른 곳에서 사용하고 있습니다."},
    {EXDEV, u"다른 파일 시스템으로 옮길 수 없습니다."},
    {EINVAL, u"잘못된 파일 이름입니다."},
    {ENOMEM, u"" AFX_TEXT_NO_MEMORY},
    {ENXIO, u"읽는 프로그램이 없는 파이프이거나 없는 장치입니다."},
    {AFX_ENOTREGULAR, u"일반 파일이 아닙니다(장치나 파이프 같은 특수 파일입니다)."},
    {EBADF, u"닫혀 있거나 이 용도로 열리지 않은 파일 설명자입니다."},
    {EPIPE, u"읽는 쪽이 닫힌 파이프입니다."},
    {EAGAIN, u"자원을 잠시 쓸 수 없습니다. 잠시 뒤에 다시 해 보십시오."},
    {EINTR, u"작업이 신호로 중단되었습니다."},
    {EEXIST, u"같은 이름의 파일이 이미 있습니다."},
    {ENOTEMPTY, u"폴더가 비어 있지 않습니다."},
    {ENODEV, u"장치가 없습니다."},
    {ENOMEDIUM, u"장치에 매체가 없습니다."},
    {ENOEXEC, u"실행할 수 있는 프로그램 형식이 아닙니다."},
    {E2BIG, u"인수 목록이 너무 깁니다."},
    {ENOTSUP, u"지원하지 않는 작업입니다."},
    {ENOSYS, u"이 시스템에서 지원하지 않는 기능입니다."},
    {EOVERFLOW, u"값이 너무 커서 다룰 수 없습니다."},
    {ESPIPE, u"위치를 옮길 수 없는 파일입니다(파이프나 소켓)."},
    {ENOLCK, u"파일 잠금을 쓸 수 없습니다."},
    {ENOBUFS, u"버퍼 공간이 부족합니다."},
    {ETIMEDOUT, u"시간이 초과되었습니다."},
    {ESTALE, u"네트워크 파일 시스템의 파일이 더 이상 유효하지 않습니다."},
    {ENOTCONN, u"연결이 끊어졌습니다(네트워크나 FUSE 파일 시스템)."},
    {ECONNREFUSED, u"연결이 거부되었습니다."},
    {ECONNRESET, u"연결이 상대편에서 끊어졌습니다."},
    {EHOSTUNREACH, u"호스트에 연결할 수 없습니다."},
    {ENETUNREACH, u"네트워크에 연결할 수 없습니다."},
    {EUCLEAN, u"파일 시스템이 손상되었습니다."},
    {ECANCELED, u"작업이 취소되었습니다."},
    {EDEADLK, u"교착 상태를 피하려고 작업을 멈췄습니다."},
    {ERANGE, u"값이 허용되는 범위를 벗어났습니다."},
    {ESRCH, u"그런 프로세스가 없습니다."},
};

// One message kind and its format. %1 and %2 are the two strings given to AfxFormatFileMessage; a
// format may use one, both or neither, and a string it doesn't name is dropped.
struct MessageText {
    AfxFileMessage kind;
    const char16_t* pszText;
};

constexpr MessageText kMessages[] = {
    {AfxFileMessage::OpenFailed, u"%1 파일을 열 수 없습니다.\n%2"},
    {AfxFileMessage::SaveFailed, u"%1 파일을 저장할 수 없습니다.\n%2\n파일은 저장되지 않았습니다."},
    {AfxFileMessage::SaveChanges, u"변경 내용을 %1에 저장하시겠습니까?"},
    {AfxFileMessage::RecentRemoved, u"%1 파일을 열 수 없습니다.\n%2\n최근에 사용한 파일 목록에서 제거합니다."},
    {AfxFileMessage::RecentNotSaved, u"최근에 사용한 파일 목록을 설정 파일 \"%1\"에 저장할 수 없습니다.\n%2"},
    {AfxFileMessage::PrintUnavailable, u"인쇄 기능을 사용할 수 없습니다."},
    {AfxFileMessage::UnknownOption, u"알 수 없는 옵션입니다: %1"},
    {AfxFileMessage::MissingValue, u"%1 옵션에 값이 필요합니다."},
    {AfxFileMessage::BadValue, u"%1 옵션의 값이 올바르지 않습니다: %2"},
    {AfxFileMessage::TooManyFiles, u"파일은 하나만 열 수 있습니다: %1"},
    {AfxFileMessage::StartFailed, u"프로그램 파일 \"%1\"을(를) 실행할 수 없습니다. %2"},
    {AfxFileMessage::OutputFailed, u"표준 출력에 쓸 수 없습니다. %1"},
    {AfxFileMessage::PrinterModuleFailed, u"인쇄 모듈 \"%1\"을(를) 불러올 수 없습니다.\n%2"},
    {AfxFileMessage::PrintDialogFailed, u"인쇄 대화 상자를 열 수 없습니다."},
    {AfxFileMessage::PdfOnly, u"프린터로는 인쇄할 수 없고, PDF 파일로는 인쇄할 수 있습니다."},
    {AfxFileMessage::NotPictureName, u"\"%1\"은(는) 그림 파일의 확장자(%2)로 끝나지 않습니다."},
    {AfxFileMessage::NoDataFolder, u"데스크톱 등록 파일을 둘 폴더가 없습니다. 홈 폴더(HOME)가 없거나 루트 폴더이고, "
                                   u"XDG_DATA_HOME도 정해져 있지 않습니다. 아무것도 쓰지 않았습니다."},
    {AfxFileMessage::ToolkitNoMemory, u"%1: 메모리가 부족해 화면 플랫폼 \"%2\"을(를) 불러올 수 없습니다."},
    {AfxFileMessage::DisplayLost, u"%1: 화면 \"%2\"과(와)의 연결이 끊어져 프로그램을 끝냅니다."},
};

struct PlatformText {
    AfxText id;
    const char16_t* pszText;
};

constexpr PlatformText kTexts[] = {
    {AfxText::Ok, u"확인"},
    {AfxText::Cancel, u"취소"},
    {AfxText::Abort, u"중단"},
    {AfxText::Retry, u"다시 시도"},
    {AfxText::Ignore, u"무시"},
    {AfxText::Yes, u"예"},
    {AfxText::No, u"아니요"},
    {AfxText::Close, u"닫기"},
    {AfxText::AllFiles, u"모든 파일 (*.*)"},
    {AfxText::OpenTitle, u"열기"},
    {AfxText::SaveAsTitle, u"다른 이름으로 저장"},
    {AfxText::RecentPlaceholder, u"최근에 사용한 파일"},
    {AfxText::Untitled, u"제목 없음"},
    {AfxText::On, u"켜짐"},
    {AfxText::Off, u"꺼짐"},
    {AfxText::SeeHelp, u"자세한 내용은 %1 --help를 보십시오."},
    {AfxText::PrintTitle, u"인쇄"},
    {AfxText::PrintSetupTitle, u"인쇄 설정"},
    {AfxText::PrintToPdf, u"PDF 파일로 인쇄"},
    {AfxText::BrowseButton, u"찾아보기(&B)..."},
    {AfxText::Portrait, u"세로(&O)"},
    {AfxText::Landscape, u"가로(&A)"},
    {AfxText::PrinterLabel, u"프린터(&N):"},
    {AfxText::FileNameLabel, u"파일 이름(&F):"},
    {AfxText::PaperSizeLabel, u"용지 크기(&Z):"},
    {AfxText::OrientationLabel, u"방향:"},
    {AfxText::PdfFileTitle, u"PDF 파일"},
    {AfxText::PdfFileFilter, u"PDF 파일 (*.pdf)"},
    {AfxText::PageDescription, u"페이지 %u\n페이지 %u-%u\n"},
    {AfxText::PreviewPrint, u"인쇄(&P)..."},
    {AfxText::PreviewNextPage, u"다음 페이지(&N)"},
    {AfxText::PreviewPrevPage, u"이전 페이지(&V)"},
    {AfxText::PreviewTwoPages, u"두 페이지(&T)"},
    {AfxText::PreviewOnePage, u"한 페이지(&O)"},
    {AfxText::PreviewZoomIn, u"확대(&I)"},
    {AfxText::PreviewZoomOut, u"축소(&O)"},
    {AfxText::PreviewClose, u"닫기(&C)"},
    {AfxText::PrintFailed, u"" AFX_TEXT_PRINT_FAILED},
    {AfxText::PrintFileNotWritten, u"파일 \"%1\"에 쓸 수 없습니다."},
    {AfxText::PrinterNotOpened, u"프린터 \"%1\"을(를) 열 수 없습니다."},
    {AfxText::NoPrinter, u"사용할 수 있는 프린터가 없습니다. 인쇄 설정에서 프린터나 PDF 파일을 고르십시오."},
    {AfxText::NoSuchPrinter, u"이 이름의 프린터가 없습니다."},
    {AfxText::ModuleCutShort, u"모듈 파일이 잘려 있습니다."},
    {AfxText::ModuleOtherBuild, u"이 프로그램과 다른 판의 모듈입니다."},
    {AfxText::PictureNotWritten, u"그림 파일 \"%1\"에 쓸 수 없습니다."},
    {AfxText::DesktopFolderNotMade, u"데스크톱 등록 파일 \"%1\"을(를) 폴더로 만들 수 없습니다."},
    {AfxText::DesktopFileNotWritten, u"데스크톱 등록 파일 \"%1\"을(를) 쓸 수 없습니다."},
    {AfxText::DesktopFileNotMade, u"데스크톱 등록 파일 \"%1\"을(를) 만들 수 없습니다."},
    {AfxText::DesktopFileNotRemoved, u"데스크톱 등록 파일 \"%1\"을(를) 지울 수 없습니다."},
    {AfxText::PlatformNotLoaded, u"%1: 화면 플랫폼 \"%2\"을(를) 불러올 수 없습니다."},
    {AfxText::PlatformNotFound, u"%1: 화면 플랫폼 \"%2\"을(를) 찾을 수 없습니다."},
    {AfxText::PlatformsAvailable, u" 쓸 수 있는 플랫폼: %1."},
    {AfxText::NoDisplay, u"%1: 창을 열 화면이 없습니다. DISPLAY도 WAYLAND_DISPLAY도 정해져 있지 않습니다."},
    {AfxText::DisplayNotReached, u"%1: 화면 \"%2\"에 연결할 수 없습니다. 창을 열 수 없습니다."},
    {AfxText::ToolkitFailed, u"%1: 화면 라이브러리에 복구할 수 없는 오류가 생겼습니다."},
    {AfxText::FontsNoMemory, u"%1: 메모리가 부족해 글꼴을 준비할 수 없습니다."},
};

// The same message twice, as UTF-16 and as a narrow string, so that neither form has to be
// converted when memory has run out. Both must be built from the same macros and separators to
// stay alike.
struct NoMemoryText {
    AfxNoMemoryMessage kind;
    const char16_t* pszText;
    const char* pszUtf8;
};

constexpr NoMemoryText kNoMemoryTexts[] = {
    {AfxNoMemoryMessage::Alone, u"" AFX_TEXT_NO_MEMORY, AFX_TEXT_NO_MEMORY},
    {AfxNoMemoryMessage::RecentNotSaved, u"" AFX_TEXT_RECENT_NOT_SAVED " " AFX_TEXT_NO_MEMORY,
     AFX_TEXT_RECENT_NOT_SAVED " " AFX_TEXT_NO_MEMORY},
    {AfxNoMemoryMessage::PrintFailed, u"" AFX_TEXT_PRINT_FAILED "\n" AFX_TEXT_NO_MEMORY,
     AFX_TEXT_PRINT_FAILED "\n" AFX_TEXT_NO_MEMORY},
    {AfxNoMemoryMessage::PictureNotWritten, u"" AFX_TEXT_PICTURE_NOT_WRITTEN " " AFX_TEXT_NO_MEMORY,
     AFX_TEXT_PICTURE_NOT_WRITTEN " " AFX_TEXT_NO_MEMORY},
};

// Falls back on the first entry for a kind the table lacks, so callers get a usable text and never
// a null pointer. The Alone entry has to stay first for that reason: it fits any shortage of
// memory and names no failed action.
const NoMemoryText& NoMemoryOf(AfxNoMemoryMessage kind)
{
    for (const NoMemoryText& entry : kNoMemoryTexts)
        if (entry.kind == kind)
            return entry;
    return kNoMemoryTexts[0];
}

} // namespace

// Appends format to out with %1 replaced by str1 and %2 by str2, in a single pass. Inserted text
// isn't scanned again, so a file name that itself contains %2 survives: "%1: %2" with "a%2" and
// "b" gives "a%2: b". The three views must not point into out, whose buffer may move as it grows.
void AfxAppendSubstituted(std::u16string& out, std::u16string_view format, std::u16string_view str1,
                          std::u16string_view str2)
{
    for (size_t i = 0; i < format.size(); ++i) {
        // The text up to the next place holder as one piece.
        const size_t nPercent = format.find(u'%', i);
        if (nPercent == std::u16string_view::npos) {
            out.append(format.substr(i));
            return;
        }
        out.append(format.substr(i, nPercent - i));
        i = nPercent;
        // The length test comes first, so a percent sign at the very end is copied and nothing
        // past the view is read. Only one digit counts: "%10" gives str1 followed by 0.
        if (i + 1 < format.size() && (format[i + 1] == u'1' || format[i + 1] == u'2')) {
            out.append(format[i + 1] == u'1' ? str1 : str2);
            ++i;
        } else {
            // Only the percent sign is copied here. The character after it is examined on the next
            // turn, so "%%1" becomes a percent sign followed by str1, and "%u" passes through
            // unchanged.
            out += format[i];
        }
    }
}

CString AfxSubstitutePlaceholders(std::u16string_view format, const CString& str1, const CString& str2)
{
    std::u16string result;
    AfxAppendSubstituted(result, format, str1.View(), str2.View());
    return CString(std::u16string_view(result));
}

CString AfxErrnoText(int nErrno)
{
    for (const ErrnoText& entry : kErrnoTexts) {
        if (entry.nErrno == nErrno)
            return CString(entry.pszText);
    }
    // The system's wording is English: its symbol, which one can look up, and the number.
    const char* pszName = ::strerrorname_np(nErrno);
    // A number the C library doesn't know has no name, and std::string can't be built from null,
    // hence the test. On Linux errno 10 gives "시스템 오류입니다(ECHILD, 오류 10).", and an unknown 9999
    // gives "시스템 오류입니다(오류 9999).".
    return CString::FromUtf8("시스템 오류입니다(" + (pszName ? std::string(pszName) + ", " : std::string()) + "오류 " +
                             std::to_string(nErrno) + ").");
}

// Both strings go through ToDisplay before they are inserted; the format doesn't. A kind without
// an entry gives a default-constructed string, so a new AfxFileMessage value needs a line in
// kMessages before it can say anything.
CString AfxFormatFileMessage(AfxFileMessage kind, const CString& str1, const CString& str2)
{
    for (const MessageText& entry : kMessages) {
        if (entry.kind == kind)
            return AfxSubstitutePlaceholders(entry.pszText, str1.ToDisplay(), str2.ToDisplay());
    }
    return CString();
}

// The pointer leads to a literal that lives as long as the program, so the caller must not free it
// and needn't copy it. An id without an entry gives an empty text, not null.
LPCWSTR AfxGetText(AfxText id)
{
    for (const PlatformText& entry : kTexts)
        if (entry.id == id)
            return entry.pszText;
    return u"";
}

LPCWSTR AfxNoMemoryText(AfxNoMemoryMessage kind)
{
    return NoMemoryOf(kind).pszText;
}

const char* AfxNoMemoryTextUtf8(AfxNoMemoryMessage kind)
{
    return NoMemoryOf(kind).pszUtf8;
}

// Builds the help from two formats and appends strProgramNotes as it is. strProgramOptions lands
// between the -unregister and --help lines with nothing added around it, so non-empty options must
// bring their own indentation and a final line break, or --help would continue their last line.
CString AfxCommandLineUsage(const CString& strProgram, const CString& strDescription, const CString& strProgramOptions,
                            const CString& strProgramNotes)
{
    const CString strHead = AfxSubstitutePlaceholders(u"사용법: %1 [옵션] [파일]\n"
                                       u"\n"
                                       u"%2\n",
                                       strProgram, strDescription.IsEmpty() ? strProgram : strDescription);
    // This format names only %2; strProgram fills the first position so that the options come
    // second.
    return strHead + AfxSubstitutePlaceholders(u"파일 이름을 주면 그 파일을 엽니다.\n"
                      u"\n"
                      u"옵션:\n"
                      u"  -p 파일               파일의 그림을 기본 프린터로 인쇄하고 끝냅니다.\n"
                      u"  -pt 프린터 파일       파일의 그림을 지정한 프린터로 인쇄하고 끝냅니다.\n"
                      u"  -register             이 사용자의 데스크톱에 프로그램과 아이콘을 등록합니다.\n"
                      u"  -unregister           데스크톱 등록을 지웁니다.\n"
                      u"%2"
                      u"  --help                이 도움말을 출력하고 끝냅니다.\n"
                      u"  --version             버전 정보를 출력하고 끝냅니다.\n"
                      u"  --                    뒤의 인수는 모두 파일 이름입니다.\n"
                      u"\n"
                      u"값을 받는 옵션은 --이름 값과 --이름=값 어느 쪽으로도 쓸 수 있습니다.\n",
                      strProgram, strProgramOptions) +
           strProgramNotes;
}
