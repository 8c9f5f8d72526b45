// The process's standard streams without <iostream>: what is written reaches
// the descriptor (standard output when flushed, standard error at once), and
// a write the descriptor refuses is reported through the stream's state.
// Each case runs in a child process whose descriptors 1 and 2 it owns.
#include "stdstreams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string ReadAll(int fd)
{
    std::string s;
    char buf[256];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        s.append(buf, static_cast<std::size_t>(n));
    return s;
}

// Runs body in a child with descriptor nFd on a pipe; the child's exit status
// (body's result) and what it wrote there.
std::pair<int, std::string> InChild(int nFd, int (*body)(int nReadEnd))
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {-1, ""};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], nFd);
        ::close(fds[1]);
        std::exit(body(fds[0])); // as a program ends: what is buffered is written

    }
    ::close(fds[1]);
    // Read once the child is gone, so that what it finds in the pipe is all
    // it wrote (a few bytes: the pipe holds them).
    int nStatus = 0;
    ::waitpid(pid, &nStatus, 0);
    const std::string text = ReadAll(fds[0]);
    ::close(fds[0]);
    return {WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1, text};
}

// How many bytes wait in the pipe (its read end's flags are the parent's
// too: no O_NONBLOCK here).
int Waiting(int fd)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0)
        return 0;
    int n = 0;
    return ::ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
}

} // namespace

TEST(StandardStreams, OutputIsBufferedUntilFlushedAndErrorIsWrittenAtOnce)
{
    const auto out = InChild(STDOUT_FILENO, [](int nReadEnd) {
        AfxStandardOutput() << "ein" << ' ' << 42;
        if (Waiting(nReadEnd) != 0) // nothing out before the flush
            return 3;
        AfxStandardOutput().flush();
        AfxStandardOutput() << " zwei\n"; // written when the program ends
        return AfxStandardOutput().good() ? 0 : 4;
    });
    EXPECT_EQ(out.first, 0);
    EXPECT_EQ(out.second, "ein 42 zwei\n");

    const auto err = InChild(STDERR_FILENO, [](int nReadEnd) {
        AfxStandardError() << "오류";
        return Waiting(nReadEnd) == 6 ? 0 : 3; // there before any flush
    });
    EXPECT_EQ(err.first, 0);
}

TEST(StandardStreams, AWriteThatFailsSetsTheStreamsState)
{
    for (int nFd : {STDOUT_FILENO, STDERR_FILENO}) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int full = ::open("/dev/full", O_WRONLY);
            ::dup2(full, nFd);
            std::ostream& stream = nFd == STDOUT_FILENO ? AfxStandardOutput() : AfxStandardError();
            stream << "nothing fits";
            stream.flush();
            ::_exit(stream.bad() ? 0 : 3);
        }
        int nStatus = 0;
        ::waitpid(pid, &nStatus, 0);
        EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << nFd;
    }
}
