#include "svgdc.h"

#include "fontmap.h"
#include "gdiobj.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

std::string AfxXmlEscape(const std::string& utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (const char ch : utf8) {
        switch (ch) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t' && ch != '\n' && ch != '\r')
                break; // not allowed in XML 1.0
            out += ch;
        }
    }
    return out;
}

namespace {
// The ids of a font's texts. Most texts of a drawing are short (its keys
// and values), and a large drawing has a million of them, nearly all new:
// a text of up to 16 bytes is kept in a table of its own, open addressed,
// whose look-up is one read of memory where a node-based table's is three;
// a longer one, or one holding a zero byte, in a table of strings.
class CTextIds {
public:
    // The text's id, or nullptr when it has none yet.
    const int* Find(const std::string& utf8) const
    {
        Short key;
        if (!Pack(utf8, key))
            return FindLong(utf8);
        if (m_slots.empty())
            return nullptr;
        for (std::size_t i = Hash(key) & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            const Slot& slot = m_slots[i];
            if (slot.nId == kFree)
                return nullptr;
            if (slot.key.a == key.a && slot.key.b == key.b)
                return &slot.nId;
        }
    }
    // Asks for the memory where the text's id would be, ahead of Find.
    void Prefetch(const std::string& utf8) const
    {
        Short key;
        if (!m_slots.empty() && Pack(utf8, key))
            __builtin_prefetch(&m_slots[Hash(key) & (m_slots.size() - 1)]);
    }
    // Keeps the id of a text that has none yet.
    void Add(const std::string& utf8, int nId)
    {
        Short key;
        if (!Pack(utf8, key)) {
            m_long.emplace(utf8, nId);
            return;
        }
        // At most half full: the new table is made before anything changes.
        if (2 * (m_nShort + 1) > m_slots.size())
            Grow();
        Put(m_slots, key, nId);
        ++m_nShort;
    }

private:
    struct Short {
        std::uint64_t a = 0, b = 0; // the bytes, zeros after them
    };
    struct Slot {
        Short key;
        int nId = kFree;
    };
    // Below the ids, which are -1 (nothing to draw) and up.
    static constexpr int kFree = -2;

    static bool Pack(const std::string& utf8, Short& key)
    {
        if (utf8.size() > sizeof key || utf8.find('\0') != std::string::npos)
            return false;
        unsigned char bytes[sizeof key] = {};
        std::memcpy(bytes, utf8.data(), utf8.size());
        std::memcpy(&key.a, bytes, sizeof key.a);
        std::memcpy(&key.b, bytes + sizeof key.a, sizeof key.b);
        return true;
    }
    static std::size_t Hash(const Short& key)
    {
        std::uint64_t h = key.a * 0x9E3779B97F4A7C15ULL ^ key.b * 0xC2B2AE3D27D4EB4FULL;
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ULL;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }
    static void Put(std::vector<Slot>& slots, const Short& key, int nId)
    {
        std::size_t i = Hash(key) & (slots.size() - 1);
        while (slots[i].nId != kFree)
            i = (i + 1) & (slots.size() - 1);
        slots[i].key = key;
        slots[i].nId = nId;
    }
    void Grow()
    {
        std::vector<Slot> bigger(m_slots.empty() ? 64 : 2 * m_slots.size());
        for (const Slot& slot : m_slots)
            if (slot.nId != kFree)
                Put(bigger, slot.key, slot.nId);
        m_slots.swap(bigger);
    }
    const int* FindLong(const std::string& utf8) const
    {
        const auto found = m_long.find(utf8);
        return found == m_long.end() ? nullptr : &found->second;
    }

    std::vector<Slot> m_slots; // a power of two of them, or none
    std::size_t m_nShort = 0;
    std::unordered_map<std::string, int> m_long;
};

// A length in pixels as an SVG number to the hundredth ("12", "-6.5",
// "0.07"), whatever the locale's decimal sign.
void AppendNumber(std::string& out, double d)
{
    long long n = std::llround(d * 100);
    if (n < 0) {
        out += '-';
        n = -n;
    }
    out += std::to_string(n / 100);
    if (const long long nFraction = n % 100) {
        out += '.';
        out += static_cast<char>('0' + nFraction / 10);
        if (nFraction % 10)
            out += static_cast<char>('0' + nFraction % 10);
    }
}
} // namespace

class CSvgDC::Writer : public CDCBackend {
public:
    Writer(CSize size, AfxSvgSink sink) : m_size(size), m_sink(std::move(sink)) {}

