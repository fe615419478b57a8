/*
 * Hands wide paths unchanged to the C runtime and Win32, converting to UTF-8 only for text.
 */
#include "common/file_system.h"

#include <windows.h>

#include "common/windows_text.h"

namespace remcalc {

std::FILE* openFile(const std::filesystem::path& path, FileMode mode) {
  return _wfopen(path.c_str(), mode == FileMode::read ? L"rb" : L"wb");
}

bool removeFile(const std::filesystem::path& path, std::string& error) {
  if (DeleteFileW(path.c_str())) return true;
  // Fetched at once, because the calls that build the message could overwrite the thread's last
  // error.
  const DWORD code = GetLastError();
  if (code == ERROR_FILE_NOT_FOUND) return true;
  error = "cannot delete \"" + pathText(path) + "\": " + systemMessage(code);
  return false;
}

std::string pathText(const std::filesystem::path& path) {
  return utf8FromWide(path.native());
}

}  // namespace remcalc
