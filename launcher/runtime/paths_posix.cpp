// Host paths on POSIX: backslashes are directory separators, names are the
// bytes as they are.

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "paths.h"

namespace rt::sys {

const char kSeparators[] = "/";

std::string nativePath(std::string_view hostPath) {
  std::string p(hostPath);
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  return p;
}

std::FILE* openFile(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

bool exists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

std::string whyUnreadable(const std::string& path) {
  if (::access(path.c_str(), R_OK) == 0) return {};
  return std::strerror(errno);
}

std::string programDirectory() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

}  // namespace rt::sys
