// Private to the platform: cutting a drawing into pages, shared by printing
// and the PDF pictures, so that both break between the same boxes.
#pragma once

#include "dc.h"
#include "fontmap_p.h"
#include "pagebands.h"
#include "qtstring_p.h"

#include <QFontMetrics>
#include <QRect>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QPaintDevice;

// Between the print context and the painter: measures what the drawing
// draws (the items the page breaks must not cut), or, while drawing a page,
// passes on only what touches the page's band, measured exactly, so that an
// item of the neighbouring page never shows (not even as clipped text in a
// PDF file). Coordinates are device units of the page.
class CPrintBandBackend : public CDCBackend {
public:
    // pInner null: measure only.
    CPrintBandBackend(CDCBackend* pInner, QPaintDevice* pDevice) : m_pInner(pInner), m_pDevice(pDevice) {}

    void SetBand(const QRect& rc) { m_band = rc; }
    // Measuring a drawing that fits across one page: the texts' widths are
    // not needed (and not shaped), only their lines.
    void MeasureDownOnly() { m_bAcross = false; }
    // What measuring found: the items' spans across and down, merged.
    CPrintSpans& SpansX() { return m_spansX; }
    CPrintSpans& SpansY() { return m_spansY; }

    void SetPen(const LOGPEN& lp) override
    {
        if (m_pInner)
            m_pInner->SetPen(lp);
    }
    void SetBrush(const LOGBRUSH& lb) override
    {
        if (m_pInner)
            m_pInner->SetBrush(lb);
    }
    void SetFont(const LOGFONT& lf) override
    {
        m_metrics = std::make_unique<QFontMetrics>(AfxQFontFromLogFont(lf), m_pDevice);
        m_advances.clear();
        if (m_pInner)
            m_pInner->SetFont(lf);
    }
    void SetTextAttributes(COLORREF crText, COLORREF crBk, int nBkMode) override
    {
        if (m_pInner)
            m_pInner->SetTextAttributes(crText, crBk, nBkMode);
    }
    void Rectangle(const RECT& rc) override
    {
        if (Take(QRect(QPoint(rc.left, rc.top), QPoint(rc.right - 1, rc.bottom - 1))))
            m_pInner->Rectangle(rc);
    }
    void TextOut(int x, int y, const CString& text) override
    {
        if (!m_metrics)
            SetFont(LOGFONT{});
        const int nHeight = m_metrics->height();
        if (!m_pInner) {
            Take(QRect(x, y, m_bAcross ? std::max(1, Advance(text)) : 1, nHeight));
            return;
        }
        // A text that begins within the band's width reaches it across,
        // however wide it is: only one that begins left of it is measured.
        if (nHeight <= 0 || y + nHeight <= m_band.top() || y > m_band.bottom() || x > m_band.right())
            return;
        if (x < m_band.left() && x + std::max(1, Advance(text)) <= m_band.left())
            return;
        m_pInner->TextOut(x, y, text);
    }
    void FillSolidRect(const RECT& rc, COLORREF cr) override
    {
        if (Take(QRect(QPoint(rc.left, rc.top), QPoint(rc.right - 1, rc.bottom - 1))))
            m_pInner->FillSolidRect(rc, cr);
    }
    // A line may be cut by a page break, as a box's neighbours may not: it is
    // no item the breaks must keep whole, and each page draws its part.
    void Line(const POINT& from, const POINT& to) override
    {
        if (m_pInner && QRect(QPoint(std::min(from.x, to.x), std::min(from.y, to.y)),
                              QPoint(std::max(from.x, to.x), std::max(from.y, to.y)))
                            .intersects(m_band))
            m_pInner->Line(from, to);
    }
    BOOL GetClipBox(RECT& rc) const override
    {
        if (!m_pInner)
            return FALSE;
        rc = RECT{m_band.left(), m_band.top(), m_band.right() + 1, m_band.bottom() + 1};
        return TRUE;
    }
    int GetLogPixelsY() const override { return CDC::kScreenDpi; }
    void OnSelectObject(const CDC& dc, const CGdiObject* pNew, const CGdiObject* pOld) override
    {
        if (m_pInner)
            m_pInner->OnSelectObject(dc, pNew, pOld);
    }

private:
    // Measuring: records the item's spans. Drawing: whether it reaches the band.
    bool Take(const QRect& rc)
    {
        if (!m_pInner) {
            if (!rc.isEmpty()) {
                m_spansX.Add(rc.left(), rc.right() + 1);
                m_spansY.Add(rc.top(), rc.bottom() + 1);
            }
            return false;
        }
        return rc.intersects(m_band);
    }

    // A text's width in the current font. A drawing writes the same few
    // texts many times (a tree's values), so the first texts' widths are
    // kept: measuring a whole drawing shapes each of those once.
    int Advance(const CString& text)
    {
        const auto it = m_advances.find(std::u16string(text.View()));
        if (it != m_advances.end())
            return it->second;
        const int nAdvance = m_metrics->horizontalAdvance(AfxToQString(text));
        if (m_advances.size() < kKeptAdvances)
            m_advances.emplace(std::u16string(text.View()), nAdvance);
        return nAdvance;
    }
    static constexpr size_t kKeptAdvances = 4096;

    CDCBackend* m_pInner;
    QPaintDevice* m_pDevice;
    std::unique_ptr<QFontMetrics> m_metrics;
    std::unordered_map<std::u16string, int> m_advances;
    QRect m_band;
    bool m_bAcross = true;
    CPrintSpans m_spansX;
    CPrintSpans m_spansY;
};
