// host_start: starts a program the way the host application does, from a
// GUI-subsystem process (no console of its own) with CreateProcessW, flags 0
// and a command line of the host's own making, and waits for it. The
// command line (UTF-8) comes from the environment variable
// REMCALC_COMMAND_LINE, so that no argument quoting of the test's own
// platform comes between it and the program. The exit status is the
// program's; 255 when it cannot be started.
//
// When REMCALC_CONSOLE_REPORT names a file, it also watches, while the
// program runs, whether Windows gave the program a console (which a user
// sees as a console window over the host) and writes "console" or
// "no console" to that file.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring environment(const wchar_t* name) {
  const DWORD units = GetEnvironmentVariableW(name, nullptr, 0);
  if (units == 0) return {};
  std::vector<wchar_t> value(units + 1, L'\0');
  GetEnvironmentVariableW(name, value.data(), units);
  SetEnvironmentVariableW(name, nullptr);
  return value.data();
}

}  // namespace

int wmain(int, wchar_t**) {
  std::wstring line = environment(L"REMCALC_COMMAND_LINE");
  if (line.empty()) {
    std::fprintf(stderr, "host_start: REMCALC_COMMAND_LINE is not set\n");
    return 255;
  }
  const std::wstring report = environment(L"REMCALC_CONSOLE_REPORT");
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    std::fprintf(stderr, "host_start: CreateProcessW failed (error %lu)\n",
                 GetLastError());
    return 255;
  }
  bool console = false;
  if (report.empty()) {
    WaitForSingleObject(process.hProcess, INFINITE);
  } else {
    // This process has no console, so it may attach to the program's, if
    // the program has one.
    while (WaitForSingleObject(process.hProcess, 5) == WAIT_TIMEOUT) {
      if (!console && AttachConsole(process.dwProcessId)) {
        console = true;
        FreeConsole();
      }
    }
    if (std::FILE* out = _wfopen(report.c_str(), L"wb")) {
      std::fputs(console ? "console\n" : "no console\n", out);
      std::fclose(out);
    }
  }
  DWORD status = 255;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
