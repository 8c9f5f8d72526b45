/*
 * Sends one small drawing, a blue box with a text in it, to picture files in a temporary folder
 * and checks what comes out. DrawSample is passed to AfxRenderPicture, and to AfxRenderPictureWith
 * with a null encoder. Success is judged by the pixels read back or by the file being there, a
 * refusal by the false returned, the error text and what the folder holds afterwards.
 */
#include "dc.h"
#include "renderfile.h"
#include "toolkitrenderfile.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

namespace {
void DrawSample(CDC& dc)
{
    CPen blue(PS_SOLID, 1, RGB(0, 0, 255));
    CFont font;
    font.CreatePointFont(100, u"굴림체");
    CFont* pOldFont = dc.SelectObject(&font);
    CPen* pOldPen = dc.SelectObject(&blue);
    // The pixel checks rest on these numbers: the outline lies on columns 10 and 169 and rows 10
    // and 60, and the text begins one pixel inside it.
    dc.Rectangle(10, 10, 170, 61);
    dc.TextOut(11, 11, CString(u"난수삽입 Hyundai"));
    // The old pen and font go back in before blue and font are destroyed at the end of this
    // function, while the caller still uses dc.
    dc.SelectObject(pOldPen);
    dc.SelectObject(pOldFont);
}
} // namespace

TEST(PictureFiles, PngHasTheBoxOutlineAndTheTextInside)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sample.png");
    CString strError;
    ASSERT_TRUE(AfxRenderPicture(CString::FromUtf8(path.toStdString()), CSize(180, 71), DrawSample, strError))
        << strError.ToUtf8();
    const QImage image(path);
    ASSERT_EQ(image.size(), QSize(180, 71));
    // The outline covers its first and last columns and rows, exclusive of right and bottom.
    EXPECT_EQ(image.pixelColor(10, 30), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(169, 30), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(90, 10), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(90, 60), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(170, 30), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(90, 61), QColor(255, 255, 255));
    // Text starts at its top-left corner: dark pixels in the first line only.
    int nDarkLine1 = 0, nDarkBelow = 0;
    // Rows 11 to 59 and columns 11 to 168 leave out the outline. Lightness under 100 passes over
    // the white ground and the faint edges of smoothed letters; rows 11 to 24 count as the first
    // line.
    for (int y = 11; y < 60; ++y)
        for (int x = 11; x < 169; ++x)
            if (image.pixelColor(x, y).lightness() < 100)
                (y < 25 ? nDarkLine1 : nDarkBelow)++;
    EXPECT_GT(nDarkLine1, 80);
    EXPECT_EQ(nDarkBelow, 0);
}

// Without a toolkit's encoder (the command that loads none), SVG is written
// and the toolkit's formats are refused by name, leaving nothing behind.
TEST(PictureFiles, WithoutAnEncoderOnlySvgIsWritten)
{
    QTemporaryDir dir;
    const struct {
        const char* pszName;
        bool bWritten;
    } cases[] = {{"a.svg", true}, {"a.png", false}, {"a.pdf", false}};
    for (const auto& c : cases) {
        const CString strPath = CString::FromUtf8(dir.filePath(c.pszName).toStdString());
        CString strError;
        EXPECT_EQ(AfxRenderPictureWith(strPath, CSize(180, 71), DrawSample, nullptr, strError), c.bWritten)
            << c.pszName;
        EXPECT_EQ(QFileInfo::exists(dir.filePath(c.pszName)), c.bWritten) << c.pszName;
        if (c.bWritten)
            EXPECT_TRUE(strError.IsEmpty()) << strError.ToUtf8();
        else
            EXPECT_EQ(strError, AfxPictureNotWrittenText(strPath, ENOTSUP)) << c.pszName;
    }
    // Hidden files are listed too, so a dot-named leftover of a refused format would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.svg"});
}

TEST(PictureFiles, UnknownExtensionsAndUnwritablePlacesFail)
{
    QTemporaryDir dir;
    CString strError;
    EXPECT_FALSE(AfxRenderPicture(CString::FromUtf8(dir.filePath("a.gif").toStdString()), CSize(10, 10), DrawSample,
                                  strError));
    EXPECT_NE(strError.ToUtf8().find("확장자(.png, .svg, .pdf)로 끝나지 않습니다"), std::string::npos);
    // The folder "none" does not exist, so a known extension still fails, here for its place.
    EXPECT_FALSE(AfxRenderPicture(CString::FromUtf8(dir.filePath("none/a.pdf").toStdString()), CSize(10, 10),
                                  DrawSample, strError));
    EXPECT_NE(strError.ToUtf8().find("에 쓸 수 없습니다."), std::string::npos);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}
