#include "filesys.h"
#include "fontmap.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

// fontconfig and FreeType are loaded when a font is first resolved, not
// when the program starts: a program that never draws a picture (the
// command that hands a window start on at once) does not pay for loading
// them. Without them, a font resolves to no family and an estimated ascent.
#define KORVALITH_FONT_FUNCTIONS(X)                                                                                    \
    X(fc, FcPatternCreate)                                                                                             \
    X(fc, FcPatternDestroy)                                                                                            \
    X(fc, FcPatternAddString)                                                                                          \
    X(fc, FcPatternAddDouble)                                                                                          \
    X(fc, FcPatternAddInteger)                                                                                         \
    X(fc, FcPatternGetString)                                                                                          \
    X(fc, FcPatternGetInteger)                                                                                         \
    X(fc, FcConfigSubstitute)                                                                                          \
    X(fc, FcDefaultSubstitute)                                                                                         \
    X(fc, FcFontMatch)                                                                                                 \
    X(fc, FcConfigCreate)                                                                                              \
    X(fc, FcConfigDestroy)                                                                                             \
    X(fc, FcConfigParseAndLoadFromMemory)                                                                              \
    X(fc, FcConfigParseAndLoad)                                                                                        \
    X(fc, FcConfigBuildFonts)                                                                                          \
    X(fc, FcConfigGetCacheDirs)                                                                                        \
    X(fc, FcConfigGetSysRoot)                                                                                          \
    X(fc, FcStrListNext)                                                                                               \
    X(fc, FcStrListDone)                                                                                               \
    X(fc, FcConfigSetRescanInterval)                                                                                   \
    X(fc, FcConfigSetCurrent)                                                                                          \
    X(ft, FT_Init_FreeType)                                                                                            \
    X(ft, FT_New_Face)                                                                                                 \
    X(ft, FT_Done_Face)                                                                                                \
    X(ft, FT_Set_Pixel_Sizes)                                                                                          \
    X(ft, FT_Get_Sfnt_Table)                                                                                           \
    X(ft, FT_Load_Sfnt_Table)                                                                                          \
    X(ft, FT_Get_Char_Index)                                                                                           \
    X(ft, FT_Load_Glyph)                                                                                               \
    X(ft, FT_Outline_Decompose)

struct FontLibraries {
#define KORVALITH_FONT_POINTER(lib, name) decltype(&::name) name = nullptr;
    KORVALITH_FONT_FUNCTIONS(KORVALITH_FONT_POINTER)
#undef KORVALITH_FONT_POINTER
    bool bLoaded = false;
    bool bWritesNoCache = false; // fontconfig's current configuration is ours
};

// fontconfig reads each font folder's cache from its cache folders; for a
// folder whose cache it cannot read it reads the fonts themselves and writes
// what it found into the first cache folder it may write to: for root, the
// system's (/var/cache/fontconfig). A process short of memory can read
// neither the cache (it cannot map it) nor most fonts, and the cache it
// would write, listing almost none, would serve every later program of the
// machine. So the program's fontconfig never writes a cache: its
// configuration is the system's with /dev/null as the first cache folder,
// which everyone may write to, so fontconfig takes it, and which is no
// folder, so nothing can be written there. The caches are read from the
// folders after it as before.
//
// Whether the configuration writes nothing: /dev/null comes first, as
// fontconfig will use it (a system root of fontconfig's would be put
// before it). Short of memory the parser may have left that folder out
// and still said yes.
bool WritesNoCache(const FontLibraries& libs, FcConfig* pConfig)
{
    if (libs.FcConfigGetSysRoot(pConfig))
        return false;
    FcStrList* pDirs = libs.FcConfigGetCacheDirs(pConfig);
    if (!pDirs)
        return false;
    const FcChar8* pszFirst = libs.FcStrListNext(pDirs);
    const bool bNone = pszFirst && std::string_view(reinterpret_cast<const char*>(pszFirst)) == "/dev/null";
    libs.FcStrListDone(pDirs);
    return bNone;
}

