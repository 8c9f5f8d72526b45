// The page-sized bands of a drawing along one axis: where each page starts
// and ends, in logical units. Spans are the drawing's items [begin, end);
// a page never ends inside one unless the item is longer than a page.
#pragma once

#include <utility>
#include <vector>

struct AfxPrintBand {
    int nBegin;
    int nEnd;
};
std::vector<AfxPrintBand> AfxCutIntoBands(std::vector<std::pair<int, int>> spans, int nTotal, int nPage);
