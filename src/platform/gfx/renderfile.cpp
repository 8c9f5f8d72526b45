#include "renderfile.h"

#include "atomicfile.h"
#include "dc.h"
#include "filesys.h"
#include "svgdc.h"
#include "texts.h"

#include <cerrno>
#include <cstddef>
#include <new>
#include <string>
#include <sys/stat.h>

CString AfxPictureExtensions()
{
    return CString(u".png, .svg, .pdf");
}

AfxPictureFormat AfxPictureFormatFromPath(const CString& strPath)
{
    // The extension: what follows the last dot of the last part of the path.
    const std::u16string_view path = strPath.View();
    const size_t nSlash = path.rfind(u'/');
    const std::u16string_view name = nSlash == std::u16string_view::npos ? path : path.substr(nSlash + 1);
    const size_t nDot = name.rfind(u'.');
    const std::u16string suffix = nDot != std::u16string_view::npos ? AfxAsciiLower(name.substr(nDot + 1)) : std::u16string();
    if (suffix == u"png")
        return AfxPictureFormat::Png;
    if (suffix == u"svg")
        return AfxPictureFormat::Svg;
    if (suffix == u"pdf")
        return AfxPictureFormat::Pdf;
    // A pipe or a device (korvalith --render /dev/stdout | viewer) has no
    // extension to go by: it gets PNG, written in place.
    struct stat st {};
    if (::stat(strPath.ToSystem().c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode)))
        return AfxPictureFormat::Png;
    return AfxPictureFormat::Unknown;
}

bool AfxPictureNeedsToolkit(AfxPictureFormat format)
{
    return format != AfxPictureFormat::Svg && format != AfxPictureFormat::Unknown;
}

void AfxDrawPictureSafely(CDC& dc, const std::function<void(CDC&)>& draw)
{
    try {
        draw(dc);
    } catch (...) {
        dc.AbandonSelection();
        throw;
    }
}

// "그림 파일 "x.png"에 쓸 수 없습니다." with the system's reason when it gave one.
CString AfxPictureNotWrittenText(const CString& strPath, int nErrno)
{
    CString strMessage = AfxSubstitutePlaceholders(AfxGetText(AfxText::PictureNotWritten), strPath.ToDisplay());
    if (nErrno != 0)
        strMessage += CString(u" ") + AfxErrnoText(nErrno);
    return strMessage;
}

namespace {

BOOL Fail(CString& strError, const CString& strMessage)
{
    strError = strMessage;
    return FALSE;
}

BOOL RenderPicture(const CString& strPath, CSize size, const std::function<void(CDC&)>& draw,
                   AfxPictureEncoder encode, CString& strError)
{
    const AfxPictureFormat format = AfxPictureFormatFromPath(strPath);
    if (format == AfxPictureFormat::Unknown)
        return Fail(strError, AfxFormatFileMessage(AfxFileMessage::NotPictureName, strPath, AfxPictureExtensions()));
    if (AfxPictureNeedsToolkit(format) && !encode)
        return Fail(strError, AfxPictureNotWrittenText(strPath, ENOTSUP));
    const int cx = size.cx > 0 ? size.cx : 1;
    const int cy = size.cy > 0 ? size.cy : 1;

    // The file is written whole or not at all (atomicfile.h): a folder of
    // that name, a read-only file and a pipe nobody reads are refused by
    // name; a device or a pipe (/dev/stdout) is written in place.
    CAtomicFile file;
    if (const int nErrno = file.Open(strPath.ToSystem(), CAtomicFile::writeSpecialInPlace))
        return Fail(strError, AfxPictureNotWrittenText(strPath, nErrno));

    bool bDrawn = false;
    int nErrno = 0;
    try {
        if (!AfxPictureNeedsToolkit(format)) {
            // SVG, written as it is drawn: a picture of a million keys is most
            // of a gigabyte of text.
            CSvgDC dc(CSize(cx, cy), [&file](const char* pData, std::size_t nSize) { return file.Write(pData, nSize); });
            AfxDrawPictureSafely(dc, draw);
            bDrawn = dc.Close();
        } else {
            bDrawn = encode(format, file, CSize(cx, cy), draw, nErrno);
        }
    } catch (const std::bad_alloc&) {
        nErrno = ENOMEM;
        bDrawn = false;
    }
    if (!bDrawn) {
        // The system's reason when writing failed, else what the drawing met.
        if (file.Error())
            nErrno = file.Error();
        file.Abort();
        return Fail(strError, AfxPictureNotWrittenText(strPath, nErrno));
    }
    if (const int nCommit = file.Commit())
        return Fail(strError, AfxPictureNotWrittenText(strPath, nCommit));
    return TRUE;
}

} // namespace

BOOL AfxRenderPictureWith(const CString& strPath, CSize size, const std::function<void(CDC&)>& draw,
                          AfxPictureEncoder encode, CString& strError)
{
    // Made before it is needed: when memory runs out, the message still fits.
    static const CString s_strNoMemory(AfxNoMemoryText(AfxNoMemoryMessage::PictureNotWritten));
    try {
        return RenderPicture(strPath, size, draw, encode, strError);
    } catch (const std::bad_alloc&) {
        // Nothing was left behind: the writer removed its temporary file.
        strError = s_strNoMemory;
        return FALSE;
    }
}
