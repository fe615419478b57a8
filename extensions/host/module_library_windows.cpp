// Module files on Windows: the modules of the host's 32-bit runtime, which
// import its C interface from libmx.dll and libmex.dll. They are loaded by
// the full form of their UTF-16 path, with the module's own folder searched
// first for the DLLs it imports, so that the test runtime's libmx.dll and
// libmex.dll beside it serve it (standin/standin_runtime.h); those reach
// this program's host through the table it exports under
// kRuntimeTableSymbol, where GetProcAddress on the program's own module
// handle finds it.
#include <windows.h>

#include <bit>
#include <string>

#include "module_library.h"
#include "runtime_table.h"

extern "C" __declspec(dllexport) const RuntimeTable* orovela_mexhost_runtime() {
  return orovela::mexhost::runtimeTable();
}

namespace orovela::mexhost {

const ErrorReport kModuleFileErrorReport = ErrorReport::kJump;

namespace {

std::wstring widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                    static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                      wide.data(), n);
  return wide;
}

std::string systemMessage(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message;
  if (n != 0 && text != nullptr) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n),
                                          nullptr, 0, nullptr, nullptr);
    message.resize(static_cast<std::size_t>(bytes));
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), message.data(),
                        bytes, nullptr, nullptr);
    while (!message.empty() &&
           (message.back() == '\n' || message.back() == '\r' ||
            message.back() == ' ')) {
      message.pop_back();
    }
  }
  if (text != nullptr) LocalFree(text);
  if (message.empty()) message = "error " + std::to_string(code);
  return message;
}

// The absolute form of a path, as LOAD_WITH_ALTERED_SEARCH_PATH needs it.
std::wstring fullPath(const std::wstring& path) {
  const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  const DWORD written = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  if (written == 0 || written >= n) return path;
  full.resize(written);
  return full;
}

}  // namespace

ModuleEntry openModuleLibrary(const std::string& path, std::string& error) {
  HMODULE library = LoadLibraryExW(fullPath(widen(path)).c_str(), nullptr,
                                   LOAD_WITH_ALTERED_SEARCH_PATH);
  if (library == nullptr) {
    error = systemMessage(GetLastError());
    return nullptr;
  }
  FARPROC entry = GetProcAddress(library, "mexFunction");
  if (entry == nullptr) {
    error = "no mexFunction";
    FreeLibrary(library);
    return nullptr;
  }
  return std::bit_cast<ModuleEntry>(entry);
}

}  // namespace orovela::mexhost
