#include "dc.h"
#include "diag.h"
#include "fontmap.h"
#include "recordingdc.h"
#include "svgdc.h"

#include <gtest/gtest.h>

#include <QXmlStreamReader>

#include <algorithm>
#include <map>
#include <set>
#include <string>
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

// Every line describes the pen and font as they are at that call: an object
// emptied and made again, another object made where one was destroyed, and
// one of another kind there.
TEST(RecordingContext, DescribesEachObjectAsItIsAtTheCall)
{
    CRecordingDC dc;
    CPen* pStockPen = dc.GetCurrentPen();
    CFont* pStockFont = dc.GetCurrentFont();
    alignas(CPen) alignas(CFont) unsigned char storage[std::max(sizeof(CPen), sizeof(CFont))];
    const auto DrawWith = [&](CPen* pPen) {
        dc.SelectObject(pPen);
        dc.Rectangle(0, 0, 2, 2);
        dc.SelectObject(pStockPen);
    };
    CPen* pPen = new (storage) CPen(PS_SOLID, 1, RGB(255, 0, 0));
    DrawWith(pPen);
    ASSERT_TRUE(pPen->DeleteObject());
    pPen->CreatePen(PS_DASH, 2, RGB(0, 0, 255));
    DrawWith(pPen);
    pPen->~CPen();
    pPen = new (storage) CPen(PS_SOLID, 3, RGB(0, 255, 0));
    DrawWith(pPen);
    pPen->~CPen();
    CFont* pFont = new (storage) CFont;
    pFont->CreatePointFont(100, u"Gulimche");
    dc.SelectObject(pFont);
    dc.TextOut(1, 2, u"x");
    dc.SelectObject(pStockFont);
    ASSERT_TRUE(pFont->DeleteObject());
    pFont->CreatePointFont(200, u"Gulimche");
    dc.SelectObject(pFont);
    dc.TextOut(1, 2, u"y");
    dc.SelectObject(pStockFont);
    dc.TextOut(1, 2, u"z");
    pFont->~CFont();
    const std::vector<std::string> expected = {
        "SelectObject pen(solid,1,#ff0000) -> stock pen(solid,1,#000000)",
        "Rectangle 0 0 2 2 pen(solid,1,#ff0000)",
        "SelectObject stock pen(solid,1,#000000) -> pen(solid,1,#ff0000)",
        "SelectObject pen(dash,2,#0000ff) -> stock pen(solid,1,#000000)",
        "Rectangle 0 0 2 2 pen(dash,2,#0000ff)",
        "SelectObject stock pen(solid,1,#000000) -> pen(dash,2,#0000ff)",
        "SelectObject pen(solid,3,#00ff00) -> stock pen(solid,1,#000000)",
        "Rectangle 0 0 2 2 pen(solid,3,#00ff00)",
        "SelectObject stock pen(solid,1,#000000) -> pen(solid,3,#00ff00)",
        "SelectObject font(Gulimche,-13) -> stock font(,-16)",
        "TextOut 1 2 \"x\" font(Gulimche,-13)",
        "SelectObject stock font(,-16) -> font(Gulimche,-13)",
        "SelectObject font(Gulimche,-27) -> stock font(,-16)",
        "TextOut 1 2 \"y\" font(Gulimche,-27)",
        "SelectObject stock font(,-16) -> font(Gulimche,-27)",
        "TextOut 1 2 \"z\" stock font(,-16)",
    };
    EXPECT_EQ(dc.Lines({"SelectObject", "Rectangle", "TextOut"}), expected);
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

    // Read back as another program would: the drawing, and apart from it
    // the definitions it uses (the glyphs' outlines, and the texts' glyphs).
    struct Element {
        QString name;
        std::map<QString, QString> attrs;
        QString text;
    };
    std::vector<Element> elements;
    std::map<QString, Element> defined;
    std::vector<QString> glyphUses; // in the texts' definitions
    int nDefsDepth = 0;
    QXmlStreamReader xml(QByteArray::fromStdString(dc.GetDocumentText()));
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && nDefsDepth > 0)
            --nDefsDepth;
        if (token != QXmlStreamReader::StartElement)
            continue;
        Element e;
        e.name = xml.name().toString();
        for (const QXmlStreamAttribute& a : xml.attributes())
            e.attrs[a.qualifiedName().toString()] = a.value().toString();
        for (const QXmlStreamNamespaceDeclaration& ns : xml.namespaceDeclarations())
            e.attrs["xmlns:" + ns.prefix().toString()] = ns.namespaceUri().toString();
        if (nDefsDepth > 0 || e.name == "defs") {
            ++nDefsDepth;
            if (e.attrs.count("id"))
                defined[e.attrs["id"]] = e;
            if (e.name == "use")
                glyphUses.push_back(e.attrs["xlink:href"]);
            continue;
        }
        if (e.name == "text")
            e.text = xml.readElementText();
        elements.push_back(e);
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    const std::vector<QString> names = {"svg", "path", "rect", "use", "text", "use", "text", "rect", "line",
                                        "use", "text", "use", "text"};
    ASSERT_EQ(elements.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(elements[i].name, names[i]) << i;
    EXPECT_EQ(elements[0].attrs["xmlns:xlink"], "http://www.w3.org/1999/xlink");

    // Each text is drawn by the font's own glyphs, its text lying over them
    // transparent, as long as they are: viewers without the font show the
    // same picture, and the text can still be found and read out. Each
    // glyph's outline is defined once: "417", the escaped text and "small"
    // at 13 pixels hold 17 different glyphs besides the space ("l" twice),
    // "big" at the bigger size three more.
    for (std::size_t i = 3; i < elements.size(); ++i) {
        if (elements[i].name != "text")
            continue;
        const Element& use = elements[i - 1];
        const Element& text = elements[i];
        const std::string what = text.text.toStdString();
        EXPECT_EQ(use.attrs.at("x"), text.attrs.at("x")) << what;
        EXPECT_EQ(use.attrs.at("y"), text.attrs.at("y")) << what;
        EXPECT_EQ(use.attrs.count("fill"), 0u) << what << ": black, SVG's own fill";
        const QString href = use.attrs.at("xlink:href");
        ASSERT_TRUE(href.startsWith('#')) << what;
        ASSERT_EQ(defined.count(href.mid(1)), 1u) << what;
        EXPECT_EQ(defined[href.mid(1)].name, "g") << what;
        EXPECT_EQ(text.attrs.at("fill-opacity"), "0") << what;
    }
    EXPECT_EQ(elements[4].attrs["textLength"], "19.5"); // three Latin advances of 6.5 pixels
    int nOutlines = 0;
    for (const auto& [id, e] : defined)
        nOutlines += e.name == "path" && !e.attrs.at("d").isEmpty();
    EXPECT_EQ(nOutlines, 20);
    for (const QString& href : glyphUses)
        EXPECT_EQ(defined.count(href.mid(1)), 1u) << href.toStdString();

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
    Element& key = elements[4];
    EXPECT_EQ(key.name, "text");
    EXPECT_EQ(key.attrs["x"], "61");
    EXPECT_EQ(key.attrs["y"], "21");
    EXPECT_EQ(key.attrs.count("dominant-baseline"), 0u);
    EXPECT_EQ(key.attrs["font-size"], "13");
    EXPECT_TRUE(key.attrs["font-family"].startsWith(QString::fromUtf8("'굴림체', 'NanumGothicCoding'")))
        << key.attrs["font-family"].toStdString();
    EXPECT_EQ(key.text, "417");
    EXPECT_EQ(elements[6].text, QString::fromUtf8("<A&B> \"르노\" 'x'"));
    EXPECT_EQ(elements[7].name, "rect");
    EXPECT_EQ(elements[7].attrs["x"], "0.5");
    EXPECT_EQ(elements[7].attrs["width"], "4");
    EXPECT_EQ(elements[7].attrs["stroke"], "#000000");
    // A line through the middles of its end points' pixels, as the screen covers them.
    EXPECT_EQ(elements[8].name, "line");
    EXPECT_EQ(elements[8].attrs["x1"], "0.5");
    EXPECT_EQ(elements[8].attrs["y1"], "8.5");
    EXPECT_EQ(elements[8].attrs["x2"], "4.5");
    EXPECT_EQ(elements[8].attrs["y2"], "9.5");
    EXPECT_EQ(elements[8].attrs["stroke"], "#000000");
    const int nBig = AfxGetResolvedFontPixelSize(big.GetLogFont());
    ASSERT_GT(nBig, 13);
    EXPECT_EQ(elements[10].text, "big");
    EXPECT_EQ(elements[10].attrs["font-size"], QString::number(nBig));
    EXPECT_EQ(elements[10].attrs["y"], QString::number(30 + AfxGetFontAscent(big.GetLogFont())));
    EXPECT_EQ(elements[12].text, "small");
    EXPECT_EQ(elements[12].attrs["font-size"], "13");
    EXPECT_EQ(elements[12].attrs["y"], "60");
}

