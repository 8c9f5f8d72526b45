#include "dc.h"
#include "diag.h"
#include "fontmap.h"
#include "recordingdc.h"
#include "svgdc.h"

#include <gtest/gtest.h>

#include <QXmlStreamReader>

#include <map>

#include <vector>

TEST(DrawingContext, StartsWithThePlatformDefaults)
{
    CDC dc;
    EXPECT_EQ(dc.GetCurrentPen()->GetLogPen().lopnColor, RGB(0, 0, 0));
    EXPECT_EQ(dc.GetCurrentPen()->GetLogPen().lopnStyle, static_cast<UINT>(PS_SOLID));
    EXPECT_EQ(dc.GetCurrentBrush()->GetLogBrush().lbColor, RGB(255, 255, 255));
    EXPECT_EQ(dc.GetTextColor(), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetBkColor(), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetBkMode(), OPAQUE);
    EXPECT_EQ(dc.GetMapMode(), MM_TEXT);
    EXPECT_FALSE(dc.IsPrinting());
}

TEST(DrawingContext, SelectReturnsThePreviousObject)
{
    CRecordingDC dc;
    CPen pen(PS_SOLID, 1, RGB(1, 2, 3));
    CPen* pStock = dc.GetCurrentPen();
    EXPECT_EQ(dc.SelectObject(&pen), pStock);
    EXPECT_EQ(dc.SelectObject(&pen), &pen); // the same again
    EXPECT_EQ(dc.SelectObject(pStock), &pen);
    CPen empty;
    EXPECT_EQ(dc.SelectObject(&empty), nullptr); // an empty object is refused
    EXPECT_EQ(dc.GetCurrentPen(), pStock);
    EXPECT_TRUE(pen.DeleteObject());
    EXPECT_FALSE(pen.DeleteObject()); // already empty
}

TEST(DrawingContext, DeletingASelectedObjectIsReportedAndRefused)
{
    std::vector<AfxAssertReport> reports;
    AfxAssertHook old = AfxSetAssertHook([&](const AfxAssertReport& r) {
        reports.push_back(r);
        return FALSE;
    });
    CRecordingDC dc;
    CFont font;
    font.CreatePointFont(100, u"굴림체");
    CFont* pOld = dc.SelectObject(&font);
    EXPECT_FALSE(font.DeleteObject());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].message.find("still selected"), std::string::npos);
    EXPECT_NE(font.GetSafeHandle(), nullptr);
    EXPECT_EQ(dc.Lines().back(), "DeleteObject! font(굴림체,-13)");
    dc.SelectObject(pOld);
    EXPECT_TRUE(font.DeleteObject());
    AfxSetAssertHook(std::move(old));
    EXPECT_EQ(reports.size(), 1u);
}

TEST(DrawingContext, OriginsMoveTheDrawingAndTheClipBox)
{
    CRecordingDC dc;
    dc.SetViewportOrg(-100, -40); // scrolled by (100, 40)
    dc.Rectangle(110, 50, 120, 60);
    dc.TextOut(110, 50, CString(u"가"));
    EXPECT_EQ(dc.Lines({"Rectangle", "TextOut"}),
              (std::vector<std::string>{"Rectangle 10 10 20 20 stock pen(solid,1,#000000)",
                                        "TextOut 10 10 \"가\" stock font(,-16)"}));
    dc.SetDeviceClip(RECT{0, 0, 300, 200});
    CRect rc;
    EXPECT_EQ(dc.GetClipBox(&rc), SIMPLEREGION);
    EXPECT_EQ(rc, CRect(100, 40, 400, 240));
}

TEST(DrawingContext, PointFontsAreSizedForTheScreen)
{
    CFont font;
    font.CreatePointFont(100, u"굴림체");
    EXPECT_EQ(font.GetLogFont().lfHeight, -13); // 10 points at 96 dpi
    EXPECT_EQ(font.GetLogFont().lfFaceName, u"굴림체");
}

TEST(Fonts, GulimcheResolvesToTheKoreanCodingFont)
{
    CFont font;
    font.CreatePointFont(100, u"굴림체");
    EXPECT_EQ(AfxGetResolvedFontFamily(font.GetLogFont()).ToUtf8(), "NanumGothicCoding");
    EXPECT_EQ(AfxGetResolvedFontPixelSize(font.GetLogFont()), 13);
}

