// A painter on a paged device (a PDF file, a printer) that is always ended
// by End(), never by its destructor. Ending writes the last page and the
// file's tail inside Qt, which can run out of memory there; Qt is built
// without exceptions, so its destructor would end it again, throw out of a
// destructor and end the program. When End() could not end it, the painter
// is let go without being destroyed: its engine is broken, and the memory is
// what ran out anyway.
#pragma once

#include <QPainter>

#include <memory>

class CEndedPainter {
public:
    CEndedPainter() : m_pPainter(std::make_unique<QPainter>()) {}
    ~CEndedPainter()
    {
        End();
        if (m_pPainter->isActive())
            static_cast<void>(m_pPainter.release());
    }
    CEndedPainter(const CEndedPainter&) = delete;
    CEndedPainter& operator=(const CEndedPainter&) = delete;

    QPainter& operator*() const noexcept { return *m_pPainter; }
    QPainter* operator->() const noexcept { return m_pPainter.get(); }

    // Ends the painter when it is active: TRUE when that wrote what it had
    // to; FALSE when it was not active, failed, or memory ran out.
    bool End() noexcept
    {
        if (!m_pPainter->isActive())
            return false;
        try {
            return m_pPainter->end();
        } catch (...) {
            m_bOutOfMemory = true;
            return false;
        }
    }
    // Whether ending ran out of memory (inside Qt).
    bool RanOutOfMemory() const noexcept { return m_bOutOfMemory; }

private:
    std::unique_ptr<QPainter> m_pPainter;
    bool m_bOutOfMemory = false;
};
