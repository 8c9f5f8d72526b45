#include "svgdc.h"

#include <cstdio>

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
std::string Hex(COLORREF c)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
    return buf;
}
} // namespace

class CSvgDC::Writer : public CDCBackend {
public:
    explicit Writer(CSize size) : m_size(size) {}

    void SetPen(const LOGPEN& lp) override
    {
        m_strStroke = lp.lopnStyle == PS_NULL ? "none" : Hex(lp.lopnColor);
        m_nPenWidth = lp.lopnWidth < 1 ? 1 : lp.lopnWidth;
    }
    void SetBrush(const LOGBRUSH& lb) override { m_strFill = lb.lbStyle == BS_NULL ? "none" : Hex(lb.lbColor); }
    void SetFont(const LOGFONT& lf) override
    {
        const int nPixels = lf.lfHeight < 0 ? -lf.lfHeight : (lf.lfHeight > 0 ? lf.lfHeight : 16);
        std::string family;
        if (!lf.lfFaceName.IsEmpty())
        {
            family += '\'';
            family += AfxXmlEscape(lf.lfFaceName.ToUtf8());
            family += "', ";
        }
        // The faces a reader without the Windows font can use instead.
        family += "'NanumGothicCoding', monospace";
        m_strFontAttrs = "font-family=\"" + family + "\" font-size=\"" + std::to_string(nPixels) + "\"";
        if (lf.lfWeight >= FW_BOLD)
            m_strFontAttrs += " font-weight=\"bold\"";
        if (lf.lfItalic)
            m_strFontAttrs += " font-style=\"italic\"";
    }
    void SetTextAttributes(COLORREF crText, COLORREF, int) override { m_strTextFill = Hex(crText); }

    void Rectangle(const RECT& rc) override
    {
        m_body += "<rect x=\"" + std::to_string(rc.left) + "\" y=\"" + std::to_string(rc.top) + "\" width=\"" +
                  std::to_string(rc.right - rc.left) + "\" height=\"" + std::to_string(rc.bottom - rc.top) +
                  "\" stroke=\"" + m_strStroke + "\" stroke-width=\"" + std::to_string(m_nPenWidth) + "\" fill=\"" +
                  m_strFill + "\"/>\n";
    }
    void TextOut(int x, int y, const CString& text) override
    {
        m_body += "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" " + m_strFontAttrs +
                  " fill=\"" + m_strTextFill + "\" dominant-baseline=\"text-before-edge\" xml:space=\"preserve\">" +
                  AfxXmlEscape(text.ToUtf8()) + "</text>\n";
    }
    void FillSolidRect(const RECT& rc, COLORREF cr) override
    {
        m_body += "<rect x=\"" + std::to_string(rc.left) + "\" y=\"" + std::to_string(rc.top) + "\" width=\"" +
                  std::to_string(rc.right - rc.left) + "\" height=\"" + std::to_string(rc.bottom - rc.top) +
                  "\" stroke=\"none\" fill=\"" + Hex(cr) + "\"/>\n";
    }

    std::string Document() const
    {
        const std::string w = std::to_string(m_size.cx), h = std::to_string(m_size.cy);
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w +
               "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h +
               "\" style=\"background-color:#ffffff\">\n" + m_body + "</svg>\n";
    }

private:
    CSize m_size;
    std::string m_body;
    std::string m_strStroke = "#000000";
    int m_nPenWidth = 1;
    std::string m_strFill = "#ffffff";
    std::string m_strTextFill = "#000000";
    std::string m_strFontAttrs;
};

CSvgDC::CSvgDC(CSize sizeTotal) : m_pWriter(std::make_unique<Writer>(sizeTotal))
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
