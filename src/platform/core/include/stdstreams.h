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
