// The operation table of remcalc-VOLUMENES.
#ifndef OROVELA_CLIENTS_VOLUMENES_VOLUMENES_OPERATION_H_
#define OROVELA_CLIENTS_VOLUMENES_VOLUMENES_OPERATION_H_

#include "common/remote_operation.h"

namespace remcalc {

const OperationTable& volumenesOperation();

}  // namespace remcalc

#endif  // OROVELA_CLIENTS_VOLUMENES_VOLUMENES_OPERATION_H_
