// Drawing objects: pens, brushes and fonts, and the base they share.
//
// An object is empty until one of its Create calls; DeleteObject empties it
// again. An object that is selected into a drawing context must not be
// deleted: DeleteObject then reports the misuse through the diagnostic hook
// and leaves the object as it was.
#pragma once

#include "cstring.h"
#include "object.h"
#include "stdids.h"

#include <string>

class CDC;

struct LOGPEN {
    UINT lopnStyle = PS_SOLID;
    int lopnWidth = 1;
    COLORREF lopnColor = RGB(0, 0, 0);
};

constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
struct LOGBRUSH {
    UINT lbStyle = BS_SOLID;
    COLORREF lbColor = RGB(255, 255, 255);
};

// A colour as SVG and the recorded drawing's descriptions write it ("#ff0000").
std::string AfxColourHex(COLORREF c);

struct LOGFONT {
    // Negative: the character height in logical units; positive: the cell height.
    LONG lfHeight = 0;
    LONG lfWeight = FW_NORMAL;
    BYTE lfItalic = 0;
    CString lfFaceName;
};

// Told about every drawing object that is created or deleted (for the
// recording context of the tests).
class CGdiObserver {
public:
    virtual ~CGdiObserver() = default;
    virtual void OnCreateObject(const class CGdiObject* pObject) = 0;
    virtual void OnDeleteObject(const class CGdiObject* pObject, BOOL bDeleted) = 0;
};
// Installs an observer and returns the one it replaces (null: none).
CGdiObserver* AfxSetGdiObserver(CGdiObserver* pObserver);

class CGdiObject : public CObject {
    DECLARE_DYNAMIC(CGdiObject)
public:
    enum class Kind { Pen, Brush, Font };

    ~CGdiObject() override;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    Kind GetKind() const { return m_kind; }
    // Non-null once created: stands for the object's handle.
    const void* GetSafeHandle() const { return m_bCreated ? this : nullptr; }
    BOOL IsStockObject() const { return m_bStock; }
    // In how many drawing contexts the object is selected now.
    int GetSelectCount() const { return m_nSelected; }

    // Empties the object. FALSE when it was empty or is still selected.
    BOOL DeleteObject();

    // "pen(solid,1,#0000ff)", "font(굴림체,-13)", "brush(solid,#ffffff)";
    // "stock " in front of the context's own default objects.
    std::string Describe() const;

protected:
    explicit CGdiObject(Kind kind) : m_kind(kind) {}
    void MarkCreated();

private:
    friend class CDC;
    Kind m_kind;
    bool m_bCreated = false;
    bool m_bStock = false;
    int m_nSelected = 0;
};

class CPen : public CGdiObject {
    DECLARE_DYNAMIC(CPen)
public:
    CPen() : CGdiObject(Kind::Pen) {}
    CPen(int nPenStyle, int nWidth, COLORREF crColor);
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);
    const LOGPEN& GetLogPen() const { return m_logPen; }

private:
    LOGPEN m_logPen;
};

class CBrush : public CGdiObject {
    DECLARE_DYNAMIC(CBrush)
public:
    CBrush() : CGdiObject(Kind::Brush) {}
    explicit CBrush(COLORREF crColor);
    BOOL CreateSolidBrush(COLORREF crColor);
    BOOL CreateNullBrush();
    const LOGBRUSH& GetLogBrush() const { return m_logBrush; }

private:
    LOGBRUSH m_logBrush;
};

class CFont : public CGdiObject {
    DECLARE_DYNAMIC(CFont)
public:
    CFont() : CGdiObject(Kind::Font) {}
    // nPointSize in tenths of a point, converted with the context's
    // resolution, or the screen's (96 dots per inch) without one.
    BOOL CreatePointFont(int nPointSize, LPCWSTR lpszFaceName, CDC* pDC = nullptr);
    BOOL CreateFontIndirect(const LOGFONT& lf);
    const LOGFONT& GetLogFont() const { return m_logFont; }

private:
    LOGFONT m_logFont;
};
