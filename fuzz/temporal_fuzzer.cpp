// Reading TEMPORAL. The input's first line names the operation and the
// decimal separator, "<operation> <separator>" (e.g. "VOLUMENES ,"; any
// operation of a registered client); the rest is the file. An input whose
// first line names no operation is passed over, so that adding a client
// never changes what an existing input exercises. The file is read as a
// client reads it (header1, header2, then the input layout of the
// operation's table), with that separator, and compared with a plain
// reading of the same bytes that follows the file's rules one step at a
// time:
//   - lines end at a CR (an LF right after it is skipped), at a lone LF or
//     at the end of the file; a read past the last line fails and leaves
//     its target alone;
//   - count and value lines go through one buffer and counts through one
//     count, so a failed read converts the last line again and a failed
//     count conversion keeps the previous count;
//   - a vector block sized by a count n >= 1 is n elements, 0 unless a
//     value line gives them a value; a count below 1 leaves the vector.
// Every value must be the same, bit for bit.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/codepage.h"
#include "common/error_state.h"
#include "common/exchange_file.h"
#include "common/number_forms.h"
#include "common/remote_operation.h"
#include "common/registry.h"
#include "fuzz_check.h"
#include "scratch_dir.h"

namespace {

using remcalc::OperationTable;
using remcalc::RemoteOperation;

// The lines of the file, cut one at a time.
class PlainLines {
 public:
  explicit PlainLines(std::string_view file) : file_(file) {}

  bool atEnd() const { return at_ >= file_.size(); }

  bool read(std::string& line) {
    if (at_ >= file_.size()) return false;
    std::size_t end = file_.find_first_of("\r\n", at_);
    if (end == std::string_view::npos) end = file_.size();
    line.assign(file_.substr(at_, end - at_));
    at_ = end;
    if (at_ < file_.size()) {
      const bool cr = file_[at_] == '\r';
      ++at_;
      if (cr && at_ < file_.size() && file_[at_] == '\n') ++at_;
    }
    return true;
  }

 private:
  std::string_view file_;
  std::size_t at_ = 0;
};

void readPlainly(const OperationTable& table, std::string_view file,
                 const remcalc::NumberFormat& numbers, RemoteOperation& op) {
  PlainLines lines(file);
  std::string buffer;
  std::int32_t count = 0;
  auto textLine = [&](std::string& target) {
    std::string line;
    if (lines.read(line)) target = remcalc::CodePage::windows1252().toUtf8(line);
  };
  auto valueLine = [&](double& target) {
    lines.read(buffer);
    if (auto v = numbers.textToDouble(buffer)) target = *v;
  };
  textLine(std::get<std::string>(op.value("header1")));
  textLine(std::get<std::string>(op.value("header2")));
  for (const remcalc::InputUnit& unit : table.inputs) {
    if (unit.onlyWhen != nullptr && !unit.onlyWhen(op)) continue;
    soap::Argument& target = op.value(unit.target);
    switch (unit.kind) {
      case remcalc::InputUnitKind::textLine:
        textLine(std::get<std::string>(target));
        break;
      case remcalc::InputUnitKind::valueLine:
        valueLine(std::get<double>(target));
        break;
      case remcalc::InputUnitKind::vectorBlock: {
        lines.read(buffer);
        if (auto c = numbers.textToInteger(buffer)) count = *c;
        if (count < 1) break;
        std::vector<double> elements(static_cast<std::size_t>(count), 0.0);
        for (std::size_t i = 0; i < elements.size(); ++i) {
          if (lines.atEnd()) {
            // Every further read fails and the buffer keeps its line, so
            // the remaining elements all take the value of one conversion.
            double last = 0.0;
            valueLine(last);
            std::fill(elements.begin() + i, elements.end(), last);
            break;
          }
          valueLine(elements[i]);
        }
        std::get<std::vector<double>>(target) = std::move(elements);
        break;
      }
    }
  }
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void checkSame(const OperationTable& table, const RemoteOperation& read,
               const RemoteOperation& plain) {
  for (const remcalc::Role& role : table.roles) {
    const soap::Argument& a = read.value(role.name);
    const soap::Argument& b = plain.value(role.name);
    FUZZ_CHECK(a.index() == b.index(), "%s changed kind", role.name.c_str());
    if (const auto* d = std::get_if<double>(&a)) {
      FUZZ_CHECK(std::isfinite(*d), "%s read as %g", role.name.c_str(), *d);
      FUZZ_CHECK(sameBits(*d, std::get<double>(b)), "%s read as %.17g, not %.17g",
                 role.name.c_str(), *d, std::get<double>(b));
    } else if (const auto* v = std::get_if<std::vector<double>>(&a)) {
      const auto& w = std::get<std::vector<double>>(b);
      FUZZ_CHECK(v->size() == w.size(), "%s has %zu elements, not %zu",
                 role.name.c_str(), v->size(), w.size());
      for (std::size_t i = 0; i < v->size(); ++i) {
        FUZZ_CHECK(sameBits((*v)[i], w[i]), "%s[%zu] read as %.17g, not %.17g",
                   role.name.c_str(), i, (*v)[i], w[i]);
      }
    } else {
      FUZZ_CHECK(a == b, "%s differs", role.name.c_str());
    }
  }
}

// Whether a line of the file reads as a number beyond kLargeCount.
bool hasLargeNumber(std::string_view text) {
  constexpr double kLargeCount = 1 << 16;
  const remcalc::NumberFormat forms[] = {remcalc::NumberFormat('.'),
                                         remcalc::NumberFormat(',')};
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find_first_of("\r\n", begin);
    if (end == std::string_view::npos) end = text.size();
    for (const auto& numbers : forms) {
      const auto value = numbers.textToDouble(text.substr(begin, end - begin));
      if (value && std::fabs(*value) > kLargeCount) return true;
    }
    begin = end + 1;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view whole(reinterpret_cast<const char*>(data), size);
  const std::size_t lineEnd = whole.find('\n');
  if (lineEnd == std::string_view::npos) return 0;
  const std::string_view choice = whole.substr(0, lineEnd);
  const std::size_t blank = choice.find(' ');
  if (blank == std::string_view::npos || choice.size() != blank + 2) return 0;
  const char separator = choice[blank + 1];
  if (separator != '.' && separator != ',') return 0;
  const OperationTable* const found =
      remcalc::tableOfOperation(choice.substr(0, blank));
  if (found == nullptr) return 0;
  const OperationTable& table = *found;
  const remcalc::NumberFormat numbers(separator);

  const std::string_view file = whole.substr(lineEnd + 1);
  // A count sizes its vector whatever the file holds, so a few large
  // counts would spend the run filling memory; such inputs are passed over.
  if (hasLargeNumber(file)) return 0;

  const std::filesystem::path path = fuzzing::writeScratchFile(
      "TEMPORAL", reinterpret_cast<const std::uint8_t*>(file.data()),
      file.size());
  RemoteOperation read(table);
  {
    remcalc::ErrorState errors;
    remcalc::LineReader reader(path, errors);
    remcalc::SharedReadState shared;
    remcalc::TemporalInput input(reader, remcalc::CodePage::windows1252(),
                                 numbers, shared, errors);
    input.textLine(std::get<std::string>(read.value("header1")));
    input.textLine(std::get<std::string>(read.value("header2")));
    read.readInputs(input);
  }
  RemoteOperation plain(table);
  readPlainly(table, file, numbers, plain);
  checkSame(table, read, plain);
  return 0;
}
