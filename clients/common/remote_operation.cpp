/*
 * Carries out one client's operation as its OperationTable describes it: which inputs to read,
 * which call to make and which results to write. RemoteOperation keeps one value per role, in the
 * order of the table's roles, and these values are the state its methods share. readInputs fills
 * them, argumentList gives out pointers to them, and writeResults prints what they hold at that
 * moment. Conditions in the table are evaluated against the current values, so the chosen call can
 * change when the values do. checkTable examines a table by itself and reports faults as messages.
 */
#include "common/remote_operation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace remcalc {
namespace {

// The type stored here must match the role's kind, because readInputs later takes the value out
// with std::get for that type.
soap::Argument initialValue(ArgumentKind kind) {
  switch (kind) {
    case ArgumentKind::text:
      return std::string();
    case ArgumentKind::real:
      return 0.0;
    case ArgumentKind::integer:
      return std::int32_t{0};
    case ArgumentKind::vector:
      // Leaves the switch for the return below it, so the function returns a value on every path.
      break;
  }
  return std::vector<double>();
}

// Returns null for an unknown name so that checkTable can report it, where indexOf throws.
const Role* findRole(const OperationTable& table, std::string_view name) {
  for (const Role& role : table.roles) {
    if (role.name == name) return &role;
  }
  return nullptr;
}

}  // namespace

// Gathers the faults and does not stop at the first; an empty list means none was found.
std::vector<std::string> checkTable(const OperationTable& table) {
  std::vector<std::string> faults;
  auto expect = [&](const std::string& name,
                    std::initializer_list<ArgumentKind> kinds,
                    const char* where) {
    const Role* role = findRole(table, name);
    if (role == nullptr) {
      faults.push_back(std::string(where) + ": no role \"" + name + "\"");
    } else if (std::find(kinds.begin(), kinds.end(), role->kind) ==
               kinds.end()) {
      faults.push_back(std::string(where) + ": role \"" + name +
                       "\" has the wrong kind");
    }
  };
  // The size is tested first, so a table with fewer than two roles is reported without reading
  // past its end.
  if (table.roles.size() < 2 || table.roles[0].name != "header1" ||
      table.roles[1].name != "header2" ||
      table.roles[0].kind != ArgumentKind::text ||
      table.roles[1].kind != ArgumentKind::text) {
    faults.push_back("the first two roles must be the texts header1, header2");
  }
  for (std::size_t i = 0; i < table.roles.size(); ++i) {
    // Looking only at earlier roles reports each equal pair once. Names must be unique because a
    // lookup by name stops at the first match.
    for (std::size_t k = 0; k < i; ++k) {
      if (table.roles[i].name == table.roles[k].name) {
        faults.push_back("role \"" + table.roles[i].name + "\" twice");
      }
    }
  }
  for (const InputUnit& unit : table.inputs) {
    switch (unit.kind) {
      case InputUnitKind::textLine:
        expect(unit.target, {ArgumentKind::text}, "text line");
        break;
      case InputUnitKind::valueLine:
        expect(unit.target, {ArgumentKind::real}, "value line");
        break;
      case InputUnitKind::vectorBlock:
        expect(unit.target, {ArgumentKind::vector}, "vector block");
        break;
    }
  }
  for (const Call& call : table.calls) {
    for (const std::string& name : call.arguments) {
      // An argument may be of any of the four kinds, so in effect this checks that the role
      // exists.
      expect(name,
             {ArgumentKind::text, ArgumentKind::real, ArgumentKind::integer,
              ArgumentKind::vector},
             "call");
    }
  }
  // An unconditional last call guarantees that chosenCall finds a match.
  if (table.calls.empty() || table.calls.back().when != nullptr) {
    faults.push_back("the last call must have no condition");
  }
  for (const ResultUnit& unit : table.results) {
    if (unit.kind == ResultUnitKind::numberLine) {
      expect(unit.value, {ArgumentKind::real, ArgumentKind::integer},
             "number line");
      continue;
    }
    if (unit.kind == ResultUnitKind::countedVector) {
      expect(unit.value, {ArgumentKind::vector}, "counted vector");
      continue;
    }
    auto count = unit.rule == ProductRule::integer ? ArgumentKind::integer
                                                   : ArgumentKind::real;
    expect(unit.value, {count}, "grid rows");
    expect(unit.cols, {count}, "grid columns");
    expect(unit.grid, {ArgumentKind::vector}, "grid elements");
  }
  return faults;
}

RemoteOperation::RemoteOperation(const OperationTable& table) : table_(table) {
  values_.reserve(table.roles.size());
  for (const Role& role : table.roles) {
    values_.push_back(initialValue(role.kind));
  }
}

// Position i in the roles is also position i in values_. An unknown name throws, being a mistake
// in the table and not in the data.
std::size_t RemoteOperation::indexOf(std::string_view role) const {
  for (std::size_t i = 0; i < table_.roles.size(); ++i) {
    if (table_.roles[i].name == role) return i;
  }
  throw std::logic_error("unknown role " + std::string(role));
}

soap::Argument& RemoteOperation::value(std::string_view role) {
  return values_[indexOf(role)];
}

const soap::Argument& RemoteOperation::value(std::string_view role) const {
  return values_[indexOf(role)];
}