TEST(SvgContext, WritesOneElementPerCallThatParsesBack)
{
    CSvgDC dc(CSize(230, 71));
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    CFont font;
    font.CreatePointFont(100, u"굴림체");
    CFont* pOldFont = dc.SelectObject(&font);
    CPen* pOldPen = dc.SelectObject(&red);
    dc.Rectangle(60, 10, 220, 61);
    dc.TextOut(61, 11, CString(u"417"));
    dc.TextOut(111, 11, CString(u"<A&B> \"르노\" 'x'"));
    dc.SelectObject(pOldPen);
    dc.Rectangle(0, 0, 5, 6);
    dc.MoveTo(0, 8);
    dc.LineTo(4, 9);
    // The same face at twice the size, then the first size again: each text
    // gets its own size and baseline.
    CFont big;
    big.CreatePointFont(200, u"굴림체");
    dc.SelectObject(&big);
    dc.TextOut(0, 30, CString(u"big"));
    dc.SelectObject(&font);
    dc.TextOut(0, 50, CString(u"small"));
    dc.SelectObject(pOldFont);

    // Read back as another program would.
    struct Element {
        QString name;
        std::map<QString, QString> attrs;
        QString text;
    };
    std::vector<Element> elements;
    QXmlStreamReader xml(QByteArray::fromStdString(dc.GetDocumentText()));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        Element e;
        e.name = xml.name().toString();
        for (const QXmlStreamAttribute& a : xml.attributes())
            e.attrs[a.qualifiedName().toString()] = a.value().toString();
        if (e.name == "text")
            e.text = xml.readElementText();
        elements.push_back(e);
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    ASSERT_EQ(elements.size(), 9u);
    EXPECT_EQ(elements[0].name, "svg");
    EXPECT_EQ(elements[0].attrs["width"], "230");
    EXPECT_EQ(elements[0].attrs["height"], "71");
    EXPECT_EQ(elements[0].attrs.count("style"), 0u);

    // An opaque white page of its own, for viewers with a dark background.
    EXPECT_EQ(elements[1].name, "path");
    EXPECT_EQ(elements[1].attrs["d"], "M0 0H230V71H0Z");
    EXPECT_EQ(elements[1].attrs["fill"], "#ffffff");

    // The outline on the rectangle's first and last pixel rows and columns:
    // the stroke's middle half a unit inside.
    Element& box = elements[2];
    EXPECT_EQ(box.name, "rect");
    EXPECT_EQ(box.attrs["x"], "60.5");
    EXPECT_EQ(box.attrs["y"], "10.5");
    EXPECT_EQ(box.attrs["width"], "159");
    EXPECT_EQ(box.attrs["height"], "50");
    EXPECT_EQ(box.attrs["stroke"], "#ff0000");
    EXPECT_EQ(box.attrs["stroke-width"], "1");
    EXPECT_EQ(box.attrs["fill"], "#ffffff");

    // The baseline: the top given plus the font's ascent (10 pixels of
    // NanumGothicCoding at 13).
    Element& key = elements[3];
    EXPECT_EQ(key.name, "text");
    EXPECT_EQ(key.attrs["x"], "61");
    EXPECT_EQ(key.attrs["y"], "21");
    EXPECT_EQ(key.attrs.count("dominant-baseline"), 0u);
    EXPECT_EQ(key.attrs["font-size"], "13");
    EXPECT_TRUE(key.attrs["font-family"].startsWith(QString::fromUtf8("'굴림체', 'NanumGothicCoding'")))
        << key.attrs["font-family"].toStdString();
    EXPECT_EQ(key.text, "417");
    EXPECT_EQ(elements[4].text, QString::fromUtf8("<A&B> \"르노\" 'x'"));
    EXPECT_EQ(elements[5].name, "rect");
    EXPECT_EQ(elements[5].attrs["x"], "0.5");
    EXPECT_EQ(elements[5].attrs["width"], "4");
    EXPECT_EQ(elements[5].attrs["stroke"], "#000000");
    // A line through the middles of its end points' pixels, as the screen covers them.
    EXPECT_EQ(elements[6].name, "line");
    EXPECT_EQ(elements[6].attrs["x1"], "0.5");
    EXPECT_EQ(elements[6].attrs["y1"], "8.5");
    EXPECT_EQ(elements[6].attrs["x2"], "4.5");
    EXPECT_EQ(elements[6].attrs["y2"], "9.5");
    EXPECT_EQ(elements[6].attrs["stroke"], "#000000");
    const int nBig = AfxGetResolvedFontPixelSize(big.GetLogFont());
    ASSERT_GT(nBig, 13);
    EXPECT_EQ(elements[7].text, "big");
    EXPECT_EQ(elements[7].attrs["font-size"], QString::number(nBig));
    EXPECT_EQ(elements[7].attrs["y"], QString::number(30 + AfxGetFontAscent(big.GetLogFont())));
    EXPECT_EQ(elements[8].text, "small");
    EXPECT_EQ(elements[8].attrs["font-size"], "13");
    EXPECT_EQ(elements[8].attrs["y"], "60");
}
