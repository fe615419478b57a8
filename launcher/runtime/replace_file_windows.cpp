/*
 * Creates an empty temporary file beside a target, and later flushes it and moves it over that
 * target. Names go through widen, and failures come back as text from systemMessage.
 */
#include <windows.h>

#include <cstdio>

#include "replace_file.h"
#include "wide_windows.h"

namespace rt::sys {

std::string createTempBeside(const std::string& target, std::string& why) {
  static unsigned counter = 0;
  const unsigned long pid = ::GetCurrentProcessId();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[40];
    // Process id, counter and tick count are joined in hex: 0x1a4, 0 and 0x5f give ".1a405f".
    std::snprintf(suffix, sizeof suffix, ".%lx%x%lx", pid, counter++,
                  static_cast<unsigned long>(::GetTickCount()));
    std::string tmp = target + suffix;
    // CREATE_NEW fails when the name exists, so creating the file is itself the test for a free
    // name.
    HANDLE h = ::CreateFileW(widen(tmp).c_str(), GENERIC_WRITE, 0, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      ::CloseHandle(h);
      return tmp;
    }
    DWORD err = ::GetLastError();
    // Only a taken name is worth another attempt; other errors end the search.
    if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) {
      why = systemMessage(err);
      return {};
    }
  }
  why = "no free temporary name";
  return {};
}

bool replaceFile(const std::string& from, const std::string& to,
                 std::string& why) {
  const std::wstring wfrom = widen(from);
  // FlushFileBuffers needs a handle with write access.
  HANDLE h = ::CreateFileW(wfrom.c_str(), GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    ::FlushFileBuffers(h);
    ::CloseHandle(h);
  }
  if (!::MoveFileExW(wfrom.c_str(), widen(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    why = systemMessage(::GetLastError());
    return false;
  }
  return true;
}

void removeFile(const std::string& path) {
  ::DeleteFileW(widen(path).c_str());
}

}  // namespace rt::sys
