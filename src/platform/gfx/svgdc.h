// CSvgDC: a drawing context that writes an SVG document.
//
// One <rect x y width height> per Rectangle call, from its corners, with
// stroke in the selected pen's colour as #rrggbb and fill in the brush's;
// one <text x y> per TextOut, exactly at the point given and anchored at its
// top-left corner (dominant-baseline="text-before-edge"), its content
// XML-escaped.
#pragma once

#include "dc.h"

#include <memory>
#include <string>

class CSvgDC : public CDC {
public:
    explicit CSvgDC(CSize sizeTotal);
    ~CSvgDC() override;

    // The whole document, closed.
    std::string GetDocumentText() const;

private:
    class Writer;
    std::unique_ptr<Writer> m_pWriter;
};

// Escapes &, <, >, " and ' for XML text and attribute values; drops the
// control characters XML does not allow.
std::string AfxXmlEscape(const std::string& utf8);
