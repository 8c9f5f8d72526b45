#include "recordingdc.h"

#include <optional>

class CRecordingDC::Recorder : public CDCBackend, public CGdiObserver {
public:
    Recorder() : m_pOldObserver(AfxSetGdiObserver(this)) {}
    ~Recorder() override { AfxSetGdiObserver(m_pOldObserver); }

    void Attach(const CDC* pDC) { m_pDC = pDC; }

    void Rectangle(const RECT& rc) override
    {
        Add("Rectangle " + std::to_string(rc.left) + " " + std::to_string(rc.top) + " " + std::to_string(rc.right) +
            " " + std::to_string(rc.bottom) + " " + m_pDC->GetCurrentPen()->Describe());
    }
    void TextOut(int x, int y, const CString& text) override
    {
        Add("TextOut " + std::to_string(x) + " " + std::to_string(y) + " \"" + text.ToUtf8() + "\" " +
            m_pDC->GetCurrentFont()->Describe());
    }
    void FillSolidRect(const RECT& rc, COLORREF cr) override
    {
        Add("FillSolidRect " + std::to_string(rc.left) + " " + std::to_string(rc.top) + " " +
            std::to_string(rc.right) + " " + std::to_string(rc.bottom) + " " + std::to_string(cr));
    }
    void Line(const POINT& from, const POINT& to) override
    {
        Add("Line " + std::to_string(from.x) + " " + std::to_string(from.y) + " " + std::to_string(to.x) + " " +
            std::to_string(to.y) + " " + m_pDC->GetCurrentPen()->Describe());
    }
    BOOL GetClipBox(RECT& rc) const override
    {
        if (!m_clip)
            return FALSE;
        rc = *m_clip;
        return TRUE;
    }
    void OnSelectObject(const CDC&, const CGdiObject* pNew, const CGdiObject* pOld) override
    {
        Add("SelectObject " + (pNew ? pNew->Describe() : std::string("null")) + " -> " +
            (pOld ? pOld->Describe() : std::string("null")));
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
        const std::string s = pObject->Describe();
        Add((bDeleted ? "DeleteObject " : "DeleteObject! ") + s);
    }

    std::vector<std::string> m_lines;
    std::optional<RECT> m_clip;

private:
    void Add(std::string line) { m_lines.push_back(std::move(line)); }

    CGdiObserver* m_pOldObserver;
    const CDC* m_pDC = nullptr;
};

CRecordingDC::CRecordingDC() : m_pRecorder(std::make_unique<Recorder>())
{
    m_pRecorder->Attach(this);
    AttachBackend(m_pRecorder.get());
}

CRecordingDC::~CRecordingDC()
{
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
            const std::string prefix = std::string(call) + " ";
            if (line.compare(0, prefix.size(), prefix) == 0) {
                out.push_back(line);
                break;
            }
        }
    }
    return out;
}

void CRecordingDC::Clear()
{
    m_pRecorder->m_lines.clear();
}

void CRecordingDC::SetDeviceClip(const RECT& rc)
{
    m_pRecorder->m_clip = rc;
}
