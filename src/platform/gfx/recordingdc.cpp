/*
 * Turns drawing calls and GDI object events into lines of text, kept in the order they happen. The
 * recorder is both the backend of its DC and the GDI observer, so drawing and the creating,
 * selecting and deleting of objects end up in one list. Drawing calls name the pen or font current
 * in the DC at that moment, which is why the recorder must know its DC before the first one. The
 * lines can then be read whole or picked out by call name.
 */
#include "recordingdc.h"

#include <charconv>
#include <optional>

namespace {

// The descriptions of the last few drawing objects described
// (CGdiObject::Describe), each made again only when its object reads
// otherwise now: a drawing describes its pen and font with every box and
// text, and selects the same few objects over and over.
class CDescriptions {
public:
    // The reference points into a slot that a later call may overwrite, so callers copy the text
    // at once.
    const std::string& Of(const CGdiObject& object)
    {
        for (CDescribed& described : m_described)
            if (described.Describes(object))
                return described.text;
        CDescribed& described = m_described[m_nNext];
        // Slots are replaced in turn, not by last use: after slot 7, (7 + 1) % 8 gives 0, so a
        // ninth description takes the place of the first.
        m_nNext = (m_nNext + 1) % kKept;
        described.Take(object);
        return described.text;
    }

private:
    struct CDescribed {
        // Only compared, not followed, so it may outlive its object. Null marks an unused slot,
        // which matches no object.
        const CGdiObject* pObject = nullptr;
        CGdiObject::Kind kind = CGdiObject::Kind::Pen;
        bool bCreated = false;
        bool bStock = false;
        LOGPEN pen;
        LOGBRUSH brush;
        LOGFONT font;
        std::string text;

        void Take(const CGdiObject& object)
        {
            pObject = &object;
            kind = object.GetKind();
            bCreated = object.GetSafeHandle() != nullptr;
            bStock = object.IsStockObject() != FALSE;
            // Only the member for this kind is refreshed. The other two may hold values of an
            // earlier object, which does no harm because Describes compares the kind before
            // reading them.
            switch (kind) {
            case CGdiObject::Kind::Pen:
                pen = static_cast<const CPen&>(object).GetLogPen();
                break;
            case CGdiObject::Kind::Brush:
                brush = static_cast<const CBrush&>(object).GetLogBrush();
                break;
            case CGdiObject::Kind::Font:
                font = static_cast<const CFont&>(object).GetLogFont();
                break;
            }
            text = object.Describe();
        }
        // Whether text is object's description: the same object, with all
        // that Describe writes of it the same.
        bool Describes(const CGdiObject& object) const
        {
            // The address alone is not enough: an object can be changed in place, or a new one can
            // stand where an old one was.
            if (pObject != &object || kind != object.GetKind() || bCreated != (object.GetSafeHandle() != nullptr) ||
                bStock != (object.IsStockObject() != FALSE))
                return false;
            switch (kind) {
            case CGdiObject::Kind::Pen: {
                const LOGPEN& lp = static_cast<const CPen&>(object).GetLogPen();
                return lp.lopnStyle == pen.lopnStyle && lp.lopnWidth == pen.lopnWidth && lp.lopnColor == pen.lopnColor;
            }
            case CGdiObject::Kind::Brush: {
                const LOGBRUSH& lb = static_cast<const CBrush&>(object).GetLogBrush();
                return lb.lbStyle == brush.lbStyle && lb.lbColor == brush.lbColor;
            }
            case CGdiObject::Kind::Font: {
                const LOGFONT& lf = static_cast<const CFont&>(object).GetLogFont();
                return lf.lfHeight == font.lfHeight && lf.lfFaceName == font.lfFaceName;
            }
            }
            return false;
        }
    };
    static constexpr std::size_t kKept = 8;
    CDescribed m_described[kKept];
    std::size_t m_nNext = 0;
};

void AppendNumber(std::string& s, long long n)
{
    // The longest value, -9223372036854775808, has 20 characters, so the conversion cannot run out
    // of room. to_chars writes no terminator, hence the append up to result.ptr.
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, n);
    s.append(buf, result.ptr);
}

void AppendRect(std::string& s, const RECT& rc)
{
    // Each number brings its own leading space, so callers add none before: 0, 0, 10, 20 after
    // "Rectangle" gives "Rectangle 0 0 10 20".
    for (const LONG n : {rc.left, rc.top, rc.right, rc.bottom}) {
        s += ' ';
        AppendNumber(s, n);
    }
}

} // namespace