    void SetPen(const LOGPEN& lp) override
    {
        m_strStroke = lp.lopnStyle == PS_NULL ? "none" : AfxColourHex(lp.lopnColor);
        m_nPenWidth = lp.lopnWidth < 1 ? 1 : lp.lopnWidth;
    }
    void SetBrush(const LOGBRUSH& lb) override { m_strFill = lb.lbStyle == BS_NULL ? "none" : AfxColourHex(lb.lbColor); }
    void SetFont(const LOGFONT& lf) override
    {
        // Looked up when a text is written with it: a context starts with
        // its default font, which a drawing may replace before any text.
        m_selectedFont = lf;
        m_bFontPending = true;
    }
    void ApplyFont(const LOGFONT& lf)
    {
        // A drawing selects the same few fonts again and again; asking the
        // system for the face and ascent costs more than the rest together.
        if (m_bFontKnown && lf.lfHeight == m_lastFont.lfHeight && lf.lfWeight == m_lastFont.lfWeight &&
            lf.lfItalic == m_lastFont.lfItalic && lf.lfFaceName == m_lastFont.lfFaceName)
            return;
        m_bFontKnown = true;
        m_lastFont = lf;
        const int nPixels = lf.lfHeight < 0 ? -lf.lfHeight : (lf.lfHeight > 0 ? lf.lfHeight : 16);
        std::string family;
        if (!lf.lfFaceName.IsEmpty())
        {
            family += '\'';
            family += AfxXmlEscape(lf.lfFaceName.ToUtf8());
            family += "', ";
        }
        // The face this system draws instead, for a reader without the
        // Windows font, then any fixed face.
        const std::string resolved = AfxGetResolvedFontFamily(lf).ToUtf8();
        if (!resolved.empty() && resolved != lf.lfFaceName.ToUtf8()) {
            family += '\'';
            family += AfxXmlEscape(resolved);
            family += "', ";
        }
        family += "monospace";
        // Texts are placed by their baseline: viewers do not agree on
        // dominant-baseline (librsvg ignores it).
        m_nAscent = AfxGetFontAscent(lf);
        m_strFontAttrs = "font-family=\"" + family + "\" font-size=\"" + std::to_string(nPixels) + "\"";
        if (lf.lfWeight >= FW_BOLD)
            m_strFontAttrs += " font-weight=\"bold\"";
        if (lf.lfItalic)
            m_strFontAttrs += " font-style=\"italic\"";
    }
    void SetTextAttributes(COLORREF crText, COLORREF, int) override { m_strTextFill = AfxColourHex(crText); }

    void Rectangle(const RECT& rc) override
    {
        if (m_strStroke == "none") {
            // No outline: the fill covers the rectangle's pixels exactly.
            FillRect(rc, m_strFill);
            return;
        }
        // The outline lies inside the rectangle, on whole pixels, as the
        // screen and PNG draw it: a stroke of width w runs along the middle of
        // the first and last w rows and columns. Whole-unit coordinates would
        // put a 1-unit line across two half-covered pixels.
        const int w = m_nPenWidth;
        const int cx = rc.right - rc.left - w;
        const int cy = rc.bottom - rc.top - w;
        if (cx <= 0 || cy <= 0) {
            // Narrower than two strokes: all outline.
            FillRect(rc, m_strStroke);
            return;
        }
        m_body += "<rect x=\"" + Half(2 * rc.left + w) + "\" y=\"" + Half(2 * rc.top + w) + "\" width=\"" +
                  std::to_string(cx) + "\" height=\"" + std::to_string(cy) + "\" stroke=\"" + m_strStroke +
                  "\" stroke-width=\"" + std::to_string(w) + "\" fill=\"" + m_strFill + "\"/>\n";
        Flush(false);
    }
    void TextOut(int x, int y, const CString& text) override
    {
        if (m_bFontPending || m_strFontAttrs.empty()) {
            ApplyFont(m_selectedFont);
            m_bFontPending = false;
        }
        const int nBaseline = y + m_nAscent;
        // The text is drawn as the font's own glyph outlines, which look the
        // same in every reader, with or without the font; the text itself
        // lies over them, transparent, to be found, selected and read out.
        // Without the font's outlines, the text is drawn by the reader in
        // the font it names.
        const std::string utf8 = text.ToUtf8();
        // Its id is most likely in the last font's table: the memory it
        // lies in is asked for while the glyphs are found.
        if (m_pLastFontIds)
            m_pLastFontIds->texts.Prefetch(utf8);
        const bool bShapes = AfxGetTextGlyphs(m_lastFont, text, m_shapes);
        if (bShapes) {
            const int nId = TextShapesId(utf8);
            if (nId >= 0) {
                m_body += "<use xlink:href=\"#t" + std::to_string(nId) + "\" x=\"" + std::to_string(x) + "\" y=\"" +
                          std::to_string(nBaseline) + '"';
                // Black is SVG's own fill.
                if (m_strTextFill != "#000000")
                    m_body += " fill=\"" + m_strTextFill + '"';
                m_body += "/>\n";
            }
        }
        m_body += "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(nBaseline) + "\" " +
                  m_strFontAttrs + " fill=\"" + m_strTextFill + "\"";
        if (bShapes) {
            m_body += " fill-opacity=\"0\" textLength=\"";
            AppendNumber(m_body, m_shapes.dWidth);
            m_body += '"';
        }
        m_body += " xml:space=\"preserve\">";
        m_body += AfxXmlEscape(utf8);
        m_body += "</text>\n";
        Flush(false);
    }
    void FillSolidRect(const RECT& rc, COLORREF cr) override { FillRect(rc, AfxColourHex(cr)); }
    void Line(const POINT& from, const POINT& to) override
    {
        if (m_strStroke == "none")
            return;
        // Through the middle of the end points' pixels, as the screen's line
        // covers them; square caps reach their outer edges.
        m_body += "<line x1=\"" + Half(2 * from.x + 1) + "\" y1=\"" + Half(2 * from.y + 1) + "\" x2=\"" +
                  Half(2 * to.x + 1) + "\" y2=\"" + Half(2 * to.y + 1) + "\" stroke=\"" + m_strStroke +
                  "\" stroke-width=\"" + std::to_string(m_nPenWidth) + "\" stroke-linecap=\"square\"/>\n";
        Flush(false);
    }

