#include "textwidths_p.h"

#include "qtstring_p.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// A width in 64ths of a pixel rounded to whole pixels, as the toolkit
// rounds a text's width for QFontMetrics.
int RoundedPixels(long long n64)
{
    return static_cast<int>((n64 + 32) >> 6);
}

// The tables by which a shaper changes glyphs or their advances by their
// neighbours: OpenType's substitutions and positioning, the older kerning
// table, Apple's morphing, kerning and tracking, and Graphite's rules.
constexpr const char* kContextTables[] = {"GSUB", "GPOS", "kern", "morx", "mort", "kerx", "trak", "Silf"};

std::shared_ptr<const CCharAdvances> MakeCharAdvances(const QFont& font, QPaintDevice* pDevice)
{
    auto pChars = std::make_shared<CCharAdvances>();
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid())
        return pChars;
    for (const char* pszTag : kContextTables)
        if (!raw.fontTable(pszTag).isEmpty())
            return pChars;
    const QFontMetricsF metrics(font, pDevice);
    // The toolkit's width of a text, exactly (its fixed-point 64ths).
    bool bExact = true;
    const auto Width64 = [&](const QString& text) {
        const double d64 = metrics.horizontalAdvance(text) * 64.0;
        const double dRounded = std::nearbyint(d64);
        if (std::fabs(d64 - dRounded) > 1e-6)
            bExact = false;
        return static_cast<long long>(dRounded);
    };
    QString all;
    for (char16_t ch = CCharAdvances::kFirst; ch <= CCharAdvances::kLast; ++ch) {
        if (!raw.supportsCharacter(QChar(ch))) {
            pChars->nAdvance[ch - CCharAdvances::kFirst] = -1;
            continue;
        }
        pChars->nAdvance[ch - CCharAdvances::kFirst] = static_cast<int>(Width64(QString(QChar(ch))));
        all += QChar(ch);
    }
    // A sample of texts: the characters together both ways, every pair of
    // the characters of numbers, and long numbers. Each must be as wide, to
    // the 64th and in whole pixels, as its characters' advances added.
    QString reversed = all;
    std::reverse(reversed.begin(), reversed.end());
    std::vector<QString> samples{all, reversed, QStringLiteral("-2147483648"), QStringLiteral("1234567890")};
    const QString number = QStringLiteral("-0123456789");
    for (QChar a : number)
        for (QChar b : number)
            samples.push_back(QString(a) + b);
    const QFontMetrics whole(font, pDevice);
    for (const QString& text : samples) {
        long long nSum = 0;
        bool bKnown = true;
        for (QChar ch : text) {
            const int nAdvance = pChars->nAdvance[ch.unicode() - CCharAdvances::kFirst];
            bKnown = bKnown && nAdvance >= 0;
            nSum += nAdvance;
        }
        if (bKnown && (Width64(text) != nSum || whole.horizontalAdvance(text) != RoundedPixels(nSum)))
            return pChars;
    }
    pChars->bSummable = bExact;
    return pChars;
}

} // namespace

std::shared_ptr<const CCharAdvances> CTextWidths::CharAdvancesOf(const QFont& font, QPaintDevice* pDevice)
{
    // A few fonts are in use at a time; the table is let go of its oldest
    // beyond them.
    static constexpr std::size_t kFonts = 16;
    static std::mutex s_mutex;
    static std::vector<std::pair<QString, std::shared_ptr<const CCharAdvances>>> s_fonts;
    const QString key = font.key() + QLatin1Char('/') + QString::number(pDevice->logicalDpiY());
    const std::lock_guard<std::mutex> lock(s_mutex);
    for (const auto& kept : s_fonts)
        if (kept.first == key)
            return kept.second;
    std::shared_ptr<const CCharAdvances> pChars = MakeCharAdvances(font, pDevice);
    if (s_fonts.size() >= kFonts)
        s_fonts.erase(s_fonts.begin());
    s_fonts.emplace_back(key, pChars);
    return pChars;
}

CTextWidths::CTextWidths(const QFont& font, QPaintDevice* pDevice)
    : m_font(font), m_metrics(font, pDevice), m_nHeight(m_metrics.height()), m_pChars(CharAdvancesOf(font, pDevice))
{
}

int CTextWidths::Advance(std::u16string_view text)
{
    if (text.empty())
        return 0;
    if (m_pChars->bSummable) {
        long long nSum = 0;
        bool bKnown = true;
        for (char16_t ch : text) {
            if (ch < CCharAdvances::kFirst || ch > CCharAdvances::kLast ||
                m_pChars->nAdvance[ch - CCharAdvances::kFirst] < 0) {
                bKnown = false;
                break;
            }
            nSum += m_pChars->nAdvance[ch - CCharAdvances::kFirst];
        }
        if (bKnown)
            return RoundedPixels(nSum);
    }
    const auto it = m_kept.find(text);
    if (it != m_kept.end())
        return it->second;
    const int nAdvance = m_metrics.horizontalAdvance(AfxToQString(text));
    if (m_kept.size() < kKeptAdvances)
        m_kept.emplace(std::u16string(text), nAdvance);
    return nAdvance;
}
