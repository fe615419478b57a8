// The operation table of remcalc-MLCV.
#ifndef OROVELA_CLIENTS_MLCV_MLCV_OPERATION_H_
#define OROVELA_CLIENTS_MLCV_MLCV_OPERATION_H_

#include "common/remote_operation.h"

namespace remcalc {

const OperationTable& mlcvOperation();

}  // namespace remcalc

#endif  // OROVELA_CLIENTS_MLCV_MLCV_OPERATION_H_
