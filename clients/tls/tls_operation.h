// The operation table of remcalc-TLS.
#ifndef OROVELA_CLIENTS_TLS_TLS_OPERATION_H_
#define OROVELA_CLIENTS_TLS_TLS_OPERATION_H_

#include "common/remote_operation.h"

namespace remcalc {

const OperationTable& tlsOperation();

}  // namespace remcalc

#endif  // OROVELA_CLIENTS_TLS_TLS_OPERATION_H_
