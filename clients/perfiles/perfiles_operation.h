// The operation table of remcalc-PERFILES.
#ifndef OROVELA_CLIENTS_PERFILES_PERFILES_OPERATION_H_
#define OROVELA_CLIENTS_PERFILES_PERFILES_OPERATION_H_

#include "common/remote_operation.h"

namespace remcalc {

const OperationTable& perfilesOperation();

}  // namespace remcalc

#endif  // OROVELA_CLIENTS_PERFILES_PERFILES_OPERATION_H_
