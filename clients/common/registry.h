// Every client program of the build and its operation table, as declared by
// remcalc_add_client in the client's folder (clients/common/ClientProgram.cmake
// generates the list; this header states what it holds).
#ifndef OROVELA_CLIENTS_COMMON_REGISTRY_H_
#define OROVELA_CLIENTS_COMMON_REGISTRY_H_

#include <string_view>
#include <vector>

#include "common/remote_operation.h"

namespace remcalc {

struct RegisteredClient {
  std::string_view program;                 // e.g. "remcalc-TLS"
  std::string_view folder;                  // e.g. "tls"
  std::vector<std::string_view> operations;  // the methods its table calls
  const OperationTable& (*table)();
};

// In the order the folders were added to the build.
const std::vector<RegisteredClient>& registeredClients();

// The table of the client that calls the operation `name` (exact, case
// sensitive: "ISO" and "ISO_KRIGEADO" both give remcalc's table); null
// when no registered client calls it.
const OperationTable* tableOfOperation(std::string_view name);

}  // namespace remcalc

#endif  // OROVELA_CLIENTS_COMMON_REGISTRY_H_
