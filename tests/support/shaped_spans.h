// The yardstick of a drawing's measure for its pages: every item's span
// across and down, each text as wide as the toolkit shapes it
// (QFontMetrics::horizontalAdvance, every time), as the print backend
// (pageband_p.h) must find them. Needs the platform's private Qt headers.
#pragma once

#include "dc.h"
#include "fontmap_p.h"
#include "qtstring_p.h"

#include <QFontMetrics>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

class CShapedSpansBackend : public CDCBackend {
public:
    explicit CShapedSpansBackend(QPaintDevice* pDevice) : m_pDevice(pDevice) {}

    void SetFont(const LOGFONT& lf) override { m_metrics.emplace(AfxQFontFromLogFont(lf), m_pDevice); }
    void Rectangle(const RECT& rc) override { Add(rc.left, rc.top, rc.right, rc.bottom); }
    void FillSolidRect(const RECT& rc, COLORREF) override { Add(rc.left, rc.top, rc.right, rc.bottom); }
    void TextOut(int x, int y, const CString& text) override
    {
        if (!m_metrics)
            SetFont(LOGFONT{});
        const int nWidth = std::max(1, m_metrics->horizontalAdvance(AfxToQString(text)));
        Add(x, y, x + nWidth, y + m_metrics->height());
    }
    int GetLogPixelsY() const override { return CDC::kScreenDpi; }

    // Every item, in the order drawn: [begin, end) across and down.
    std::vector<std::pair<int, int>> m_spansX;
    std::vector<std::pair<int, int>> m_spansY;

private:
    void Add(int nLeft, int nTop, int nRight, int nBottom)
    {
        if (nRight <= nLeft || nBottom <= nTop)
            return;
        m_spansX.emplace_back(nLeft, nRight);
        m_spansY.emplace_back(nTop, nBottom);
    }

    QPaintDevice* m_pDevice;
    std::optional<QFontMetrics> m_metrics;
};

// The occupied stretches of items: sorted, overlapping ones merged,
// touching ones left apart (a page may part them).
inline std::vector<std::pair<int, int>> MergedStretches(std::vector<std::pair<int, int>> spans)
{
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<int, int>> stretches;
    for (const auto& s : spans) {
        if (s.second <= s.first)
            continue;
        if (!stretches.empty() && s.first < stretches.back().second)
            stretches.back().second = std::max(stretches.back().second, s.second);
        else
            stretches.push_back(s);
    }
    return stretches;
}
