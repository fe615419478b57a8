// Module files on Windows: LoadLibraryW on the wide form of the path, and
// the host's table exported from the program's own export table, where
// GetProcAddress on the program's module handle finds it.
#include <windows.h>

#include <bit>
#include <string>

#include "host_interface.h"
#include "module_library.h"

extern "C" __declspec(dllexport) const MexHostInterface*
orovela_mexhost_interface() {
  return orovela::mexhost::hostInterfaceTable();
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

}  // namespace

ModuleEntry openModuleLibrary(const std::string& path, std::string& error) {
  HMODULE library = LoadLibraryW(widen(path).c_str());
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
