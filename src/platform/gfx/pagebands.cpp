#include "pagebands.h"

#include <algorithm>

namespace {

// The space kept above the first item of a page that follows a break, as the
// drawing keeps above its first row.
constexpr int kBreakMargin = 10;

} // namespace

std::vector<AfxPrintBand> AfxCutIntoBands(std::vector<std::pair<int, int>> spans, int nTotal, int nPage)
{
    nTotal = std::max(nTotal, 1);
    nPage = std::max(nPage, 1);
    // The occupied stretches: overlapping items merged; touching ones may part.
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<int, int>> busy;
    for (const auto& s : spans) {
        if (s.second <= s.first)
            continue;
        if (!busy.empty() && s.first < busy.back().second)
            busy.back().second = std::max(busy.back().second, s.second);
        else
            busy.push_back(s);
    }

    std::vector<AfxPrintBand> bands;
    int nBegin = 0;
    // The first stretch that ends below the page's top: pages only move
    // down, so the stretches above are never looked at again, and cutting
    // a drawing takes time linear in its items.
    size_t iFirst = 0;
    while (nBegin < nTotal) {
        while (iFirst < busy.size() && busy[iFirst].second <= nBegin)
            ++iFirst;
        // Only blank space is left (the margin below the drawing): no page for it.
        if (!bands.empty() && (busy.empty() || busy.back().second <= nBegin))
            break;
        const int nLimit = nBegin + nPage;
        if (nLimit >= nTotal) {
            bands.push_back({nBegin, nTotal});
            break;
        }
        // Break in the last gap that begins on this page, keeping a little
        // space above what comes after it; if the page holds no gap at all (an
        // item longer than a page), cut at the page's end.
        int nBreak = nLimit;
        bool bGap = false;
        for (size_t i = iFirst; i < busy.size() && busy[i].second <= nLimit; ++i) {
            const int nNext = i + 1 < busy.size() ? busy[i + 1].first : nTotal;
            nBreak = std::min(nLimit, std::max(busy[i].second, nNext - kBreakMargin));
            bGap = true;
        }
        if (!bGap) {
            // Nothing ends on this page: the gap before an item that starts on it.
            for (size_t i = iFirst; i < busy.size() && busy[i].first <= nLimit; ++i) {
                const auto& b = busy[i];
                if (b.first > nBegin) {
                    nBreak = b.first - kBreakMargin > nBegin ? b.first - kBreakMargin : b.first;
                    break;
                }
            }
        }
        bands.push_back({nBegin, nBreak});
        nBegin = nBreak;
    }
    return bands;
}
