/*
 * Defines programOperation so that it returns the MLCV table.
 */
#include "mlcv/mlcv_operation.h"
#include "common/client_main.h"

const remcalc::OperationTable& remcalc::programOperation() {
  return mlcvOperation();
}
