#include "fontmap.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <memory>
#include <string>
#include <string_view>

namespace {

// The Korean coding font of Debian's fonts-nanum stands in for the Windows
// Korean fixed fonts, the proportional ones for the others.
constexpr AfxFontSubstitute kSubstitutes[] = {
    {u"굴림체", u"NanumGothicCoding"}, {u"GulimChe", u"NanumGothicCoding"}, {u"돋움체", u"NanumGothicCoding"},
    {u"굴림", u"NanumGothic"},         {u"Gulim", u"NanumGothic"},           {u"돋움", u"NanumGothic"},
    {u"바탕", u"NanumMyeongjo"},       {u"바탕체", u"NanumGothicCoding"},    {nullptr, nullptr},
};

// A LOGFONT height of 0 asks for the default size.
constexpr int kDefaultPixels = 16;

int PixelsOf(const LOGFONT& lf)
{
    const int nHeight = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
    return nHeight > 0 ? nHeight : kDefaultPixels;
}

// Family names compare without regard to ASCII letter case, as the toolkit
// compares them.
bool SameFamily(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// What fontconfig matches for the font under this family name (none: the
// system's default), with everything else of the record.
Pattern Match(const std::string* pFamily, const LOGFONT& lf)
{
    Pattern pattern(FcPatternCreate());
    if (!pattern)
        return nullptr;
    const auto* pszFamily = reinterpret_cast<const FcChar8*>(pFamily ? pFamily->c_str() : "");
    if ((pFamily && !FcPatternAddString(pattern.get(), FC_FAMILY, pszFamily)) ||
        !FcPatternAddDouble(pattern.get(), FC_PIXEL_SIZE, PixelsOf(lf)) ||
        !FcPatternAddInteger(pattern.get(), FC_WEIGHT, lf.lfWeight >= FW_BOLD ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR) ||
        !FcPatternAddInteger(pattern.get(), FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN) ||
        !FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern))
        return nullptr;
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
    return result == FcResultMatch ? std::move(match) : nullptr;
}

// Whether the matched font carries this family name (a font may have one in
// several languages).
bool HasFamily(FcPattern* pMatch, const std::string& family)
{
    FcChar8* psz = nullptr;
    for (int i = 0; FcPatternGetString(pMatch, FC_FAMILY, i, &psz) == FcResultMatch; ++i)
        if (SameFamily(reinterpret_cast<const char*>(psz), family))
            return true;
    return false;
}

// The font's family name as the toolkit shows it: the English one when it
// has names in several languages.
std::string FamilyName(FcPattern* pMatch)
{
    FcChar8* psz = nullptr;
    FcChar8* pszLang = nullptr;
    for (int i = 0; FcPatternGetString(pMatch, FC_FAMILY, i, &psz) == FcResultMatch; ++i)
        if (FcPatternGetString(pMatch, FC_FAMILYLANG, i, &pszLang) == FcResultMatch &&
            std::string_view(reinterpret_cast<const char*>(pszLang)) == "en")
            return reinterpret_cast<const char*>(psz);
    return FcPatternGetString(pMatch, FC_FAMILY, 0, &psz) == FcResultMatch ? reinterpret_cast<const char*>(psz) : "";
}

// The installed font drawn for the record: the face when installed, else its
// substitute when installed, else fontconfig's choice for the face.
Pattern Resolve(const LOGFONT& lf)
{
    if (lf.lfFaceName.IsEmpty())
        return Match(nullptr, lf);
    const std::string face = lf.lfFaceName.ToUtf8();
    Pattern first = Match(&face, lf);
    if (first && HasFamily(first.get(), face))
        return first;
    for (const AfxFontSubstitute* p = AfxGetFontSubstitutes(); p->pszFace; ++p) {
        if (!SameFamily(CString(p->pszFace).ToUtf8(), face))
            continue;
        const std::string substitute = CString(p->pszFamily).ToUtf8();
        Pattern match = Match(&substitute, lf);
        if (match && HasFamily(match.get(), substitute))
            return match;
        break;
    }
    return first;
}

// FreeType's library, made once for the process.
FT_Library Library()
{
    static FT_Library s_library = [] {
        FT_Library library = nullptr;
        return FT_Init_FreeType(&library) == 0 ? library : nullptr;
    }();
    return s_library;
}

struct FaceDeleter {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

bool HasTable(FT_Face face, FT_ULong tag)
{
    FT_ULong nLength = 0;
    return FT_Load_Sfnt_Table(face, tag, 0, nullptr, &nLength) == 0 && nLength > 0;
}

// a font units in pixels, in 26.6 fixed point, then rounded to whole pixels.
int ScaledRounded(long nUnits, int nPixels, int nUnitsPerEm)
{
    const long long nFixed = static_cast<long long>(nUnits) * nPixels * 64 / nUnitsPerEm;
    return static_cast<int>((nFixed + 32) >> 6);
}

} // namespace

const AfxFontSubstitute* AfxGetFontSubstitutes()
{
    return kSubstitutes;
}

CString AfxGetResolvedFontFamily(const LOGFONT& lf)
{
    const Pattern match = Resolve(lf);
    return match ? CString::FromUtf8(FamilyName(match.get())) : CString();
}

int AfxGetResolvedFontPixelSize(const LOGFONT& lf)
{
    return PixelsOf(lf);
}

int AfxGetFontAscent(const LOGFONT& lf)
{
    const int nPixels = PixelsOf(lf);
    // Without a font to measure, the usual ascent of four fifths of the size.
    const int nGuess = (nPixels * 4 + 2) / 5;
    const Pattern match = Resolve(lf);
    FcChar8* pszFile = nullptr;
    int nIndex = 0;
    if (!match || !Library() || FcPatternGetString(match.get(), FC_FILE, 0, &pszFile) != FcResultMatch)
        return nGuess;
    if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &nIndex) != FcResultMatch)
        nIndex = 0;
    FT_Face pFace = nullptr;
    if (FT_New_Face(Library(), reinterpret_cast<const char*>(pszFile), nIndex, &pFace) != 0)
        return nGuess;
    const std::unique_ptr<FT_FaceRec, FaceDeleter> face(pFace);
    // A font with bitmaps of its own keeps their metrics: FreeType's, at the size.
    const bool bBitmaps = HasTable(pFace, FT_MAKE_TAG('E', 'B', 'L', 'C')) ||
                          HasTable(pFace, FT_MAKE_TAG('C', 'B', 'L', 'C'));
    const auto* pHhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(pFace, FT_SFNT_HHEA));
    const auto* pOs2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(pFace, FT_SFNT_OS2));
    if (bBitmaps || !FT_IS_SCALABLE(pFace) || pFace->units_per_EM == 0) {
        if (FT_Set_Pixel_Sizes(pFace, 0, static_cast<FT_UInt>(nPixels)) != 0)
            return nGuess;
        return static_cast<int>((pFace->size->metrics.ascender + 32) >> 6);
    }
    // The horizontal header's ascender; the OS/2 typographic one when the
    // font asks for it to be used; the Windows one when the header has none.
    constexpr unsigned kUseTypoMetrics = 0x80;
    long nAscender = 0;
    if (pHhea && (pHhea->Ascender != 0 || pHhea->Descender != 0))
        nAscender = pHhea->Ascender;
    if (pOs2 && pOs2->version != 0xFFFF) {
        if ((pOs2->fsSelection & kUseTypoMetrics) && (pOs2->sTypoAscender != 0 || pOs2->sTypoDescender != 0))
            nAscender = pOs2->sTypoAscender;
        else if (nAscender == 0 && (pOs2->usWinAscent != 0 || pOs2->usWinDescent != 0))
            nAscender = pOs2->usWinAscent;
    }
    if (nAscender == 0)
        nAscender = pFace->ascender;
    return ScaledRounded(nAscender, nPixels, pFace->units_per_EM);
}
