// Pieces shared between the runtime's source files; not part of its
// interface.

#ifndef OROVELA_LAUNCHER_RUNTIME_RUNTIME_INTERNAL_H_
#define OROVELA_LAUNCHER_RUNTIME_RUNTIME_INTERNAL_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace rt::detail {

// Deletes every figure still alive (the end of a run).
void deleteAllFigures();
// Closes every file still open by fopen() (the end of a run).
void closeAllFiles();

// The file name of a MAT-file: ".mat" appended when the last path element
// has no extension; backslashes turned into slashes.
std::string matFileName(std::string_view name);

// Appends the UTF-8 encoding of the code point cp (at most 0x10FFFF).
void appendUtf8(std::string& out, std::uint32_t cp);

}  // namespace rt::detail

#endif  // OROVELA_LAUNCHER_RUNTIME_RUNTIME_INTERNAL_H_
