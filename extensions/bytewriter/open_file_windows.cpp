// Windows names are UTF-16: the host's runtime hands a module its text in
// the system's ANSI code page (CP_ACP, Windows-1252 for the host's users),
// so the name is decoded from that code page and the file opened by its
// wide name: the bytes "C:\A", F1, "o\datos.bin" open C:\Año\datos.bin.
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "open_file.h"

std::FILE* openForAppend(const char* name) {
  const int length = static_cast<int>(std::strlen(name));
  if (length == 0) {
    errno = ENOENT;
    return nullptr;
  }
  const int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name, length, nullptr, 0);
  if (n <= 0) {
    // Bytes the code page does not define name no file.
    errno = EILSEQ;
    return nullptr;
  }
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name, length, wide.data(), n);
  return _wfopen(wide.c_str(), L"ab");
}
