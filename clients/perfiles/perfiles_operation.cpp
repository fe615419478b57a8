/*
 * Describes the PERFILES call as data: nine vectors and six numbers go in, four grids come back.
 * The empty argument list passes the roles in their order, 17 in and then 12 out, so the order of
 * the roles is the order on the wire. The inputs follow that same order, with inValue1 between the
 * fifth and sixth vectors.
 */
#include "perfiles/perfiles_operation.h"

namespace remcalc {

const OperationTable& perfilesOperation() {
  using enum ArgumentKind;
  using enum Direction;
  // Rows and columns come back as reals here, so the element count has to be rounded to a whole
  // number. Halves go to the even neighbour: 3.5 by 1 writes 4 elements, 2.5 by 1 writes 2. The
  // size lines themselves keep their fraction.
  constexpr auto rounded = ProductRule::rounded;
  // Constructed once, at the first call, and alive until the program ends, so callers may hold on
  // to the reference.
  static const OperationTable table{
      .roles =
          {
              {"header1", text, in},
              {"header2", text, in},
              {"inVector1", vector, in},
              {"inVector2", vector, in},
              {"inVector3", vector, in},
              {"inVector4", vector, in},
              {"inVector5", vector, in},
              {"inValue1", real, in},
              {"inVector6", vector, in},
              {"inVector7", vector, in},
              {"inVector8", vector, in},
              {"inVector9", vector, in},
              {"inValue2", real, in},
              {"inValue3", real, in},
              {"inValue4", real, in},
              {"inValue5", real, in},
              {"inValue6", real, in},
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
          },
      .inputs =
          {
              vectorBlock("inVector1"),
              vectorBlock("inVector2"),
              vectorBlock("inVector3"),
              vectorBlock("inVector4"),
              vectorBlock("inVector5"),
              valueLine("inValue1"),
              vectorBlock("inVector6"),
              vectorBlock("inVector7"),
              vectorBlock("inVector8"),
              vectorBlock("inVector9"),
              valueLine("inValue2"),
              valueLine("inValue3"),
              valueLine("inValue4"),
              valueLine("inValue5"),
              valueLine("inValue6"),
          },
      .calls = {{"PERFILES", {}}},
      .results =
          {
              gridBlock("outRows1", "outCols1", "outGrid1", rounded),
              gridBlock("outRows2", "outCols2", "outGrid2", rounded),
              gridBlock("outRows3", "outCols3", "outGrid3", rounded),
              gridBlock("outRows4", "outCols4", "outGrid4", rounded),
          },
  };
  return table;
}

}  // namespace remcalc
