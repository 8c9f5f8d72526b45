// CDC: the drawing context.
//
// A context keeps what Windows keeps in one: the selected pen, brush and
// font, the text colours and background mode, the mapping mode and the
// window and viewport origins. It turns logical coordinates into device
// coordinates and hands each drawing call to its backend (CDCBackend):
// a recorder for tests, an image, an SVG or PDF file, or a Qt painter on
// the screen or a printer. A context without a backend draws nothing
// (useful to measure what a drawing does).
//
// A new context holds the platform's defaults: a black solid pen of width
// 1, a white brush (so boxes are filled white), the system font, and black
// text on an opaque white background.
#pragma once

#include "geometry.h"
#include "gdiobj.h"

class CDC;

// What a context hands its drawing to. Coordinates are device units.
class CDCBackend {
public:
    virtual ~CDCBackend() = default;

    // The context's state after a change.
    virtual void SetPen(const LOGPEN& lp) { (void)lp; }
    virtual void SetBrush(const LOGBRUSH& lb) { (void)lb; }
    virtual void SetFont(const LOGFONT& lf) { (void)lf; }
    virtual void SetTextAttributes(COLORREF crText, COLORREF crBk, int nBkMode)
    {
        (void)crText;
        (void)crBk;
        (void)nBkMode;
    }

    // Draws the outline with the pen and fills the inside with the brush;
    // right and bottom are exclusive, as in Windows.
    virtual void Rectangle(const RECT& rc) = 0;
    // Draws text with its top-left corner at (x, y).
    virtual void TextOut(int x, int y, const CString& text) = 0;
    virtual void FillSolidRect(const RECT& rc, COLORREF cr)
    {
        (void)rc;
        (void)cr;
    }
    // Draws a straight line with the pen, both end points included.
    virtual void Line(const POINT& from, const POINT& to)
    {
        (void)from;
        (void)to;
    }

    // The area that needs drawing; FALSE when everything does.
    virtual BOOL GetClipBox(RECT& rc) const
    {
        (void)rc;
        return FALSE;
    }
    virtual int GetLogPixelsY() const { return 96; }

    // Every selection as the program made it (for recorders).
    virtual void OnSelectObject(const CDC& dc, const CGdiObject* pNew, const CGdiObject* pOld)
    {
        (void)dc;
        (void)pNew;
        (void)pOld;
    }
    // Told when the context detaches from the backend (its destructor).
    virtual void OnDetach(const CDC& dc) { (void)dc; }
};

// Results of GetClipBox.
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int ERROR_REGION = 0;

class CDC : public CObject {
    DECLARE_DYNAMIC(CDC)
public:
    static constexpr int kScreenDpi = 96;

    CDC();
    // The backend is not owned and must outlive the context.
    explicit CDC(CDCBackend* pBackend);
    ~CDC() override;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    CDCBackend* GetBackend() const { return m_pBackend; }
    // Puts the backend into the context's current state.
    void AttachBackend(CDCBackend* pBackend);
    // After an exception left a drawing function, the objects it had
    // selected are gone with it: the context lets go of its backend and goes
    // back to its own objects without touching those.
    void AbandonSelection() noexcept;

    // Selection: each returns what was selected before, or null (and
    // changes nothing) when the object is null or empty.
    CPen* SelectObject(CPen* pPen);
    CBrush* SelectObject(CBrush* pBrush);
    CFont* SelectObject(CFont* pFont);
    CPen* GetCurrentPen() const { return m_pPen; }
    CBrush* GetCurrentBrush() const { return m_pBrush; }
    CFont* GetCurrentFont() const { return m_pFont; }

    BOOL Rectangle(int x1, int y1, int x2, int y2);
    BOOL Rectangle(LPCRECT lpRect) { return Rectangle(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
    BOOL TextOut(int x, int y, const CString& str);
    BOOL TextOut(int x, int y, LPCWSTR lpszString, int nCount);
    void FillSolidRect(LPCRECT lpRect, COLORREF clr);
    // The current position, and a line with the pen from it to (x, y),
    // which becomes the current position. Unlike Windows, the line includes
    // its end point: lines of a drawing meet boxes and arrowheads there.
    CPoint MoveTo(int x, int y);
    BOOL LineTo(int x, int y);
    CPoint GetCurrentPosition() const { return m_ptCurrent; }

    COLORREF SetTextColor(COLORREF crColor);
    COLORREF GetTextColor() const { return m_crText; }
    COLORREF SetBkColor(COLORREF crColor);
    COLORREF GetBkColor() const { return m_crBk; }
    int SetBkMode(int nBkMode);
    int GetBkMode() const { return m_nBkMode; }

    // Only MM_TEXT, one logical unit per device pixel, is supported.
    int SetMapMode(int nMapMode);
    int GetMapMode() const { return m_nMapMode; }
    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT pt) { return SetViewportOrg(pt.x, pt.y); }
    CPoint OffsetViewportOrg(int nWidth, int nHeight);
    CPoint GetViewportOrg() const { return m_ptViewportOrg; }
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(POINT pt) { return SetWindowOrg(pt.x, pt.y); }
    CPoint GetWindowOrg() const { return m_ptWindowOrg; }
    void LPtoDP(LPPOINT lpPoints, int nCount = 1) const;
    void DPtoLP(LPPOINT lpPoints, int nCount = 1) const;
    void LPtoDP(LPRECT lpRect) const;
    void DPtoLP(LPRECT lpRect) const;

    // The area that needs drawing, in logical units. Without a clip, a very
    // large rectangle and SIMPLEREGION.
    int GetClipBox(LPRECT lpRect) const;

    BOOL IsPrinting() const { return m_bPrinting; }
    int GetLogPixelsY() const { return m_pBackend ? m_pBackend->GetLogPixelsY() : kScreenDpi; }

    BOOL m_bPrinting = FALSE;

private:
    template <class T>
    T* Select(T* pNew, T*& pCurrent);
    int DeviceX(int x) const { return x - m_ptWindowOrg.x + m_ptViewportOrg.x; }
    int DeviceY(int y) const { return y - m_ptWindowOrg.y + m_ptViewportOrg.y; }
    void SendState();
    void SendObject(const CGdiObject* p);

    CDCBackend* m_pBackend = nullptr;
    CPen m_stockPen;
    CBrush m_stockBrush;
    CFont m_stockFont;
    CPen* m_pPen;
    CBrush* m_pBrush;
    CFont* m_pFont;
    COLORREF m_crText = RGB(0, 0, 0);
    COLORREF m_crBk = RGB(255, 255, 255);
    int m_nBkMode = OPAQUE;
    int m_nMapMode = MM_TEXT;
    CPoint m_ptViewportOrg;
    CPoint m_ptWindowOrg;
    CPoint m_ptCurrent;
};
