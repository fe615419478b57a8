/*
 * Describes one remote call named tls as static data: two header texts and two vectors go in, two
 * grids come out. The roles stand in argument order and the blocks refer to them by name, so a
 * renamed role must change in both places. The table is built on the first call and shared by
 * reference afterwards.
 */
#include "tls/tls_operation.h"

namespace remcalc {

const OperationTable& tlsOperation() {
  using enum ArgumentKind;
  using enum Direction;
  static const OperationTable table{
      .roles =
          {
              {"header1", text, in},
              {"header2", text, in},
              {"inVector1", vector, in},
              {"inVector2", vector, in},
              {"outRows1", real, out},
              {"outCols1", real, out},
              {"outGrid1", vector, out},
              {"outRows2", real, out},
              {"outCols2", real, out},
              {"outGrid2", vector, out},
          },
      .inputs =
          {
              vectorBlock("inVector1"),
              vectorBlock("inVector2"),
          },
      .calls = {{"tls", {}}},
      .results =
          {
              gridBlock("outRows1", "outCols1", "outGrid1", ProductRule::rounded),
              gridBlock("outRows2", "outCols2", "outGrid2", ProductRule::rounded),
          },
  };
  return table;
}

}  // namespace remcalc