// The system's configuration (FONTCONFIG_FILE, else fontconfig's
// fonts.conf) after /dev/null as the first cache folder, its fonts read;
// one read only in part (short of memory; fontconfig says what it could
// not read) is kept. Else, when /dev/null is no device everyone may write
// to or the configuration does not begin with it, one of no fonts, no
// folders and no caches. Null when not even that could be made.
FcConfig* ConfigurationWritingNoCaches(const FontLibraries& libs)
{
    struct stat st {};
    if (::stat("/dev/null", &st) == 0 && S_ISCHR(st.st_mode) && ::access("/dev/null", W_OK) == 0) {
        FcConfig* pConfig = libs.FcConfigCreate();
        if (!pConfig)
            return nullptr;
        static const char kNoCacheWrites[] = "<fontconfig><cachedir>/dev/null</cachedir></fontconfig>";
        if (libs.FcConfigParseAndLoadFromMemory(pConfig, reinterpret_cast<const FcChar8*>(kNoCacheWrites), FcFalse)) {
            libs.FcConfigParseAndLoad(pConfig, nullptr, FcTrue); // kept as far as it was read
            // The fonts are read (and caches written) only once nothing
            // can be written.
            if (WritesNoCache(libs, pConfig) && libs.FcConfigBuildFonts(pConfig))
                return pConfig;
        }
        libs.FcConfigDestroy(pConfig);
    }
    FcConfig* pNone = libs.FcConfigCreate();
    if (pNone && !libs.FcConfigBuildFonts(pNone)) {
        libs.FcConfigDestroy(pNone);
        pNone = nullptr;
    }
    return pNone;
}

// Makes such a configuration fontconfig's current one, for the rest of the
// process: whoever asks fontconfig with no configuration of its own (the
// toolkit does) gets it, and fontconfig makes its own (which could write)
// only while none is current. False when none could be made.
bool UseConfigurationWritingNoCaches(const FontLibraries& libs)
{
    FcConfig* pConfig = ConfigurationWritingNoCaches(libs);
    if (!pConfig)
        return false;
    // No reading the configuration anew later (that would be fontconfig's own).
    libs.FcConfigSetRescanInterval(pConfig, 0);
    // The reference made here is never given back: the toolkit, at its end,
    // gives back the one of the current configuration, which would end it
    // and leave none current.
    if (!libs.FcConfigSetCurrent(pConfig)) {
        libs.FcConfigDestroy(pConfig);
        return false;
    }
    return true;
}

