/*
 * Describes the MLCV call as data: four vectors read from the input and seven real numbers written
 * back, one to a line. The two headers are roles without an entry among the inputs, yet they go
 * out as the first two arguments.
 */
#include "mlcv/mlcv_operation.h"

namespace remcalc {

const OperationTable& mlcvOperation() {
  using enum ArgumentKind;
  using enum Direction;
  // The empty argument list stands for the roles in their order here: 13 arguments, results from
  // position 6. Reordering the roles changes the call.
  static const OperationTable table{
      .roles =
          {
              {"header1", text, in},
              {"header2", text, in},
              {"inVector1", vector, in},
              {"inVector2", vector, in},
              {"inVector3", vector, in},
              {"inVector4", vector, in},
              {"outValue1", real, out},
              {"outValue2", real, out},
              {"outValue3", real, out},
              {"outValue4", real, out},
              {"outValue5", real, out},
              {"outValue6", real, out},
              {"outValue7", real, out},
          },
      .inputs =
          {
              vectorBlock("inVector1"),
              vectorBlock("inVector2"),
              vectorBlock("inVector3"),
              vectorBlock("inVector4"),
          },
      .calls = {{"MLCV", {}}},
      .results =
          {
              numberLine("outValue1"),
              numberLine("outValue2"),
              numberLine("outValue3"),
              numberLine("outValue4"),
              numberLine("outValue5"),
              numberLine("outValue6"),
              numberLine("outValue7"),
          },
  };
  return table;
}

}  // namespace remcalc
