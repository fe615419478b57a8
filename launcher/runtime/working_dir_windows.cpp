/*
 * Changes and reads the working directory through the wide Win32 calls, converting text on the way
 * in and out.
 */
#include <windows.h>

#include <vector>

#include "wide_windows.h"
#include "working_dir.h"

namespace rt::sys {

bool changeDirectory(const std::string& path) {
  return !path.empty() && ::SetCurrentDirectoryW(widen(path).c_str()) != 0;
}

std::string currentDirectory(std::string& why) {
  std::vector<wchar_t> buf(MAX_PATH);
  while (true) {
    DWORD n = ::GetCurrentDirectoryW(static_cast<DWORD>(buf.size()), buf.data());
    if (n == 0) {
      why = systemMessage(::GetLastError());
      return {};
    }
    // Success leaves the terminator out of n, so n below the size means the path fitted.
    if (n < buf.size()) return narrow(std::wstring_view(buf.data(), n));
    buf.resize(n + 1);  // n is then the size needed, with the terminator
  }
}

}  // namespace rt::sys