class CRecordingDC::Recorder : public CDCBackend, public CGdiObserver {
public:
    // Observes from construction on and puts the earlier observer back at the end, so nested
    // recorders must go in reverse order of their making.
    Recorder() : m_pOldObserver(AfxSetGdiObserver(this)) {}
    ~Recorder() override { AfxSetGdiObserver(m_pOldObserver); }

    void Attach(const CDC* pDC) { m_pDC = pDC; }

    // Each line is put together in one buffer and kept as one string.
    void Rectangle(const RECT& rc) override
    {
        m_line.assign("Rectangle");
        AppendRect(m_line, rc);
        m_line += ' ';
        m_line += m_described.Of(*m_pDC->GetCurrentPen());
        Add();
    }
    void TextOut(int x, int y, const CString& text) override
    {
        m_line.assign("TextOut ");
        AppendNumber(m_line, x);
        m_line += ' ';
        AppendNumber(m_line, y);
        m_line += " \"";
        m_line += text.ToUtf8();
        m_line += "\" ";
        m_line += m_described.Of(*m_pDC->GetCurrentFont());
        Add();
    }
    void FillSolidRect(const RECT& rc, COLORREF cr) override
    {
        m_line.assign("FillSolidRect");
        AppendRect(m_line, rc);
        m_line += ' ';
        AppendNumber(m_line, cr);
        Add();
    }
    void Line(const POINT& from, const POINT& to) override
    {
        m_line.assign("Line");
        AppendRect(m_line, RECT{from.x, from.y, to.x, to.y});
        m_line += ' ';
        m_line += m_described.Of(*m_pDC->GetCurrentPen());
        Add();
    }
    BOOL GetClipBox(RECT& rc) const override
    {
        // Until SetDeviceClip is called there is no clip, and rc is left untouched.
        if (!m_clip)
            return FALSE;
        rc = *m_clip;
        return TRUE;
    }
    // The DC is ignored, so a selection reported for another DC is recorded too.
    void OnSelectObject(const CDC&, const CGdiObject* pNew, const CGdiObject* pOld) override
    {
        m_line.assign("SelectObject ");
        m_line += pNew ? m_described.Of(*pNew) : "null";
        m_line += " -> ";
        m_line += pOld ? m_described.Of(*pOld) : "null";
        Add();
    }
    void OnCreateObject(const CGdiObject* pObject) override
    {
        const char* call = pObject->GetKind() == CGdiObject::Kind::Pen     ? "CreatePen "
                           : pObject->GetKind() == CGdiObject::Kind::Brush ? "CreateBrush "
                                                                           : "CreatePointFont ";
        Add(call + pObject->Describe());
    }
    void OnDeleteObject(const CGdiObject* pObject, BOOL bDeleted) override
    {
        // Described directly, so an object being deleted takes no slot among the kept
        // descriptions. A refused deletion is told apart by the "!" after the call's name.
        const std::string s = pObject->Describe();
        Add((bDeleted ? "DeleteObject " : "DeleteObject! ") + s);
    }

    std::vector<std::string> m_lines;
    std::optional<RECT> m_clip;

private:
    void Add(std::string line) { m_lines.push_back(std::move(line)); }
    // Copies the buffer instead of moving it, so m_line keeps its capacity for the next line.
    void Add() { m_lines.emplace_back(m_line); }

    CGdiObserver* m_pOldObserver;
    const CDC* m_pDC = nullptr;
    std::string m_line;
    CDescriptions m_described;
};

CRecordingDC::CRecordingDC() : m_pRecorder(std::make_unique<Recorder>())
{
    m_pRecorder->Attach(this);
    AttachBackend(m_pRecorder.get());
}

CRecordingDC::~CRecordingDC()
{
    // Members are destroyed before the base class, so without this CDC's own destructor would
    // still hold a pointer to a recorder already gone.
    AttachBackend(nullptr);
}

const std::vector<std::string>& CRecordingDC::Lines() const
{
    return m_pRecorder->m_lines;
}

std::vector<std::string> CRecordingDC::Lines(std::initializer_list<const char*> calls) const
{
    std::vector<std::string> out;
    for (const std::string& line : m_pRecorder->m_lines) {
        for (const char* call : calls) {
            // The space makes the whole call name match: "DeleteObject" does not pick up
            // "DeleteObject! " lines.
            const std::string prefix = std::string(call) + " ";
            if (line.compare(0, prefix.size(), prefix) == 0) {
                out.push_back(line);
                // A line is taken once, even if several of the calls match it.
                break;
            }
        }
    }
    return out;
}

void CRecordingDC::Clear()
{
    // Only the lines go; the clip and the kept descriptions stay.
    m_pRecorder->m_lines.clear();
}

void CRecordingDC::SetDeviceClip(const RECT& rc)
{
    m_pRecorder->m_clip = rc;
}
