// The number forms of the exchange files: the input is a text read as a
// number line, and its first eight bytes are also a double written in text
// and print form; both with a decimal point and a decimal comma. Checked:
//   - the reader accepts exactly the decimal forms (blanks around allowed)
//     whose value is within the double range, and gives the correctly
//     rounded value;
//   - a finite double's text form reads back as a finite double within
//     the 15 digits' rounding of it, and its print form is the text form
//     of its magnitude between a sign position and a blank.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/number_forms.h"
#include "fuzz_check.h"
#include "number_grammar.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

void checkReader(const remcalc::NumberFormat& numbers, std::string_view text) {
  const char separator = numbers.decimalSeparator();
  std::string_view trimmed = text;
  while (!trimmed.empty() && isBlank(trimmed.front())) trimmed.remove_prefix(1);
  while (!trimmed.empty() && isBlank(trimmed.back())) trimmed.remove_suffix(1);
  const std::optional<double> value = numbers.textToDouble(text);
  const bool decimal = fuzzing::isDecimalNumber(trimmed, separator);
  const double expected =
      decimal ? fuzzing::decimalValue(trimmed, separator) : 0.0;
  const bool readable = decimal && std::isfinite(expected);
  FUZZ_CHECK(value.has_value() == readable,
             "\"%.40s\" (%zu characters) is %s with separator '%c'",
             std::string(trimmed).c_str(), trimmed.size(),
             readable ? "refused" : "accepted", separator);
  if (!readable) return;
  FUZZ_CHECK(fuzzing::sameBits(*value, expected),
             "\"%.40s\" read as %.17g, not %.17g",
             std::string(trimmed).c_str(), *value, expected);
}

void checkWriter(const remcalc::NumberFormat& numbers, double x) {
  const std::string text = numbers.textForm(x);
  char buffer[remcalc::kMaxNumberFormChars];
  char* end = numbers.writeTextForm(buffer, x);
  FUZZ_CHECK(std::string_view(buffer, end - buffer) == text,
             "the two text form writers differ for %.17g", x);
  if (!std::isfinite(x)) return;
  const std::optional<double> back = numbers.textToDouble(text);
  FUZZ_CHECK(back.has_value() && std::isfinite(*back),
             "%.17g is written as \"%s\", which cannot be read back", x,
             text.c_str());
  FUZZ_CHECK(std::fabs(*back - x) <= 1e-14 * std::fabs(x) + 5e-324,
             "%.17g is written as \"%s\", which reads back as %.17g", x,
             text.c_str(), *back);
  const std::string print = numbers.printForm(x);
  const std::string expected =
      (x < 0 ? "-" : " ") + numbers.textForm(std::fabs(x)) + " ";
  FUZZ_CHECK(print == expected, "%.17g has the print form \"%s\"", x,
             print.c_str());
  end = numbers.writePrintForm(buffer, x);
  FUZZ_CHECK(std::string_view(buffer, end - buffer) == print,
             "the two print form writers differ for %.17g", x);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static const remcalc::NumberFormat forms[] = {remcalc::NumberFormat('.'),
                                                remcalc::NumberFormat(',')};
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& numbers : forms) {
    checkReader(numbers, text);
    if (size >= 8) checkWriter(numbers, fuzzing::doubleFromBytes(data));
  }
  return 0;
}
