// CSvgDC: a drawing context that writes an SVG document.
//
// A white page (a path over the whole picture) first; then one
// <rect x y width height> per Rectangle call, with stroke in the selected
// pen's colour as #rrggbb and fill in the brush's, its outline on the same
// whole pixels as on the screen (inside the rectangle, the stroke's middle on
// half units); one <text x y> per TextOut at the point given, y being its
// baseline: the top plus the font's ascent, so that no viewer has to know
// dominant-baseline; its content XML-escaped. Where the font's outlines can
// be read, the text is drawn by them (each glyph a <path>, each distinct
// text a <g> of <use>s of its glyphs, both in a <defs> written just before
// the text's first <use>, which places the group at the text's baseline
// origin) and its <text> is
// transparent (fill-opacity 0) and as long as the glyphs (textLength): the
// picture looks the same in every reader, with the font installed or not,
// and its texts can still be found, selected and read out.
#pragma once

#include "dc.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

// Where a written document goes, a piece at a time; false when a piece could
// not be written.
using AfxSvgSink = std::function<bool(const char* pData, std::size_t nSize)>;

class CSvgDC : public CDC {
public:
    // The document kept in memory (GetDocumentText).
    explicit CSvgDC(CSize sizeTotal);
    // The document written to the sink as it is drawn, a megabyte or so at a
    // time, and closed by Close: a large drawing is never held whole.
    CSvgDC(CSize sizeTotal, AfxSvgSink sink);
    ~CSvgDC() override;

    // The whole document kept in memory, closed.
    std::string GetDocumentText() const;
    // Ends the document written to the sink and writes what is left; false
    // when any piece could not be written (nothing more was written after it).
    bool Close();

private:
    class Writer;
    std::unique_ptr<Writer> m_pWriter;
};

// Escapes &, <, >, " and ' for XML text and attribute values; drops the
// control characters XML does not allow.
std::string AfxXmlEscape(const std::string& utf8);
