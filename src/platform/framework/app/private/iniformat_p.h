// The settings file's format: an INI file of the kind Qt's QSettings reads
// and writes. Its lines are kept as the file had them, so that what a write
// does not concern is written back unchanged.
#pragma once

#include "cstring.h"

#include <string>
#include <string_view>
#include <vector>

namespace ini {

struct Line {
    std::string strRaw; // as the file had it, written back unchanged when untouched
    bool bEntry = false;
    CString strKey;
    CString strValue;
};

struct Section {
    CString strName; // empty: the lines before the first section ("General")
    std::vector<Line> lines;
};

struct Content {
    std::vector<Section> sections;
};

// The file's bytes parsed; bDamaged when they are no text (a zero byte).
// Lines that are neither a section, an entry nor a comment are kept as they
// are, where they are.
Content Parse(const std::string& strBytes, bool& bDamaged);
// The file's bytes for content.
std::string Serialise(const Content& content);
// The section named strName, added at the end when there is none.
Section& SectionNamed(Content& content, const CString& strName);
// s without the spaces and tabs at its ends.
std::u16string Trim(std::u16string_view s);

} // namespace ini
