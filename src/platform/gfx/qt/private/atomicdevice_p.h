// A Qt device over CAtomicFile, for what Qt writes itself (PNG, PDF): every
// write is checked by the file, and a failure (a full disk, no memory)
// reaches Commit instead of being lost inside Qt. Writes are gathered into
// blocks, as Qt writes many small pieces. Nothing here throws.
#pragma once

#include "atomicfile.h"

#include <QIODevice>

#include <cerrno>
#include <new>
#include <string>

class CAtomicFileDevice : public QIODevice {
public:
    explicit CAtomicFileDevice(CAtomicFile& file) : m_file(file) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

    bool isSequential() const override { return true; }

    // Writes what is gathered; FALSE when anything failed so far.
    bool Finish() noexcept
    {
        FlushBlock();
        return m_file.Error() == 0;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* pData, qint64 nSize) override
    {
        if (m_file.Error() != 0 || nSize < 0)
            return -1;
        try {
            if (m_block.size() + static_cast<size_t>(nSize) > kBlock && !FlushBlock())
                return -1;
            if (static_cast<size_t>(nSize) >= kBlock)
                return m_file.Write(pData, static_cast<size_t>(nSize)) ? nSize : -1;
            m_block.append(pData, static_cast<size_t>(nSize));
            return nSize;
        } catch (const std::bad_alloc&) {
            m_file.Fail(ENOMEM);
            return -1;
        }
    }

private:
    static constexpr size_t kBlock = 64 * 1024;

    bool FlushBlock() noexcept
    {
        if (m_block.empty())
            return m_file.Error() == 0;
        const bool bOk = m_file.Write(m_block.data(), m_block.size());
        m_block.clear();
        return bOk;
    }

    CAtomicFile& m_file;
    std::string m_block;
};