// A text with a character the font has no glyph for is left to the reader,
// in the font it names, as it was before pictures carried their glyphs.
TEST(SvgContext, ATextTheFontCannotDrawIsLeftToTheReader)
{
    CSvgDC dc(CSize(100, 40));
    CFont font;
    font.CreatePointFont(100, u"굴림체");
    CFont* pOldFont = dc.SelectObject(&font);
    dc.TextOut(1, 1, CString(u"key \U0010FFFD"));
    dc.SelectObject(pOldFont);
    const std::string doc = dc.GetDocumentText();
    EXPECT_EQ(doc.find("<use"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("<defs"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("fill-opacity"), std::string::npos) << doc;
    EXPECT_NE(doc.find("fill=\"#000000\" xml:space=\"preserve\">key \xf4\x8f\xbf\xbd</text>"), std::string::npos) << doc;
}

namespace {

// A drawing of n boxes, each with two texts, most of them distinct.
void DrawManyTexts(CDC& dc, int nBoxes)
{
    CFont font;
    font.CreatePointFont(100, u"굴림체");
    CFont* pOldFont = dc.SelectObject(&font);
    for (int i = 0; i < nBoxes; ++i) {
        dc.Rectangle(10, 10 + 60 * i, 220, 61 + 60 * i);
        dc.TextOut(11, 11 + 60 * i, CString::FromUtf8(std::to_string(i)));
        dc.TextOut(61, 11 + 60 * i, CString(u"Renault Samsung"));
    }
    dc.SelectObject(pOldFont);
}

// What a written document draws, outside its definitions, element by
// element; and whether every reference points back to something defined
// before it.
struct ReadBack {
    std::vector<std::string> drawing;
    bool bDefinedBeforeUse = true;
    bool bWellFormed = false;
};

ReadBack ReadDocument(const std::string& doc)
{
    ReadBack r;
    std::set<QString> defined;
    int nDefsDepth = 0;
    QXmlStreamReader xml(QByteArray::fromStdString(doc));
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && nDefsDepth > 0)
            --nDefsDepth;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QString id = xml.attributes().value("id").toString();
        const QString href = xml.attributes().value("xlink:href").toString();
        if (!href.isEmpty() && !defined.count(href.mid(1)))
            r.bDefinedBeforeUse = false;
        if (!id.isEmpty())
            defined.insert(id);
        if (nDefsDepth > 0 || xml.name() == QLatin1String("defs")) {
            ++nDefsDepth;
            continue;
        }
        std::string element = xml.name().toString().toStdString();
        for (const QXmlStreamAttribute& a : xml.attributes()) {
            element += ' ';
            element += a.qualifiedName().toString().toStdString();
            element += '=';
            element += a.value().toString().toStdString();
        }
        r.drawing.push_back(element);
    }
    r.bWellFormed = !xml.hasError();
    return r;
}

} // namespace

