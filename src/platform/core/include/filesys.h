// The file system as the layers use it: the folder of a path, folders made
// as needed, a whole file read, the user's folders of the XDG base
// directories, the running program's file and the files beside it; and
// ASCII letter case, for names that are ASCII by rule (extensions, font
// families, the command's name). Paths are the system's bytes.
#pragma once

#include "cstring.h"

#include <cstddef>
#include <string>
#include <string_view>

// The folder of a path: "." for a bare name, "/" for a file in the root.
std::string AfxFolderOfPath(const std::string& strPath);

// mkdir -p: the folder and those above it, as needed. 0, or the errno
// (ENOTDIR where a file stands in the way), with the folder that could not
// be made in *pFailed.
int AfxMakeFolders(const std::string& strFolder, std::string* pFailed = nullptr);

// Reads the whole file without blocking (only a regular file is read, see
// AfxOpenRegularFileForReading). 0, or the errno: ENOENT for a missing file,
// EFBIG for one longer than nMaxBytes. strBytes holds what was read.
int AfxReadWholeFile(const std::string& strPath, std::string& strBytes, size_t nMaxBytes);
// Reads what an open descriptor gives up to its end (a pipe or a terminal as
// well as a file), leaving it open. 0, or the errno: EFBIG when more than
// nMaxBytes came. strBytes holds what was read.
int AfxReadDescriptor(int fd, std::string& strBytes, size_t nMaxBytes);
// Writes all nBytes at p to an open descriptor, again where a write took
// part of them or a signal came. 0, or the errno (ENOSPC for a write that
// took nothing).
int AfxWriteDescriptor(int fd, const void* p, size_t nBytes);

// The kinds of the user's own folders of the XDG base directories.
enum class AfxUserFolder {
    Config, // $XDG_CONFIG_HOME, by default ~/.config
    Data,   // $XDG_DATA_HOME, by default ~/.local/share
};
// The user's folder of a kind: its variable when that is an absolute path,
// else the default under HOME when HOME names an existing folder other than
// the root; empty when there is none (HOME unset, relative, missing or "/":
// such a user has no folder of their own to write into).
CString AfxGetUserFolder(AfxUserFolder kind);

// ASCII letters in lower case; every other character as it is.
char AfxAsciiLower(char c);
char16_t AfxAsciiLower(char16_t c);
std::u16string AfxAsciiLower(std::u16string_view s);
bool AfxAsciiEqualNoCase(std::string_view a, std::string_view b);

// The running program's file as the system names it (bytes, links
// resolved); empty, with the errno in nErrno, when it cannot be told.
std::string AfxGetProgramFile(int& nErrno);
// The file of this name in the running program's folder; empty, with the
// errno in nErrno, when the program's file cannot be told.
std::string AfxGetFileBesideProgram(std::string_view name, int& nErrno);
