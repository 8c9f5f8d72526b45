#include "stdstreams.h"

#include "filesys.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <ostream>
#include <streambuf>
#include <unistd.h>

namespace {

// A stream buffer that writes to a file descriptor.
class CDescriptorBuffer : public std::streambuf {
public:
    explicit CDescriptorBuffer(int fd) : m_fd(fd) { setp(m_buffer, m_buffer + sizeof m_buffer); }
    ~CDescriptorBuffer() override { Drain(); }
    CDescriptorBuffer(const CDescriptorBuffer&) = delete;
    CDescriptorBuffer& operator=(const CDescriptorBuffer&) = delete;

protected:
    int_type overflow(int_type c) override
    {
        if (!Drain())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return Drain() ? 0 : -1; }

private:
    // Writes what the buffer holds; false when the descriptor takes no more.
    // The buffer is empty afterwards either way.
    bool Drain()
    {
        const bool bOk = AfxWriteDescriptor(m_fd, pbase(), static_cast<std::size_t>(pptr() - pbase())) == 0;
        setp(m_buffer, m_buffer + sizeof m_buffer);
        return bOk;
    }

    int m_fd;
    char m_buffer[4096];
};

} // namespace

std::ostream& AfxStandardOutput()
{
    static CDescriptorBuffer s_buffer(STDOUT_FILENO);
    static std::ostream s_stream(&s_buffer);
    return s_stream;
}

std::ostream& AfxStandardError()
{
    static CDescriptorBuffer s_buffer(STDERR_FILENO);
    static std::ostream s_stream(&s_buffer);
    static const bool s_bUnitBuffered = (s_stream.setf(std::ios_base::unitbuf), true);
    (void)s_bUnitBuffered;
    return s_stream;
}

void AfxOpenStandardDescriptors() noexcept
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is this one; a system without /dev/null
        // gets the root folder, which cannot be written either.
        int fdNew = ::open("/dev/null", O_RDONLY | O_NOCTTY);
        if (fdNew < 0)
            fdNew = ::open("/", O_RDONLY | O_DIRECTORY);
        if (fdNew >= 0 && fdNew != fd) {
            ::dup2(fdNew, fd);
            ::close(fdNew);
        }
    }
}
