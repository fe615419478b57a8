// The operation table of remcalc-GOTA.
#ifndef OROVELA_CLIENTS_GOTA_GOTA_OPERATION_H_
#define OROVELA_CLIENTS_GOTA_GOTA_OPERATION_H_

#include "common/remote_operation.h"

namespace remcalc {

const OperationTable& gotaOperation();

}  // namespace remcalc

#endif  // OROVELA_CLIENTS_GOTA_GOTA_OPERATION_H_