    // The document kept in memory, closed.
    std::string Document() const
    {
        std::string doc = Head(!m_defs.empty());
        AppendChunk(doc);
        doc += "</svg>\n";
        return doc;
    }

    // Written to the sink once a megabyte or so is drawn: the definitions
    // the piece's texts brought, then the piece. A small picture is written
    // at the end, as the document kept in memory.
    void Flush(bool bEnd)
    {
        if (!m_sink || (!bEnd && m_body.size() < kFlushBytes))
            return;
        std::string piece;
        if (!m_bHeadWritten) {
            // Later pieces may use glyphs: the namespace is declared unless
            // this is the whole document and it needs none.
            piece = Head(!bEnd || !m_defs.empty());
        }
        AppendChunk(piece);
        m_bHeadWritten = true;
        m_defs.clear();
        m_body.clear();
        if (bEnd)
            piece += "</svg>\n";
        if (m_bWriteFailed || !m_sink(piece.data(), piece.size()))
            m_bWriteFailed = true;
    }
    bool Close()
    {
        Flush(true);
        return !m_bWriteFailed;
    }

private:
    std::string Head(bool bXlink) const
    {
        const std::string w = std::to_string(m_size.cx), h = std::to_string(m_size.cy);
        std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"";
        if (bXlink)
            head += " xmlns:xlink=\"http://www.w3.org/1999/xlink\"";
        head += " width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h + "\">\n";
        return head;
    }
    // The definitions not yet written, then the drawing not yet written (the
    // white page first, in the first piece).
    void AppendChunk(std::string& out) const
    {
        if (!m_defs.empty()) {
            out += "<defs>\n";
            out += m_defs;
            out += "</defs>\n";
        }
        if (!m_bHeadWritten || !m_sink) {
            const std::string w = std::to_string(m_size.cx), h = std::to_string(m_size.cy);
            out += "<path d=\"M0 0H" + w + "V" + h + "H0Z\" fill=\"#ffffff\"/>\n";
        }
        out += m_body;
    }

