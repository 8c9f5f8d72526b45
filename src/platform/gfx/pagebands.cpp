#include "pagebands.h"

#include <algorithm>

namespace {

// The space kept above the first item of a page that follows a break, as the
// drawing keeps above its first row.
constexpr int kBreakMargin = 10;

// New spans a CPrintSpans gathers before it merges them, however few the
// stretches are.
constexpr std::size_t kUnmergedMin = 4096;

// The occupied stretches of spans sorted by their beginnings, in place:
// overlapping items merged, touching ones left apart (a page may part
// them), empty ones dropped.
void MergeSorted(std::vector<std::pair<int, int>>& spans)
{
    std::size_t nOut = 0;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const std::pair<int, int> s = spans[i];
        if (s.second <= s.first)
            continue;
        if (nOut > 0 && s.first < spans[nOut - 1].second)
            spans[nOut - 1].second = std::max(spans[nOut - 1].second, s.second);
        else
            spans[nOut++] = s;
    }
    spans.resize(nOut);
}

} // namespace

std::vector<AfxPrintBand> AfxCutIntoBands(std::vector<std::pair<int, int>> spans, int nTotal, int nPage)
{
    nTotal = std::max(nTotal, 1);
    nPage = std::max(nPage, 1);
    std::sort(spans.begin(), spans.end());
    MergeSorted(spans);
    const std::vector<std::pair<int, int>>& busy = spans;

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

void CPrintSpans::Add(int nBegin, int nEnd)
{
    if (nEnd <= nBegin)
        return;
    // An item within one held already changes no stretch (it overlaps the
    // stretch that holds that one, inside it): most of a drawing's items lie
    // within the one before them (a box's texts) or within a stretch merged
    // already (the boxes of a column across).
    if (!m_spans.empty() && m_spans.back().first <= nBegin && nEnd <= m_spans.back().second)
        return;
    if (m_nMerged > 0) {
        // The merged stretch that begins last at or before the item: the
        // one found before or the next (a drawing goes down its columns in
        // order), or else found by halves.
        const auto Holds = [&](std::size_t i) {
            return m_spans[i].first <= nBegin && (i + 1 == m_nMerged || nBegin < m_spans[i + 1].first);
        };
        std::size_t i = m_nNear;
        if (i >= m_nMerged || !Holds(i)) {
            if (i + 1 < m_nMerged && Holds(i + 1)) {
                ++i;
            } else {
                const auto merged = m_spans.begin() + static_cast<std::ptrdiff_t>(m_nMerged);
                const auto it = std::upper_bound(m_spans.begin(), merged, nBegin,
                                                 [](int n, const std::pair<int, int>& s) { return n < s.first; });
                i = it == m_spans.begin() ? m_nMerged : static_cast<std::size_t>(it - m_spans.begin()) - 1;
            }
        }
        if (i < m_nMerged) {
            m_nNear = i;
            if (nEnd <= m_spans[i].second)
                return;
        }
    }
    m_spans.emplace_back(nBegin, nEnd);
    // Merged whenever the new ones outnumber the stretches: what is held
    // stays within twice the stretches, and the sorting within n log n.
    if (m_spans.size() - m_nMerged > std::max<std::size_t>(m_nMerged, kUnmergedMin))
        Merge();
}

const std::vector<std::pair<int, int>>& CPrintSpans::Merged()
{
    if (m_nMerged != m_spans.size())
        Merge();
    return m_spans;
}

void CPrintSpans::Merge()
{
    // A drawing mostly comes down its page in order: spans that come
    // sorted after the stretches are neither sorted nor merged in again.
    const auto middle = m_spans.begin() + static_cast<std::ptrdiff_t>(m_nMerged);
    if (!std::is_sorted(middle, m_spans.end()))
        std::sort(middle, m_spans.end());
    if (middle != m_spans.begin() && middle != m_spans.end() && *middle < *(middle - 1))
        std::inplace_merge(m_spans.begin(), middle, m_spans.end());
    MergeSorted(m_spans);
    m_nMerged = m_spans.size();
}
