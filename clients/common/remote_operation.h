// An operation of the calculation service, declared as data, and the
// RemoteOperation that the common run drives from that declaration.
//
// An OperationTable reads like the operation's own tables: the values it
// holds (role, kind, direction, in call order), the units of its input
// layout, its call (or calls, where the choice depends on what was read)
// and the units of its result layout. Adding an operation is one table.
#ifndef OROVELA_CLIENTS_COMMON_REMOTE_OPERATION_H_
#define OROVELA_CLIENTS_COMMON_REMOTE_OPERATION_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/exchange_file.h"
#include "common/number_forms.h"
#include "soap/soap_client.h"

namespace remcalc {

enum class ArgumentKind { text, real, integer, vector };
enum class Direction { in, out };

struct Role {
  std::string name;
  ArgumentKind kind;
  Direction direction;
};

class RemoteOperation;

// A condition on the values read so far (e.g. on a selector text).
using Condition = bool (*)(const RemoteOperation&);

enum class InputUnitKind { textLine, valueLine, vectorBlock };

struct InputUnit {
  InputUnitKind kind;
  std::string target;
  Condition onlyWhen = nullptr;  // read only when this holds (null: always)
};

inline InputUnit textLine(std::string target) {
  return {InputUnitKind::textLine, std::move(target)};
}
inline InputUnit valueLine(std::string target, Condition onlyWhen = nullptr) {
  return {InputUnitKind::valueLine, std::move(target), onlyWhen};
}
inline InputUnit vectorBlock(std::string target) {
  return {InputUnitKind::vectorBlock, std::move(target)};
}

enum class ResultUnitKind { numberLine, gridBlock, countedVector };

struct ResultUnit {
  ResultUnitKind kind;
  std::string value;  // the number line's value, the grid's row count, or
                      // the counted vector
  std::string cols;   // grid block only
  std::string grid;   // grid block only
  ProductRule rule = ProductRule::rounded;  // grid block only
};

inline ResultUnit numberLine(std::string value) {
  return {ResultUnitKind::numberLine, std::move(value), {}, {}};
}
inline ResultUnit gridBlock(std::string rows, std::string cols,
                            std::string grid, ProductRule rule) {
  return {ResultUnitKind::gridBlock, std::move(rows), std::move(cols),
          std::move(grid), rule};
}
// A vector on its own: its element count as a number line (integer form),
// then every element in print form; a count line of 0 for a value the
// reply replaced by something that is no vector.
inline ResultUnit countedVector(std::string vector) {
  return {ResultUnitKind::countedVector, std::move(vector), {}, {}};
}

// One way of calling the service: its method name and the roles passed, in
// call order. An empty argument list passes every role in table order.
struct Call {
  std::string method;
  std::vector<std::string> arguments;
  Condition when = nullptr;  // chosen when this holds (null: always)
};

struct OperationTable {
  // Every value of the operation; the first two are always the text roles
  // "header1" and "header2", which the run reads itself.
  std::vector<Role> roles;
  // The layout after header1 and header2, read in order.
  std::vector<InputUnit> inputs;
  // The first call whose condition holds is made.
  std::vector<Call> calls;
  std::vector<ResultUnit> results;
};

// Names that do not resolve to a role of the right kind, a first two roles
// that are not header1 and header2, a call list without a default: one
// description per fault, empty for a sound table.
std::vector<std::string> checkTable(const OperationTable& table);

// The values of one run of an operation. Texts start empty, numbers 0,
// vectors without elements.
// REQUIRES: checkTable(table) is empty; `table` outlives the operation.
class RemoteOperation {
 public:
  explicit RemoteOperation(const OperationTable& table);

  // The value of a role. REQUIRES: the role exists.
  soap::Argument& value(std::string_view role);
  const soap::Argument& value(std::string_view role) const;

  // Reads the input layout from TEMPORAL, positioned after header2.
  void readInputs(TemporalInput& input);

  // The method name and argument list of the call chosen by the values.
  const std::string& methodName() const;
  std::vector<soap::Argument*> argumentList();

  // Why the chosen call cannot carry one of its texts, naming the input:
  // XML 1.0 has no form for control characters other than tab, line feed
  // and carriage return. Empty when every text can be sent.
  std::string unsendableText() const;

  // Writes the result layout into TEMPORAL, just opened and emptied.
  void writeResults(LineWriter& output, const NumberFormat& numbers) const;

 private:
  std::size_t indexOf(std::string_view role) const;
  const Call& chosenCall() const;

  const OperationTable& table_;
  std::vector<soap::Argument> values_;
};

// The kind a value holds as a number: doubles and integers as they are;
// anything else (a response that replaced a number by a text or a vector)
// as NaN, so that it writes as a non-number and sizes no grid.
double asNumber(const soap::Argument& value);

}  // namespace remcalc

#endif  // OROVELA_CLIENTS_COMMON_REMOTE_OPERATION_H_
