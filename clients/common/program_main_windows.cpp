// A GUI-subsystem program (-mwindows -municode): Windows gives it no
// console, so the status window is the only window the user sees. Nothing
// is written to the standard streams; what a run has to say goes to its
// trace.
#include "common/client_main.h"
#include "common/command_line.h"

int wmain(int, wchar_t**) {
  // The arguments come from the process's own command line text.
  return remcalc::clientMain(remcalc::programArguments(0, nullptr),
                             remcalc::programOperation());
}
