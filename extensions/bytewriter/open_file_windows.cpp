// Windows names are UTF-16: the file is opened by the wide form of its
// name, so that any name the host can hold opens the file it names, not
// only names within the system's code page ("C:\Año\datos.bin").
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "open_file.h"

namespace {

// The wide form of name decoded from the given code page; empty when the
// name is not valid in it.
std::wstring widen(const char* name, UINT codePage, DWORD flags) {
  const int length = static_cast<int>(std::strlen(name));
  const int n = MultiByteToWideChar(codePage, flags, name, length, nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(codePage, flags, name, length, wide.data(), n);
  return wide;
}

}  // namespace

std::FILE* openForAppend(const char* name) {
  if (*name == '\0') {
    errno = ENOENT;
    return nullptr;
  }
  std::wstring wide = widen(name, CP_UTF8, MB_ERR_INVALID_CHARS);
  if (wide.empty()) wide = widen(name, CP_ACP, 0);
  return _wfopen(wide.c_str(), L"ab");
}
