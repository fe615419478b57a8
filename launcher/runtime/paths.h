// Host paths and the platform's file names.
//
// The host writes Windows paths: drive letters and backslashes. On Windows
// those are the platform's own names and pass unchanged. On POSIX a
// backslash is a directory separator and a drive prefix such as "C:" stays
// an ordinary name (a relative directory "C:").
//
// Inside the runtime every name is a byte string: UTF-8, where a byte that
// does not belong to a valid UTF-8 sequence is a character of the system's
// 8-bit code page (the host's exchange files are in that code page). On
// POSIX the bytes are the file name. On Windows the functions below turn
// them into UTF-16 for the wide-character API and turn what the system
// reports back into UTF-8; nothing else in the runtime converts names.

#ifndef OROVELA_LAUNCHER_RUNTIME_PATHS_H_
#define OROVELA_LAUNCHER_RUNTIME_PATHS_H_

#include <cstdio>
#include <string>
#include <string_view>

namespace rt::sys {

// A path as the host wrote it, as this platform names it.
std::string nativePath(std::string_view hostPath);

// The characters that separate the names of a native path.
extern const char kSeparators[];

// std::fopen by a native name. `mode` is C's ("r", "w+b", ...).
std::FILE* openFile(const std::string& path, const char* mode);

// True when something (file or directory) exists at the native path.
bool exists(const std::string& path);

// Empty when the native path names a readable file, otherwise the reason
// as a person reads it ("No such file or directory").
std::string whyUnreadable(const std::string& path);

// The directory that holds the running program, as a native path; empty
// when the system does not tell.
std::string programDirectory();

}  // namespace rt::sys

#endif  // OROVELA_LAUNCHER_RUNTIME_PATHS_H_