void RemoteOperation::readInputs(TemporalInput& input) {
  for (const InputUnit& unit : table_.inputs) {
    // The condition sees what earlier units have read, so the order of the inputs matters. A
    // skipped unit reads nothing, and its role keeps the value it had.
    if (unit.onlyWhen != nullptr && !unit.onlyWhen(*this)) continue;
    soap::Argument& target = value(unit.target);
    switch (unit.kind) {
      case InputUnitKind::textLine:
        input.textLine(std::get<std::string>(target));
        break;
      case InputUnitKind::valueLine:
        input.valueLine(std::get<double>(target));
        break;
      case InputUnitKind::vectorBlock:
        input.vectorBlock(std::get<std::vector<double>>(target), unit.target);
        break;
    }
  }
}

// The first call whose condition holds wins, so order decides between overlapping conditions. The
// calls must not be empty.
const Call& RemoteOperation::chosenCall() const {
  for (const Call& call : table_.calls) {
    if (call.when == nullptr || call.when(*this)) return call;
  }
  return table_.calls.back();
}

const std::string& RemoteOperation::methodName() const {
  return chosenCall().method;
}

// The pointers lead into values_, so whatever is stored through them is what writeResults prints.
// A call that names no arguments takes all roles in table order.
std::vector<soap::Argument*> RemoteOperation::argumentList() {
  const Call& call = chosenCall();
  std::vector<soap::Argument*> list;
  if (call.arguments.empty()) {
    for (soap::Argument& v : values_) list.push_back(&v);
  } else {
    for (const std::string& role : call.arguments) list.push_back(&value(role));
  }
  return list;
}

// Examines the texts of the same call that argumentList would use and describes the first
// character that cannot be sent; an empty result means there is none.
std::string RemoteOperation::unsendableText() const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const Call& call = chosenCall();
  const std::size_t count =
      call.arguments.empty() ? table_.roles.size() : call.arguments.size();
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t at =
        call.arguments.empty() ? k : indexOf(call.arguments[k]);
    const auto* text = std::get_if<std::string>(&values_[at]);
    if (text == nullptr) continue;
    for (std::size_t i = 0; i < text->size(); ++i) {
      const auto c = static_cast<unsigned char>((*text)[i]);
      // Tab, line feed and carriage return are the only characters below 0x20 that XML 1.0 allows.
      if (c >= 0x20 || c == '\t' || c == '\n' || c == '\r') continue;
      // Counted in characters, as the host wrote the line.
      std::size_t character = 1;
      // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. After a
      // two-byte letter, a control character at byte index 2 is reported as character 2.
      for (std::size_t b = 0; b < i; ++b)
        if ((static_cast<unsigned char>((*text)[b]) & 0xC0) != 0x80) ++character;
      // The two hexadecimal digits come from the high and low half of the byte: 0x1B gives "1" and
      // "B".
      return "The text " + table_.roles[at].name +
             " read from TEMPORAL holds the control character 0x" +
             kHex[c >> 4] + kHex[c & 15] + " at character " +
             std::to_string(character) +
             ", which a SOAP message cannot carry; the call was not made";
    }
  }
  return {};
}

// A text or a vector has no number and gives NaN, for which elementCount returns nothing.
double asNumber(const soap::Argument& value) {
  if (const double* d = std::get_if<double>(&value)) return *d;
  if (const std::int32_t* i = std::get_if<std::int32_t>(&value)) return *i;
  return std::numeric_limits<double>::quiet_NaN();
}

namespace {

std::string numberText(const soap::Argument& value,
                       const NumberFormat& numbers) {
  if (const std::int32_t* i = std::get_if<std::int32_t>(&value)) {
    return integerForm(*i);
  }
  return numbers.textForm(asNumber(value));
}

}  // namespace

// Reads the values with get_if, so one of an unexpected type does not throw: it is written as NaN
// where a number belongs and as no elements where a vector belongs.
void RemoteOperation::writeResults(LineWriter& output,
                                   const NumberFormat& numbers) const {
  static const std::vector<double> kNoElements;
  auto writeElements = [&](const std::vector<double>& elements, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      output.writeLineWith(kMaxNumberFormChars, [&](char* line) {
        return numbers.writePrintForm(line, elements[i]);
      });
    }
  };
  for (const ResultUnit& unit : table_.results) {
    const soap::Argument& first = value(unit.value);
    if (unit.kind == ResultUnitKind::countedVector) {
      const auto* vector = std::get_if<std::vector<double>>(&first);
      const std::vector<double>& elements = vector ? *vector : kNoElements;
      // The count is taken from the vector itself, so it agrees with the number of lines that
      // follow.
      output.writeLine(std::to_string(elements.size()));
      writeElements(elements, elements.size());
      continue;
    }
    output.writeLine(numberText(first, numbers));
    if (unit.kind == ResultUnitKind::numberLine) continue;

    const soap::Argument& cols = value(unit.cols);
    output.writeLine(numberText(cols, numbers));
    const auto* grid = std::get_if<std::vector<double>>(&value(unit.grid));
    const std::vector<double>& elements = grid ? *grid : kNoElements;
    std::optional<std::int32_t> count =
        elementCount(unit.rule, asNumber(first), asNumber(cols));
    // Negative counts must stop here: -2 rows by 3 columns gives -6, which as a size_t would be
    // huge and make the minimum below choose the whole vector.
    if (!count || *count <= 0) continue;
    // Elements the vector does not hold are not written.
    writeElements(elements,
                  std::min(static_cast<std::size_t>(*count), elements.size()));
  }
}

}  // namespace remcalc
