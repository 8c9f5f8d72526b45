// CRecordingDC: a drawing context that draws nothing and writes down every
// call made on it, and every drawing object created or deleted meanwhile,
// each as one line of text with the selection state. For tests.
//
//   CreatePen pen(solid,1,#0000ff)
//   CreatePointFont font(굴림체,-13)
//   SelectObject font(굴림체,-13) -> stock font(,-16)
//   Rectangle 10 10 50 61 pen(solid,1,#0000ff)
//   TextOut 12 11 "500" font(굴림체,-13)
//   DeleteObject font(굴림체,-13)            ("DeleteObject! ..." when refused)
#pragma once

#include "dc.h"

#include <memory>
#include <string>
#include <vector>

class CRecordingDC : public CDC {
public:
    CRecordingDC();
    ~CRecordingDC() override;

    const std::vector<std::string>& Lines() const;
    // Only the lines that start with one of the given call names.
    std::vector<std::string> Lines(std::initializer_list<const char*> calls) const;
    void Clear();

    // Makes GetClipBox report this device rectangle, as a repaint would.
    void SetDeviceClip(const RECT& rc);

private:
    class Recorder;
    std::unique_ptr<Recorder> m_pRecorder;
};
