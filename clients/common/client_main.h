// The main program shared by every client: binds runClient to the real SOAP
// component, the status window, the current directory, the system's code
// page and the user's decimal separator.
//
// The entry point itself is the platform's (program_main_posix.cpp: main;
// program_main_windows.cpp: wmain of a GUI-subsystem program, which has no
// console), built into each client by remcalc_add_client.
#ifndef OROVELA_CLIENTS_COMMON_CLIENT_MAIN_H_
#define OROVELA_CLIENTS_COMMON_CLIENT_MAIN_H_

#include <string>

#include "common/remote_operation.h"

namespace remcalc {

// The program's operation table: each client's main.cpp defines it.
const OperationTable& programOperation();

// Runs the client for `table` with `commandLine` (the command line text
// after the program name, UTF-8) as the location of the service
// description. Always returns 0: the outcome is in TEMPORAL. Whatever fails
// in the set-up of an optional part (the trace, the window), the run still
// ends with TEMPORAL closed and end.txt created.
int clientMain(const std::string& commandLine, const OperationTable& table);

}  // namespace remcalc

#endif  // OROVELA_CLIENTS_COMMON_CLIENT_MAIN_H_
