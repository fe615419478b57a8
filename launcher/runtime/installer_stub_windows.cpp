// A stand-in for the help installer in tests: appends one line to
// ayuda.log beside itself, holding the directory it was started in, the
// number of words of its command line and its first word (UTF-8, separated
// by '|'), and ends with status 7.

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()),
                                nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()),
                        s.data(), n, nullptr, nullptr);
  return s;
}

}  // namespace

int wmain() {
  wchar_t exe[4096];
  DWORD n = ::GetModuleFileNameW(nullptr, exe, 4096);
  std::wstring log(exe, n);
  log = log.substr(0, log.find_last_of(L"\\/") + 1) + L"ayuda.log";

  wchar_t cwd[4096];
  DWORD m = ::GetCurrentDirectoryW(4096, cwd);

  int argc = 0;
  wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
  std::string line = utf8(std::wstring(cwd, m)) + "|" + std::to_string(argc) +
                     "|" + (argc > 0 ? utf8(argv[0]) : std::string()) + "\n";
  ::LocalFree(argv);

  if (std::FILE* f = ::_wfopen(log.c_str(), L"ab")) {
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
  }
  return 7;
}
