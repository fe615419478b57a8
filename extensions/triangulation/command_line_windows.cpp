// The narrow argv and fopen of the C runtime pass through the system's
// code page, which cannot hold most names; the UTF-16 command line and
// _wfopen hold every name.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "command_line.h"

namespace sweeptri {
namespace {

std::string narrow(const wchar_t* wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), n, nullptr, nullptr);
  utf8.pop_back();  // the terminating zero
  return utf8;
}

std::wstring widen(const std::string& utf8) {
  const int length = static_cast<int>(utf8.size());
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, wide.data(), n);
  return wide;
}

}  // namespace

std::vector<std::string> programArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    // Only when out of memory; the code page's arguments are the rest.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  }
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(narrow(wide[i]));
  LocalFree(wide);
  return arguments;
}

std::FILE* openFile(const std::string& name, const char* mode) {
  const std::wstring wideName = widen(name);
  if (wideName.empty()) return nullptr;  // empty, or not UTF-8
  const std::wstring wideMode = widen(mode);
  return _wfopen(wideName.c_str(), wideMode.c_str());
}

}  // namespace sweeptri
