// Private to the platform: the widths of many texts in one font, as the
// toolkit's metrics give them (QFontMetrics::horizontalAdvance), without
// shaping each text.
#pragma once

#include <QFont>
#include <QFontMetrics>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

class QPaintDevice;

// The advances of the printable ASCII characters in one font at one
// resolution, in 64ths of a pixel, where a text of them is as wide as
// their advances added: the font has no tables that change a glyph or its
// place by its neighbours (no substitutions, positioning or kerning, and no
// AAT morphing or tracking), has every one of them itself, and the
// toolkit's width of a sample of texts is their sum. Made once for each
// font and resolution in the process, and then only read.
struct CCharAdvances {
    static constexpr char16_t kFirst = u'!';
    static constexpr char16_t kLast = u'~';
    bool bSummable = false;
    int nAdvance[kLast - kFirst + 1] = {};
};

class CTextWidths {
public:
    CTextWidths(const QFont& font, QPaintDevice* pDevice);

    const QFont& Font() const { return m_font; }
    int Height() const { return m_nHeight; }
    // The text's width as QFontMetrics::horizontalAdvance gives it.
    int Advance(std::u16string_view text);

    // The advances of the font at the device's resolution, from the
    // process's table (made on first use).
    static std::shared_ptr<const CCharAdvances> CharAdvancesOf(const QFont& font, QPaintDevice* pDevice);

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view s) const noexcept { return std::hash<std::u16string_view>()(s); }
    };

    // Texts of other characters are shaped; a drawing writes the same few
    // of those many times (a tree's values), so the first ones' widths are
    // kept.
    static constexpr std::size_t kKeptAdvances = 4096;

    QFont m_font;
    QFontMetrics m_metrics;
    int m_nHeight; // the toolkit looks it up again at every call
    std::shared_ptr<const CCharAdvances> m_pChars;
    std::unordered_map<std::u16string, int, Hash, std::equal_to<>> m_kept;
};
