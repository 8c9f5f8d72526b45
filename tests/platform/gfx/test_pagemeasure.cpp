// Measuring drawings on paper: texts' widths (textwidths_p.h) and the print
// backend's spans of a drawing's items (pageband_p.h, pagebands.h), against
// the toolkit shaping every text and every item held.
#include "dc.h"
#include "fontmap_p.h"
#include "pageband_p.h"
#include "pagebands.h"
#include "qtstring_p.h"
#include "shaped_spans.h"
#include "textwidths_p.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QImage>
#include <QPdfWriter>
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

LOGFONT PointFont(int nTenths, const char16_t* pszFace, LONG nWeight = FW_NORMAL, BYTE bItalic = 0)
{
    CFont font;
    font.CreatePointFont(nTenths, pszFace);
    LOGFONT lf = font.GetLogFont();
    lf.lfWeight = nWeight;
    lf.lfItalic = bItalic;
    return lf;
}

// The devices a drawing is measured on: a PDF file (printing, pictures) and
// images (print preview) at the drawing's resolution and others.
struct Device {
    const char* pszName;
    std::unique_ptr<QPaintDevice> pDevice;
};
std::vector<Device> Devices(QBuffer& nowhere)
{
    std::vector<Device> devices;
    auto pdf = std::make_unique<QPdfWriter>(&nowhere);
    pdf->setResolution(CDC::kScreenDpi);
    devices.push_back({"PDF at 96 dpi", std::move(pdf)});
    for (int nDpi : {96, 72, 300}) {
        auto image = std::make_unique<QImage>(16, 16, QImage::Format_RGB32);
        image->setDotsPerMeterX(qRound(nDpi / 0.0254));
        image->setDotsPerMeterY(qRound(nDpi / 0.0254));
        devices.push_back({nDpi == 96 ? "image at 96 dpi" : nDpi == 72 ? "image at 72 dpi" : "image at 300 dpi",
                           std::move(image)});
    }
    return devices;
}

// Numbers as a tree writes its keys, and texts that a shaper treats by their
// neighbours (kerning pairs, ligatures, marks, spaces, other scripts).
std::vector<CString> SampleTexts()
{
    std::vector<CString> texts;
    for (int n = -1100; n <= 1100; ++n)
        texts.push_back(CString::FromUtf8(std::to_string(n)));
    std::mt19937 rng(11);
    for (int i = 0; i < 2000; ++i)
        texts.push_back(CString::FromUtf8(std::to_string(static_cast<int>(rng()))));
    for (int n : {INT_MIN, INT_MAX, 1000000, 999999, 2147483, -7}) {
        texts.push_back(CString::FromUtf8(std::to_string(n)));
    }
    std::string ascii;
    for (char ch = '!'; ch <= '~'; ++ch) {
        texts.push_back(CString::FromUtf8(std::string(1, ch)));
        ascii += ch;
    }
    texts.push_back(CString::FromUtf8(ascii));
    for (const char* psz : {"AV", "To", "Ta", "LT", "fi", "ffi", "fl", "->", "=>", "!=", "<=", "www", "1/2", " 12",
                            "12 ", "a b", "", "Mercedez-Benz", "k=123", "\t1", "e\xcc\x81", "\xef\xac\x81",
                            "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85", "\xf0\x9f\x8c\xb3"}) {
        texts.push_back(CString::FromUtf8(psz));
    }
    for (const char16_t* psz : {u"현대", u"기아 K5", u"르노삼성", u"키 123", u"쌍용-1"})
        texts.push_back(CString(psz));
    return texts;
}

} // namespace

// Every text is as wide as the toolkit shapes it, in the tree's font and
// in faces with kerning and other shaping tables, on every device.
TEST(TextWidths, AreTheToolkitsShapedWidths)
{
    QBuffer nowhere;
    const std::vector<Device> devices = Devices(nowhere);
    const std::vector<CString> texts = SampleTexts();
    const LOGFONT fonts[] = {
        PointFont(100, u"굴림체"),           PointFont(90, u"굴림체", FW_BOLD), PointFont(240, u"굴림체", FW_NORMAL, 1),
        PointFont(100, u"굴림"),             PointFont(100, u"바탕"),           PointFont(110, u"DejaVu Sans"),
        PointFont(80, u"DejaVu Sans Mono"),
    };
    for (const Device& device : devices)
        for (const LOGFONT& lf : fonts) {
            const QFont font = AfxQFontFromLogFont(lf);
            const QFontMetrics metrics(font, device.pDevice.get());
            CTextWidths widths(font, device.pDevice.get());
            EXPECT_EQ(widths.Height(), metrics.height());
            int nWrong = 0;
            // Twice: the second time from the widths kept.
            for (int nRound = 0; nRound < 2; ++nRound)
                for (const CString& text : texts) {
                    const int nShaped = metrics.horizontalAdvance(AfxToQString(text));
                    if (widths.Advance(text.View()) != nShaped && ++nWrong <= 5) {
                        ADD_FAILURE() << device.pszName << ", " << font.key().toStdString() << ": \""
                                      << text.ToUtf8() << "\" " << widths.Advance(text.View()) << " against "
                                      << nShaped;
                    }
                }
            EXPECT_EQ(nWrong, 0) << device.pszName << ", " << font.key().toStdString();
        }
}

