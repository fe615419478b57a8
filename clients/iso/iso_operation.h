// The operation table of remcalc.
#ifndef OROVELA_CLIENTS_ISO_ISO_OPERATION_H_
#define OROVELA_CLIENTS_ISO_ISO_OPERATION_H_

#include "common/remote_operation.h"

namespace remcalc {

const OperationTable& isoOperation();

}  // namespace remcalc

#endif  // OROVELA_CLIENTS_ISO_ISO_OPERATION_H_
