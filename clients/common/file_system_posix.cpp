/*
 * Passes each path's native bytes to the standard library, with no conversion.
 */
#include "common/file_system.h"

#include <system_error>

namespace remcalc {

std::FILE* openFile(const std::filesystem::path& path, FileMode mode) {
  return std::fopen(path.c_str(), mode == FileMode::read ? "rb" : "wb");
}

bool removeFile(const std::filesystem::path& path, std::string& error) {
  std::error_code code;
  std::filesystem::remove(path, code);
  // remove leaves the code clear when nothing was there, so absence counts as success.
  if (!code) return true;
  error = code.message();
  return false;
}

std::string pathText(const std::filesystem::path& path) {
  return path.string();
}

}  // namespace remcalc
