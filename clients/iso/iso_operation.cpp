/*
 * Describes one remote calculation as data: which values exist, which input lines fill them, which
 * of two calls is made and how the returned grids are written. The sections refer to one another
 * by value name, so a name must be spelled alike in the roles, inputs, argument lists and results.
 * The selector steers two things through one predicate: whether inValue2 to inValue8 are taken
 * from the input, and whether ISO_KRIGEADO or ISO is called. Sharing selectsKrigeado keeps the
 * values read in step with the values sent.
 */
#include "iso/iso_operation.h"

#include <string>
#include <variant>

namespace remcalc {
namespace {

// "KRIGEADO" exactly: same length and characters, case distinct, no blanks.
bool selectsKrigeado(const RemoteOperation& operation) {
  // std::get throws std::bad_variant_access when the value holds something other than a text, so
  // selector has to stay a text role. It also has to be filled before this is asked, which is why
  // its line stands first among the inputs, ahead of the seven conditional ones.
  return std::get<std::string>(operation.value("selector")) == "KRIGEADO";
}

}  // namespace

// Argument positions follow the chosen call's own list, not the roles. Counted from 0, inValue1 is
// argument 6 of ISO_KRIGEADO but argument 7 of ISO, which also sends the selector at position 2.
// Reordering a list therefore changes what the server receives.
const OperationTable& isoOperation() {
  using enum ArgumentKind;
  using enum Direction;
  // Rows and columns are integer roles in this table, unlike the real ones of PERFILES, hence the
  // integer rule for the element count.
  constexpr auto product = ProductRule::integer;
  // Built at the first call and kept until the program ends, so the returned reference stays
  // valid; the language runs this construction once even when several threads arrive together. The
  // conditional call stands before plain ISO, which has no condition and serves the other
  // selectors, the empty one included. ISO_KRIGEADO passes 42 arguments, 18 in and 24 out; ISO
  // passes 21, 12 in and 9 out, ending at outGrid3.
  static const OperationTable table{
      // Every value of both calls; each call passes its own list below.
      .roles =
          {
              {"header1", text, in},
              {"header2", text, in},
              {"selector", text, in},
              {"inVector1", vector, in},
              {"inVector2", vector, in},
              {"inVector3", vector, in},
              {"inVector4", vector, in},
              {"inValue1", real, in},
              {"inVector5", vector, in},
              {"inVector6", vector, in},
              {"inVector7", vector, in},
              {"inVector8", vector, in},
              {"inValue2", real, in},
              {"inValue3", real, in},
              {"inValue4", real, in},
              {"inValue5", real, in},
              {"inValue6", real, in},
              {"inValue7", real, in},
              {"inValue8", real, in},
              {"outRows1", integer, out},
              {"outCols1", integer, out},
              {"outGrid1", vector, out},
              {"outRows2", integer, out},
              {"outCols2", integer, out},
              {"outGrid2", vector, out},
              {"outRows3", integer, out},
              {"outCols3", integer, out},
              {"outGrid3", vector, out},
              {"outRows4", integer, out},
              {"outCols4", integer, out},
              {"outGrid4", vector, out},
              {"outRows5", integer, out},
              {"outCols5", integer, out},
              {"outGrid5", vector, out},
              {"outRows6", integer, out},
              {"outCols6", integer, out},
              {"outGrid6", vector, out},
              {"outRows7", integer, out},
              {"outCols7", integer, out},
              {"outGrid7", vector, out},
              {"outRows8", integer, out},
              {"outCols8", integer, out},
              {"outGrid8", vector, out},
          },
      .inputs =
          {
              textLine("selector"),
              vectorBlock("inVector1"),
              vectorBlock("inVector2"),
              vectorBlock("inVector3"),
              vectorBlock("inVector4"),
              valueLine("inValue1"),
              vectorBlock("inVector5"),
              vectorBlock("inVector6"),
              vectorBlock("inVector7"),
              vectorBlock("inVector8"),
              valueLine("inValue2", selectsKrigeado),
              valueLine("inValue3", selectsKrigeado),
              valueLine("inValue4", selectsKrigeado),
              valueLine("inValue5", selectsKrigeado),
              valueLine("inValue6", selectsKrigeado),
              valueLine("inValue7", selectsKrigeado),
              valueLine("inValue8", selectsKrigeado),
          },
      .calls =
          {
              {"ISO_KRIGEADO",
               {"header1",   "header2",   "inVector1", "inVector2",
                "inVector3", "inVector4", "inValue1",  "inVector5",
                "inVector6", "inVector7", "inVector8", "inValue2",
                "inValue3",  "inValue4",  "inValue5",  "inValue6",
                "inValue7",  "inValue8",  "outRows1",  "outCols1",
                "outGrid1",  "outRows2",  "outCols2",  "outGrid2",
                "outRows3",  "outCols3",  "outGrid3",  "outRows4",
                "outCols4",  "outGrid4",  "outRows5",  "outCols5",
                "outGrid5",  "outRows6",  "outCols6",  "outGrid6",
                "outRows7",  "outCols7",  "outGrid7",  "outRows8",
                "outCols8",  "outGrid8"},
               selectsKrigeado},
              {"ISO",
               {"header1", "header2", "selector", "inVector1", "inVector2",
                "inVector3", "inVector4", "inValue1", "inVector5", "inVector6",
                "inVector7", "inVector8", "outRows1", "outCols1", "outGrid1",
                "outRows2", "outCols2", "outGrid2", "outRows3", "outCols3",
                "outGrid3"}},
          },
      // Eight blocks whichever call was made: after ISO grids 4 to 8 are
      // still unfilled and write as 0 and 0.
      .results =
          {
              gridBlock("outRows1", "outCols1", "outGrid1", product),
              gridBlock("outRows2", "outCols2", "outGrid2", product),
              gridBlock("outRows3", "outCols3", "outGrid3", product),
              gridBlock("outRows4", "outCols4", "outGrid4", product),
              gridBlock("outRows5", "outCols5", "outGrid5", product),
              gridBlock("outRows6", "outCols6", "outGrid6", product),
              gridBlock("outRows7", "outCols7", "outGrid7", product),
              gridBlock("outRows8", "outCols8", "outGrid8", product),
          },
  };
  return table;
}

}  // namespace remcalc
