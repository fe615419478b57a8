#include <windows.h>

#include <cstdio>

#include "process.h"
#include "wide_windows.h"

namespace rt::sys {

int runAndWait(const std::string& path) {
  // A double quote cannot be part of a Windows file name, and it is the one
  // character the quoted program name below could not carry.
  if (path.empty() || path.find('"') != std::string::npos) return -1;
  std::fflush(stdout);
  std::fflush(stderr);
  const std::wstring program = widen(path);
  // The program is named by lpApplicationName, so nothing is looked up on
  // the search path and no ".exe" is added. The command line holds only the
  // program's name, quoted: a program parses its first word up to the
  // closing quote with no escapes, so blanks and backslashes stay as they
  // are.
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr,
                        FALSE, 0, nullptr, nullptr, &startup, &info)) {
    return -1;
  }
  ::CloseHandle(info.hThread);
  int status = -1;
  if (::WaitForSingleObject(info.hProcess, INFINITE) == WAIT_OBJECT_0) {
    DWORD code = 0;
    if (::GetExitCodeProcess(info.hProcess, &code)) {
      status = static_cast<int>(code);
    }
  }
  ::CloseHandle(info.hProcess);
  return status;
}

}  // namespace rt::sys