// A document written to a file as it is drawn is the one kept in memory
// when it is small, byte for byte; a large one goes out a megabyte or so at
// a time, each piece's definitions before the piece, and draws what the one
// kept in memory draws.
TEST(SvgContext, ADocumentWrittenAsItIsDrawnIsTheOneKeptInMemory)
{
    for (const int nBoxes : {3, 6000}) {
        CSvgDC kept(CSize(230, 60 * nBoxes + 20));
        DrawManyTexts(kept, nBoxes);
        const std::string strKept = kept.GetDocumentText();

        std::vector<std::string> pieces;
        CSvgDC written(CSize(230, 60 * nBoxes + 20), [&](const char* pData, std::size_t nSize) {
            pieces.emplace_back(pData, nSize);
            return true;
        });
        DrawManyTexts(written, nBoxes);
        ASSERT_TRUE(written.Close());
        std::string strWritten;
        std::size_t nLargest = 0;
        for (const std::string& piece : pieces) {
            strWritten += piece;
            nLargest = std::max(nLargest, piece.size());
        }
        if (nBoxes == 3) {
            EXPECT_EQ(pieces.size(), 1u);
            EXPECT_EQ(strWritten, strKept);
            continue;
        }
        EXPECT_GT(pieces.size(), 2u) << strWritten.size();
        EXPECT_LT(nLargest, std::size_t(3) << 20);
        const ReadBack fromKept = ReadDocument(strKept);
        const ReadBack fromWritten = ReadDocument(strWritten);
        ASSERT_TRUE(fromWritten.bWellFormed);
        EXPECT_TRUE(fromWritten.bDefinedBeforeUse);
        EXPECT_EQ(fromWritten.drawing, fromKept.drawing);
    }
}

