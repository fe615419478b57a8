// The main program shared by every client: binds runClient to the real SOAP
// component, the status window, the current directory and the
// user's decimal separator.
#ifndef OROVELA_CLIENTS_COMMON_CLIENT_MAIN_H_
#define OROVELA_CLIENTS_COMMON_CLIENT_MAIN_H_

#include "common/remote_operation.h"

namespace remcalc {

// Runs the client for `table` with the command line text after the program
// name (programArguments) as the location of the service description. Always returns 0: the outcome is in TEMPORAL.
int clientMain(int argc, char** argv, const OperationTable& table);

}  // namespace remcalc

#endif  // OROVELA_CLIENTS_COMMON_CLIENT_MAIN_H_
