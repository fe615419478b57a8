// host_start: starts a program the way the host application does, with
// CreateProcessW and a command line of the host's own making, and waits for
// it. The command line (UTF-8) comes from the environment variable
// REMCALC_COMMAND_LINE, so that no argument quoting of the test's own
// platform comes between it and the program. The exit status is the
// program's; 255 when it cannot be started.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

int main() {
  const DWORD units = GetEnvironmentVariableW(L"REMCALC_COMMAND_LINE", nullptr, 0);
  if (units == 0) {
    std::fprintf(stderr, "host_start: REMCALC_COMMAND_LINE is not set\n");
    return 255;
  }
  std::vector<wchar_t> line(units + 1, L'\0');
  GetEnvironmentVariableW(L"REMCALC_COMMAND_LINE", line.data(), units);
  SetEnvironmentVariableW(L"REMCALC_COMMAND_LINE", nullptr);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    std::fprintf(stderr, "host_start: CreateProcessW failed (error %lu)\n",
                 GetLastError());
    return 255;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 255;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
