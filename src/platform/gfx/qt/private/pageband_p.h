// Private to the platform: cutting a drawing into pages, shared by printing
// and the PDF pictures, so that both break between the same boxes.
#pragma once

#include "dc.h"
#include "fontmap_p.h"
#include "pagebands.h"
#include "textwidths_p.h"

#include <QRect>

#include <algorithm>
#include <optional>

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
        // A drawing selects its font again and again: the widths known in
        // it are kept while it stays the same.
        const QFont font = AfxQFontFromLogFont(lf);
        if (!m_widths || m_widths->Font() != font)
            m_widths.emplace(font, m_pDevice);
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
        if (!m_widths)
            SetFont(LOGFONT{});
        const int nHeight = m_widths->Height();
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

    // A text's width in the current font (textwidths_p.h: a number's
    // without shaping it, where the font allows).
    int Advance(const CString& text) { return m_widths->Advance(text.View()); }

    CDCBackend* m_pInner;
    QPaintDevice* m_pDevice;
    std::optional<CTextWidths> m_widths;
    QRect m_band;
    bool m_bAcross = true;
    CPrintSpans m_spansX;
    CPrintSpans m_spansY;
};
