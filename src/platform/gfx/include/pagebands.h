// The page-sized bands of a drawing along one axis: where each page starts
// and ends, in logical units. Spans are the drawing's items [begin, end);
// a page never ends inside one unless the item is longer than a page.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

struct AfxPrintBand {
    int nBegin;
    int nEnd;
};
std::vector<AfxPrintBand> AfxCutIntoBands(std::vector<std::pair<int, int>> spans, int nTotal, int nPage);

// The spans of a drawing's items along one axis, gathered while it is
// measured and kept merged: overlapping items become one stretch (touching
// ones stay apart, as AfxCutIntoBands parts them), so what is held is the
// occupied stretches, not every item, and the cut comes out the same.
class CPrintSpans {
public:
    void Add(int nBegin, int nEnd);
    // The stretches, sorted and merged.
    const std::vector<std::pair<int, int>>& Merged();

private:
    void Merge();

    std::vector<std::pair<int, int>> m_spans;
    std::size_t m_nMerged = 0; // the front of m_spans that is merged already
    std::size_t m_nNear = 0;   // the merged stretch the last item was looked for in
};