    // n / 2 as an SVG number ("12" or "12.5").
    static std::string Half(int n)
    {
        if (n < 0)
            return std::string("-").append(Half(-n));
        return std::to_string(n / 2) + (n % 2 ? ".5" : "");
    }
    // The id of the text's glyphs, m_shapes, in the document's definitions:
    // a group of them from the baseline's start, defined at the text's first
    // use, as each glyph's outline is at its own. A drawing writes the same
    // texts again and again (a key in its leaf and above it, the values).
    // -1 for a text with nothing to draw (spaces).
    //
    // The texts are found by font, then by their own bytes (CTextIds): a
    // drawing of a million keys looks up a million texts.
    int TextShapesId(const std::string& utf8)
    {
        CTextIds& ids = FontIds().texts;
        if (const int* pFound = ids.Find(utf8))
            return *pFound;
        std::string group;
        for (const AfxGlyph& glyph : m_shapes.glyphs) {
            const int nId = GlyphId(glyph.nIndex);
            if (nId < 0)
                continue; // nothing to draw (a space)
            group += "<use xlink:href=\"#g";
            group += std::to_string(nId);
            group += '"';
            if (glyph.dX != 0) {
                group += " x=\"";
                AppendNumber(group, glyph.dX);
                group += '"';
            }
            group += "/>";
        }
        int nId = -1;
        if (!group.empty()) {
            nId = m_nTexts++;
            m_defs += "<g id=\"t" + std::to_string(nId) + "\">";
            m_defs += group;
            m_defs += "</g>\n";
        }
        ids.Add(utf8, nId);
        return nId;
    }
    // The id of the glyph's outline in the document's definitions, defined
    // at its first use; -1 for a glyph without one.
    int GlyphId(unsigned nGlyph)
    {
        std::vector<int>& glyphs = FontIds().glyphs;
        if (nGlyph < glyphs.size() && glyphs[nGlyph] != kGlyphUnknown)
            return glyphs[nGlyph];
        if (nGlyph >= glyphs.size())
            glyphs.resize(std::size_t(nGlyph) + 1, kGlyphUnknown); // a font has at most 65536
        const std::vector<AfxOutlinePart> parts = AfxGetGlyphOutline(m_lastFont, nGlyph);
        int nId = -1;
        if (!parts.empty()) {
            nId = m_nGlyphs++;
            m_defs += "<path id=\"g" + std::to_string(nId) + "\" d=\"";
            for (std::size_t i = 0; i < parts.size(); ++i) {
                const AfxOutlinePart& part = parts[i];
                if (part.chVerb == 'M' && i > 0)
                    m_defs += 'Z';
                m_defs += part.chVerb;
                const int nPoints = part.chVerb == 'C' ? 3 : part.chVerb == 'Q' ? 2 : 1;
                for (int p = 0; p < nPoints; ++p) {
                    if (p > 0)
                        m_defs += ' ';
                    AppendNumber(m_defs, part.pts[p][0]);
                    m_defs += ' ';
                    AppendNumber(m_defs, part.pts[p][1]);
                }
            }
            m_defs += "Z\"/>\n";
        }
        glyphs[nGlyph] = nId;
        return nId;
    }
    void FillRect(const RECT& rc, const std::string& fill)
    {
        m_body += "<rect x=\"" + std::to_string(rc.left) + "\" y=\"" + std::to_string(rc.top) + "\" width=\"" +
                  std::to_string(rc.right - rc.left) + "\" height=\"" + std::to_string(rc.bottom - rc.top) +
                  "\" stroke=\"none\" fill=\"" + fill + "\"/>\n";
        Flush(false);
    }

    static constexpr std::size_t kFlushBytes = std::size_t(1) << 20;
    CSize m_size;
    AfxSvgSink m_sink;
    bool m_bHeadWritten = false;
    bool m_bWriteFailed = false;
    std::string m_body;
    std::string m_strStroke = "#000000";
    int m_nPenWidth = 1;
    std::string m_strFill = "#ffffff";
    std::string m_strTextFill = "#000000";
    std::string m_strFontAttrs;
    int m_nAscent = 0;
    bool m_bFontKnown = false;
    LOGFONT m_lastFont;
    LOGFONT m_selectedFont;
    bool m_bFontPending = false;
    AfxTextGlyphs m_shapes; // of the text being written; kept for its storage
    std::string m_defs;
    int m_nGlyphs = 0;
    // What the definitions hold of each font (AfxTextGlyphs::strFont): its
    // texts' and its glyphs' ids, the glyphs' by their index in the font.
    struct CFontIds {
        CTextIds texts;
        std::vector<int> glyphs;
    };
    static constexpr int kGlyphUnknown = -2;
    // The ids of m_shapes' font; the last one asked for is kept at hand,
    // a drawing's texts being nearly all of one font.
    CFontIds& FontIds()
    {
        if (!m_pLastFontIds || m_shapes.strFont != m_strLastFontIds) {
            CFontIds& ids = m_fontIds[m_shapes.strFont];
            m_strLastFontIds = m_shapes.strFont;
            m_pLastFontIds = &ids;
        }
        return *m_pLastFontIds;
    }
    std::unordered_map<std::string, CFontIds> m_fontIds; // its nodes stay where they are
    std::string m_strLastFontIds;
    CFontIds* m_pLastFontIds = nullptr;
    int m_nTexts = 0;
};

CSvgDC::CSvgDC(CSize sizeTotal) : CSvgDC(sizeTotal, AfxSvgSink()) {}

CSvgDC::CSvgDC(CSize sizeTotal, AfxSvgSink sink) : m_pWriter(std::make_unique<Writer>(sizeTotal, std::move(sink)))
{
    try {
        AttachBackend(m_pWriter.get());
    } catch (...) {
        // Memory ran out while the state was sent: the context must not keep
        // the writer, which goes before the context's own destructor runs.
        AttachBackend(nullptr);
        throw;
    }
}

CSvgDC::~CSvgDC()
{
    AttachBackend(nullptr);
}

std::string CSvgDC::GetDocumentText() const
{
    return m_pWriter->Document();
}

bool CSvgDC::Close()
{
    return m_pWriter->Close();
}
