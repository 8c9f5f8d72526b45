/*
 * Orders a rectangle's edges, tests overlap, and builds the intersection or bounding box of two
 * rectangles.
 */
#include "geometry.h"

#include <algorithm>
#include <utility>

void CRect::NormalizeRect()
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

bool CRect::Intersects(const RECT& o) const
{
    // Strict comparisons: spans 0..10 and 10..20 only touch, so they do not intersect.
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
}

BOOL CRect::IntersectRect(const RECT& a, const RECT& b)
{
    // Disjoint spans cross over: 0..10 and 20..30 give left 20, right 10.
    CRect r(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom));
    if (r.IsRectEmpty()) {
        SetRectEmpty();
        return FALSE;
    }
    *this = r;
    return TRUE;
}

BOOL CRect::UnionRect(const RECT& a, const RECT& b)
{
    const CRect ra(a), rb(b);
    // An empty operand is skipped, or its position would stretch the bounds; if both are empty, b
    // is copied and FALSE returned.
    if (ra.IsRectEmpty()) {
        *this = rb;
    } else if (rb.IsRectEmpty()) {
        *this = ra;
    } else {
        SetRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom));
    }
    return !IsRectEmpty();
}
