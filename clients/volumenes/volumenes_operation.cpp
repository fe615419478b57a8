/*
 * Describes one remote call named VOLUMENES as static data: two header texts, then numbers and
 * vectors in, one number and five grids out. The 40 roles give the argument order, and the input
 * and result blocks tie lines of text to them. Blocks name roles by string, so both places must
 * agree on spelling. The two headers appear in the roles only, not among the input blocks.
 */
#include "volumenes/volumenes_operation.h"

namespace remcalc {

const OperationTable& volumenesOperation() {
  using enum ArgumentKind;
  using enum Direction;
  // The element count of a grid is rows times columns rounded down: 2.5 x 1 takes 2 elements and
  // 3.5 x 1 takes 3, where ProductRule::rounded would take 4 for the latter.
  constexpr auto floored = ProductRule::floored;
  // Counted from 0, outValue1 is argument 24 and grid k has its rows at 22 + 3k, with columns and
  // elements right after, so outGrid5 is 39. A role inserted earlier shifts all of these
  // positions.
  static const OperationTable table{
      .roles =
          {
              {"header1", text, in},
              {"header2", text, in},
              {"inValue1", real, in},
              {"inVector1", vector, in},
              {"inVector2", vector, in},
              {"inVector3", vector, in},
              {"inValue2", real, in},
              {"inVector4", vector, in},
              {"inVector5", vector, in},
              {"inValue3", real, in},
              {"inValue4", real, in},
              {"inValue5", real, in},
              {"inValue6", real, in},
              {"inValue7", real, in},
              {"inValue8", real, in},
              {"inVector6", vector, in},
              {"inVector7", vector, in},
              {"inVector8", vector, in},
              {"inValue9", real, in},
              {"inValue10", real, in},
              {"inValue11", real, in},
              {"inValue12", real, in},
              {"inValue13", real, in},
              {"inValue14", real, in},
              {"outValue1", real, out},
              {"outRows1", real, out},
              {"outCols1", real, out},
              {"outGrid1", vector, out},
              {"outRows2", real, out},
              {"outCols2", real, out},
              {"outGrid2", vector, out},
              {"outRows3", real, out},
              {"outCols3", real, out},
              {"outGrid3", vector, out},
              {"outRows4", real, out},
              {"outCols4", real, out},
              {"outGrid4", vector, out},
              {"outRows5", real, out},
              {"outCols5", real, out},
              {"outGrid5", vector, out},
          },
      // The inputs 3 to 24 in call order.
      .inputs =
          {
              valueLine("inValue1"),
              vectorBlock("inVector1"),
              vectorBlock("inVector2"),
              vectorBlock("inVector3"),
              valueLine("inValue2"),
              vectorBlock("inVector4"),
              vectorBlock("inVector5"),
              valueLine("inValue3"),
              valueLine("inValue4"),
              valueLine("inValue5"),
              valueLine("inValue6"),
              valueLine("inValue7"),
              valueLine("inValue8"),
              vectorBlock("inVector6"),
              vectorBlock("inVector7"),
              vectorBlock("inVector8"),
              valueLine("inValue9"),
              valueLine("inValue10"),
              valueLine("inValue11"),
              valueLine("inValue12"),
              valueLine("inValue13"),
              valueLine("inValue14"),
          },
      .calls = {{"VOLUMENES", {}}},
      // The outputs 25 to 40 in call order.
      .results =
          {
              numberLine("outValue1"),
              gridBlock("outRows1", "outCols1", "outGrid1", floored),
              gridBlock("outRows2", "outCols2", "outGrid2", floored),
              gridBlock("outRows3", "outCols3", "outGrid3", floored),
              gridBlock("outRows4", "outCols4", "outGrid4", floored),
              gridBlock("outRows5", "outCols5", "outGrid5", floored),
          },
  };
  // Built on the first call, even if threads race for it, and valid until the program ends.
  return table;
}

}  // namespace remcalc