FontLibraries LoadFontLibraries()
{
    FontLibraries libs;
    // Kept for the whole process, as a linked library would be.
    void* fc = ::dlopen(KORVALITH_FONTCONFIG_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    void* ft = ::dlopen(KORVALITH_FREETYPE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    // Each library's functions apart: fontconfig's configuration is made
    // whenever fontconfig is there (the toolkit uses it), FreeType or not.
    bool bAll[2] = {fc != nullptr, ft != nullptr};
#define KORVALITH_FONT_RESOLVE(lib, name)                                                                              \
    libs.name = lib ? reinterpret_cast<decltype(&::name)>(::dlsym(lib, #name)) : nullptr;                              \
    bAll[lib == fc ? 0 : 1] = bAll[lib == fc ? 0 : 1] && libs.name;
    KORVALITH_FONT_FUNCTIONS(KORVALITH_FONT_RESOLVE)
#undef KORVALITH_FONT_RESOLVE
    libs.bWritesNoCache = bAll[0] && UseConfigurationWritingNoCaches(libs);
    // Without it, fontconfig is not asked at all: it would make its own.
    libs.bLoaded = libs.bWritesNoCache && bAll[1];
    return libs;
}

const FontLibraries& Fonts()
{
    static const FontLibraries s_libs = LoadFontLibraries();
    return s_libs;
}

} // namespace

extern const WCHAR kAfxFaceGulimChe[] = u"굴림체";

namespace {

// The Korean coding font of Debian's fonts-nanum stands in for the Windows
// Korean fixed fonts, the proportional ones for the others.
constexpr AfxFontSubstitute kSubstitutes[] = {
    {kAfxFaceGulimChe, u"NanumGothicCoding"}, {u"GulimChe", u"NanumGothicCoding"}, {u"돋움체", u"NanumGothicCoding"},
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
    return AfxAsciiEqualNoCase(a, b);
}

struct PatternDeleter {
    void operator()(FcPattern* p) const { Fonts().FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// What fontconfig matches for the font under this family name (none: the
// system's default), with everything else of the record.
Pattern Match(const std::string* pFamily, const LOGFONT& lf)
{
    if (!Fonts().bLoaded)
        return nullptr;
    Pattern pattern(Fonts().FcPatternCreate());
    if (!pattern)
        return nullptr;
    const auto* pszFamily = reinterpret_cast<const FcChar8*>(pFamily ? pFamily->c_str() : "");
    if ((pFamily && !Fonts().FcPatternAddString(pattern.get(), FC_FAMILY, pszFamily)) ||
        !Fonts().FcPatternAddDouble(pattern.get(), FC_PIXEL_SIZE, PixelsOf(lf)) ||
        !Fonts().FcPatternAddInteger(pattern.get(), FC_WEIGHT, lf.lfWeight >= FW_BOLD ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR) ||
        !Fonts().FcPatternAddInteger(pattern.get(), FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN) ||
        !Fonts().FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern))
        return nullptr;
    Fonts().FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern match(Fonts().FcFontMatch(nullptr, pattern.get(), &result));
    return result == FcResultMatch ? std::move(match) : nullptr;
}

// Whether the matched font carries this family name (a font may have one in
// several languages).
bool HasFamily(FcPattern* pMatch, const std::string& family)
{
    FcChar8* psz = nullptr;
    for (int i = 0; Fonts().FcPatternGetString(pMatch, FC_FAMILY, i, &psz) == FcResultMatch; ++i)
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
    for (int i = 0; Fonts().FcPatternGetString(pMatch, FC_FAMILY, i, &psz) == FcResultMatch; ++i)
        if (Fonts().FcPatternGetString(pMatch, FC_FAMILYLANG, i, &pszLang) == FcResultMatch &&
            std::string_view(reinterpret_cast<const char*>(pszLang)) == "en")
            return reinterpret_cast<const char*>(psz);
    return Fonts().FcPatternGetString(pMatch, FC_FAMILY, 0, &psz) == FcResultMatch ? reinterpret_cast<const char*>(psz) : "";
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

// What is known of the installed font drawn for a record.
struct ResolvedFont {
    bool bFound = false;
    std::string family; // as the toolkit names it
    std::string file;
    int nIndex = 0;
};

// The last record resolved, kept: a picture asks for its family and ascent
// in turn, and fontconfig's matching is the dear part of both.
const ResolvedFont& ResolveKept(const LOGFONT& lf)
{
    struct Kept {
        bool bValid = false;
        CString strFace;
        int nPixels = 0;
        bool bBold = false;
        bool bItalic = false;
        ResolvedFont font;
    };
    thread_local Kept s_kept;
    const int nPixels = PixelsOf(lf);
    const bool bBold = lf.lfWeight >= FW_BOLD;
    const bool bItalic = lf.lfItalic != 0;
    if (s_kept.bValid && s_kept.strFace == lf.lfFaceName && s_kept.nPixels == nPixels && s_kept.bBold == bBold &&
        s_kept.bItalic == bItalic)
        return s_kept.font;
    ResolvedFont font;
    if (const Pattern match = Resolve(lf)) {
        FcChar8* pszFile = nullptr;
        font.bFound = true;
        font.family = FamilyName(match.get());
        if (Fonts().FcPatternGetString(match.get(), FC_FILE, 0, &pszFile) == FcResultMatch)
            font.file = reinterpret_cast<const char*>(pszFile);
        if (Fonts().FcPatternGetInteger(match.get(), FC_INDEX, 0, &font.nIndex) != FcResultMatch)
            font.nIndex = 0;
    }
    s_kept.bValid = false; // until every part is in place
    s_kept.strFace = lf.lfFaceName;
    s_kept.nPixels = nPixels;
    s_kept.bBold = bBold;
    s_kept.bItalic = bItalic;
    s_kept.font = std::move(font);
    s_kept.bValid = true;
    return s_kept.font;
}

// FreeType's library, made once for the process.
FT_Library Library()
{
    static FT_Library s_library = [] {
        FT_Library library = nullptr;
        return Fonts().bLoaded && Fonts().FT_Init_FreeType(&library) == 0 ? library : nullptr;
    }();
    return s_library;
}

struct FaceDeleter {
    void operator()(FT_Face face) const { Fonts().FT_Done_Face(face); }
};

bool HasTable(FT_Face face, FT_ULong tag)
{
    FT_ULong nLength = 0;
    return Fonts().FT_Load_Sfnt_Table(face, tag, 0, nullptr, &nLength) == 0 && nLength > 0;
}

// a font units in pixels, in 26.6 fixed point, then rounded to whole pixels.
int ScaledRounded(long nUnits, int nPixels, int nUnitsPerEm)
{
    const long long nFixed = static_cast<long long>(nUnits) * nPixels * 64 / nUnitsPerEm;
    return static_cast<int>((nFixed + 32) >> 6);
}

} // namespace

BOOL AfxPrepareFonts()
{
    return Fonts().bWritesNoCache ? TRUE : FALSE;
}

const AfxFontSubstitute* AfxGetFontSubstitutes()
{
    return kSubstitutes;
}

CString AfxGetResolvedFontFamily(const LOGFONT& lf)
{
    const ResolvedFont& font = ResolveKept(lf);
    return font.bFound ? CString::FromUtf8(font.family) : CString();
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
    const ResolvedFont& font = ResolveKept(lf);
    FT_Face pFace = nullptr;
    if (!font.bFound || font.file.empty() || !Library() ||
        Fonts().FT_New_Face(Library(), font.file.c_str(), font.nIndex, &pFace) != 0)
        return nGuess;
    const std::unique_ptr<FT_FaceRec, FaceDeleter> face(pFace);
    // The horizontal header's ascender; the OS/2 typographic one when the
    // font asks for it to be used; the Windows one when the header has none.
    // A font with bitmaps of its own, and one without these tables (Type 1),
    // keeps FreeType's metrics at the size.
    const bool bBitmaps = HasTable(pFace, FT_MAKE_TAG('E', 'B', 'L', 'C')) ||
                          HasTable(pFace, FT_MAKE_TAG('C', 'B', 'L', 'C'));
    const auto* pHhea = static_cast<const TT_HoriHeader*>(Fonts().FT_Get_Sfnt_Table(pFace, FT_SFNT_HHEA));
    const auto* pOs2 = static_cast<const TT_OS2*>(Fonts().FT_Get_Sfnt_Table(pFace, FT_SFNT_OS2));
    constexpr unsigned kUseTypoMetrics = 0x80;
    long nAscender = 0;
    bool bFromTables = false;
    if (pHhea && (pHhea->Ascender != 0 || pHhea->Descender != 0)) {
        nAscender = pHhea->Ascender;
        bFromTables = true;
    }
    if (pOs2 && pOs2->version != 0xFFFF) {
        if ((pOs2->fsSelection & kUseTypoMetrics) && (pOs2->sTypoAscender != 0 || pOs2->sTypoDescender != 0)) {
            nAscender = pOs2->sTypoAscender;
            bFromTables = true;
        } else if (!bFromTables && (pOs2->usWinAscent != 0 || pOs2->usWinDescent != 0)) {
            nAscender = pOs2->usWinAscent;
            bFromTables = true;
        }
    }
    if (bBitmaps || !bFromTables || !FT_IS_SCALABLE(pFace) || pFace->units_per_EM == 0) {
        if (Fonts().FT_Set_Pixel_Sizes(pFace, 0, static_cast<FT_UInt>(nPixels)) != 0)
            return nGuess;
        return static_cast<int>((pFace->size->metrics.ascender + 32) >> 6);
    }
    return ScaledRounded(nAscender, nPixels, pFace->units_per_EM);
}

namespace {

// The font file last drawn from, open, with what its characters have cost
// to look up: a picture's texts come in a few fonts, one after the other.
struct OpenFace {
    std::string file;
    int nIndex = -1;
    std::unique_ptr<FT_FaceRec, FaceDeleter> face;
    struct Glyph {
        FT_UInt nIndex;
        FT_Pos nAdvance; // in font units
    };
    std::unordered_map<char32_t, Glyph> glyphs;
};

// The outline font drawn for the record, or null.
OpenFace* OutlineFace(const LOGFONT& lf)
{
    const ResolvedFont& font = ResolveKept(lf);
    if (!font.bFound || font.file.empty() || !Library())
        return nullptr;
    thread_local OpenFace s_open;
    if (s_open.face && s_open.file == font.file && s_open.nIndex == font.nIndex)
        return &s_open;
    s_open.face.reset();
    s_open.glyphs.clear();
    s_open.file = font.file;
    s_open.nIndex = font.nIndex;
    FT_Face pFace = nullptr;
    if (Fonts().FT_New_Face(Library(), font.file.c_str(), font.nIndex, &pFace) != 0)
        return nullptr;
    s_open.face.reset(pFace);
    if (!FT_IS_SCALABLE(pFace) || pFace->units_per_EM == 0) {
        s_open.face.reset();
        return nullptr;
    }
    return &s_open;
}

// Outlines are read unscaled, in font units, and scaled here: no hinting
// moves their points, and no rounding to 1/64 pixel.
constexpr FT_Int32 kOutlineLoad = FT_LOAD_NO_SCALE;

// The characters of a UTF-16 text; an unpaired surrogate stands for itself.
template <typename F>
void ForEachCodePoint(const CString& text, F f)
{
    const int n = text.GetLength();
    for (int i = 0; i < n; ++i) {
        char32_t ch = text[i];
        if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            ch = 0x10000 + ((ch - 0xD800) << 10) + (static_cast<char32_t>(text[++i]) - 0xDC00);
        if (!f(ch))
            return;
    }
}

} // namespace

bool AfxGetTextGlyphs(const LOGFONT& lf, const CString& text, AfxTextGlyphs& shapes)
{
    shapes = AfxTextGlyphs();
    OpenFace* pOpen = OutlineFace(lf);
    if (!pOpen)
        return false;
    const FT_Face face = pOpen->face.get();
    const int nPixels = PixelsOf(lf);
    const double dScale = static_cast<double>(nPixels) / face->units_per_EM;
    bool bAll = true;
    FT_Pos nPen = 0;
    ForEachCodePoint(text, [&](char32_t ch) {
        auto it = pOpen->glyphs.find(ch);
        if (it == pOpen->glyphs.end()) {
            const FT_UInt nIndex = Fonts().FT_Get_Char_Index(face, ch);
            if (nIndex == 0 || Fonts().FT_Load_Glyph(face, nIndex, kOutlineLoad) != 0)
                return bAll = false;
            it = pOpen->glyphs.emplace(ch, OpenFace::Glyph{nIndex, face->glyph->advance.x}).first;
        }
        shapes.glyphs.push_back({it->second.nIndex, nPen * dScale});
        nPen += it->second.nAdvance;
        return true;
    });
    if (!bAll) {
        shapes = AfxTextGlyphs();
        return false;
    }
    shapes.dWidth = nPen * dScale;
    shapes.strFont = pOpen->file + '\n' + std::to_string(pOpen->nIndex) + '\n' + std::to_string(nPixels);
    return true;
}

std::vector<AfxOutlinePart> AfxGetGlyphOutline(const LOGFONT& lf, unsigned nGlyph)
{
    std::vector<AfxOutlinePart> parts;
    OpenFace* pOpen = OutlineFace(lf);
    if (!pOpen)
        return parts;
    const FT_Face face = pOpen->face.get();
    if (Fonts().FT_Load_Glyph(face, nGlyph, kOutlineLoad) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return parts;
    struct Walk {
        std::vector<AfxOutlinePart>* pParts;
        double dScale;
        void Add(char chVerb, std::initializer_list<const FT_Vector*> pts)
        {
            AfxOutlinePart part{chVerb, {}};
            int i = 0;
            for (const FT_Vector* p : pts) {
                part.pts[i][0] = p->x * dScale;
                part.pts[i][1] = -p->y * dScale;
                ++i;
            }
            pParts->push_back(part);
        }
    } walk{&parts, static_cast<double>(PixelsOf(lf)) / face->units_per_EM};
    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector* to, void* p) {
        static_cast<Walk*>(p)->Add('M', {to});
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* p) {
        static_cast<Walk*>(p)->Add('L', {to});
        return 0;
    };
    funcs.conic_to = [](const FT_Vector* control, const FT_Vector* to, void* p) {
        static_cast<Walk*>(p)->Add('Q', {control, to});
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* p) {
        static_cast<Walk*>(p)->Add('C', {control1, control2, to});
        return 0;
    };
    if (Fonts().FT_Outline_Decompose(&face->glyph->outline, &funcs, &walk) != 0)
        parts.clear();
    return parts;
}
