// The exchange files, named by the paths the host gives, through the
// platform's own file API: wide-character names on Windows, so that
// directories such as C:\Año\Topografía work, and the bytes as given on
// POSIX.
#ifndef OROVELA_CLIENTS_COMMON_FILE_SYSTEM_H_
#define OROVELA_CLIENTS_COMMON_FILE_SYSTEM_H_

#include <cstdio>
#include <filesystem>
#include <string>

namespace remcalc {

enum class FileMode { read, write };

// Opens `path` in binary mode, for reading or for writing (created or
// truncated). Returns null on failure, with errno set where the platform
// sets it.
std::FILE* openFile(const std::filesystem::path& path, FileMode mode);

// Removes the file `path`. A file that does not exist is not a failure.
// Returns false and sets `error` to a description on failure.
bool removeFile(const std::filesystem::path& path, std::string& error);

// `path` as UTF-8 text, for messages.
std::string pathText(const std::filesystem::path& path);

}  // namespace remcalc

#endif  // OROVELA_CLIENTS_COMMON_FILE_SYSTEM_H_