// Each text's glyphs are defined once, however many texts the drawing has
// and however often each comes: short and long texts, texts alike in their
// first 8 or 16 bytes, the tables of them grown many times over.
TEST(SvgContext, EachTextsGlyphsAreDefinedOnceAndUsedWhereverItComes)
{
    std::vector<CString> texts;
    for (int i = 0; i < 5000; ++i)
        texts.push_back(CString::FromUtf8(std::to_string(i * 7919)));
    for (const char* psz : {"12345678a", "12345678b", "1234567890abcdef", "1234567890abcdefX", "1234567890abcdefY",
                            "Renault Samsung", "Renault Samsung 2026", "르노삼성"})
        texts.push_back(CString::FromUtf8(psz));
    const std::set<CString> distinct(texts.begin(), texts.end());
    ASSERT_EQ(distinct.size(), texts.size());

    CSvgDC dc(CSize(300, 20 * 2 * static_cast<int>(texts.size()) + 20));
    CFont font;
    font.CreatePointFont(100, u"굴림체");
    CFont* pOldFont = dc.SelectObject(&font);
    int y = 10;
    for (int nRound = 0; nRound < 2; ++nRound)
        for (const CString& text : texts) {
            dc.TextOut(10, y, text);
            y += 20;
        }
    dc.SelectObject(pOldFont);
    const std::string doc = dc.GetDocumentText();

    // The groups, and the uses of each text's group in both rounds.
    std::map<std::string, std::string> groupOf; // text -> its group's id
    std::size_t nGroups = 0;
    std::size_t nUses = 0;
    QXmlStreamReader xml(QByteArray::fromStdString(doc));
    std::string pendingGroup;
    while (!xml.atEnd()) {
        if (!xml.readNext() || !xml.isStartElement())
            continue;
        const QString name = xml.name().toString();
        const QXmlStreamAttributes attrs = xml.attributes();
        if (name == "g") {
            ++nGroups;
        } else if (name == "use" && attrs.value("xlink:href").startsWith(QLatin1String("#t"))) {
            ++nUses;
            pendingGroup = attrs.value("xlink:href").toString().toStdString();
        } else if (name == "text") {
            const std::string text = xml.readElementText().toStdString();
            ASSERT_FALSE(pendingGroup.empty()) << text << ": drawn from its glyphs";
            const auto [it, bNew] = groupOf.emplace(text, pendingGroup);
            EXPECT_EQ(it->second, pendingGroup) << text << ": the same group each time it comes";
            pendingGroup.clear();
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(groupOf.size(), texts.size());
    EXPECT_EQ(nGroups, texts.size()) << "one group a text";
    EXPECT_EQ(nUses, 2 * texts.size());
}

// A piece that cannot be written fails the document: nothing more is
// written after it, and Close says so.
TEST(SvgContext, AFailedWriteFailsTheDocumentAndEndsTheWriting)
{
    int nCalls = 0;
    CSvgDC dc(CSize(230, 60 * 6000 + 20), [&](const char*, std::size_t) { return ++nCalls != 2; });
    DrawManyTexts(dc, 6000);
    EXPECT_FALSE(dc.Close());
    EXPECT_EQ(nCalls, 2);
}