// The tree's font (NanumGothicCoding) has no tables that shape a text by
// its neighbours: its numbers are measured by their characters' advances.
// NanumGothic has a kerning table and NanumMyeongjo substitution and
// positioning tables: their texts are shaped.
TEST(TextWidths, OnlyAFontWithoutShapingTablesAddsItsCharactersAdvances)
{
    QBuffer nowhere;
    QPdfWriter pdf(&nowhere);
    pdf.setResolution(CDC::kScreenDpi);
    QImage image(16, 16, QImage::Format_RGB32);
    const struct {
        const char16_t* pszFace;
        LONG nWeight;
        bool bSummable;
    } cases[] = {
        {u"굴림체", FW_NORMAL, true}, {u"굴림체", FW_BOLD, true}, {u"굴림", FW_NORMAL, false}, {u"바탕", FW_NORMAL, false}};
    for (const auto& c : cases)
        for (QPaintDevice* pDevice : {static_cast<QPaintDevice*>(&pdf), static_cast<QPaintDevice*>(&image)}) {
            const QFont font = AfxQFontFromLogFont(PointFont(100, c.pszFace, c.nWeight));
            const auto pChars = CTextWidths::CharAdvancesOf(font, pDevice);
            EXPECT_EQ(pChars->bSummable, c.bSummable) << font.key().toStdString();
            // One table for each font and resolution in the process.
            EXPECT_EQ(CTextWidths::CharAdvancesOf(font, pDevice), pChars);
        }
}

// Measuring a drawing for its pages finds every item's span as the shaped
// texts make them: each text alone across and down, with a box that begins
// one unit before, at or one unit past its end across and below it down,
// in fonts that are shaped and fonts that are added up, each selected again
// and again.
TEST(PrintBands, MeasuredSpansAreThoseOfTheShapedTexts)
{
    QBuffer nowhere;
    QPdfWriter pdf(&nowhere);
    pdf.setResolution(CDC::kScreenDpi);
    const std::vector<CString> texts = SampleTexts();
    const LOGFONT fonts[] = {PointFont(100, u"굴림체"), PointFont(100, u"굴림"), PointFont(120, u"바탕")};
    const auto Draw = [&](CDC& dc) {
        for (size_t i = 0; i < texts.size(); ++i) {
            const LOGFONT& lf = fonts[i % 3];
            CFont font;
            font.CreateFontIndirect(lf);
            CFont* pOld = dc.SelectObject(&font);
            const QFontMetrics metrics(AfxQFontFromLogFont(lf), &pdf);
            const int nWidth = std::max(1, metrics.horizontalAdvance(AfxToQString(texts[i])));
            const int x = 10 + static_cast<int>(i) * 300;
            const int y = 10 + static_cast<int>(i) * 50;
            const int nTouch = static_cast<int>(i / 3 % 3) - 1; // every font with every touch
            dc.Rectangle(x - 2, y + 3, x + 1, y + 5);
            dc.TextOut(x, y + 2, texts[i]);
            dc.Rectangle(x + nWidth + nTouch, y + 3, x + nWidth + nTouch + 5, y + 5);
            dc.Rectangle(x + 1, y + 2 + metrics.height() + nTouch, x + 3, y + 6 + metrics.height() + nTouch);
            dc.SelectObject(pOld);
        }
    };
    CPrintBandBackend measure(nullptr, &pdf);
    CShapedSpansBackend shaped(&pdf);
    for (CDCBackend* pBackend : {static_cast<CDCBackend*>(&measure), static_cast<CDCBackend*>(&shaped)}) {
        CDC dc(pBackend);
        Draw(dc);
        dc.AttachBackend(nullptr);
    }
    const auto stretchesX = MergedStretches(shaped.m_spansX);
    const auto stretchesY = MergedStretches(shaped.m_spansY);
    // The fixture parts a third of the items from their texts either way.
    EXPECT_GT(stretchesX.size(), texts.size() * 4 / 3);
    EXPECT_GT(stretchesY.size(), texts.size() * 4 / 3);
    EXPECT_EQ(measure.SpansX().Merged(), stretchesX);
    EXPECT_EQ(measure.SpansY().Merged(), stretchesY);
}

// The stretches held are the items merged, whatever their order: items
// within one held before them, within a stretch merged already, touching
// one at either end or reaching a unit past it, and empty ones, many of
// them on a short stretch of units.
TEST(PrintBands, HeldStretchesAreTheItemsMerged)
{
    std::mt19937 rng(3);
    for (int nCase = 0; nCase < 40; ++nCase) {
        const int nRange = 2000 + nCase * 5000;
        std::vector<std::pair<int, int>> all;
        CPrintSpans gathered;
        for (int i = 0; i < 20000; ++i) {
            std::pair<int, int> item;
            const int nBegin = static_cast<int>(rng() % static_cast<unsigned>(nRange));
            const int nLike = all.empty() ? 0 : rng() % 2 ? static_cast<int>(all.size()) - 1
                                                          : static_cast<int>(rng() % all.size());
            switch (all.empty() ? 4 : rng() % 5) {
            case 0: // an item before, the last or any, or its ends a unit either way
            case 1:
                item = {all[nLike].first + static_cast<int>(rng() % 3) - 1,
                        all[nLike].second + static_cast<int>(rng() % 3) - 1};
                break;
            case 2: // empty
                item = {nBegin, nBegin - static_cast<int>(rng() % 2)};
                break;
            default:
                item = {nBegin, nBegin + 1 + static_cast<int>(rng() % 12)};
            }
            all.push_back(item);
            gathered.Add(item.first, item.second);
        }
        ASSERT_EQ(gathered.Merged(), MergedStretches(all)) << "case " << nCase;
    }
}
