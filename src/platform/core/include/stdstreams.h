// The process's standard output and standard error as C++ streams, made when
// first written to. The streams of <iostream> are made before main in every
// program that includes it, with the C++ library's whole locale, whether a
// byte is ever written or not: a part of starting the command and the window
// program, which mostly write nothing.
//
// Standard output is kept in a buffer until the stream is flushed or the
// program ends; standard error is written at once. A write that fails (a full
// disk, a closed pipe) sets the stream's badbit, as with std::cout.
#pragma once

#include <iosfwd>

std::ostream& AfxStandardOutput();
std::ostream& AfxStandardError();

// Makes descriptors 0, 1 and 2 valid: a program started with one of them
// closed would otherwise get its first own file there (a pipe, a display's
// connection, a file being written), and what it writes to standard output
// or error would go into it. Each closed one is opened on /dev/null for
// reading only, so that a write to it fails (EBADF) as it would have, and
// a file name that leads to it (/dev/stdout) is refused by the writer of
// files. The first thing a program's main does.
void AfxOpenStandardDescriptors() noexcept;
