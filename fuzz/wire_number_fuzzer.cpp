// Numbers on the SOAP wire: the input is a text read as an xsd:double and
// as an int, and its first eight bytes are also a double written in wire
// form. Checked:
//   - the reader accepts exactly the decimal forms (besides INF, -INF, NaN)
//     and gives the correctly rounded value, infinite beyond the range;
//   - the int reader accepts only numbers of integral value in 32 bits;
//   - a written double reads back bit for bit (NaN as a NaN).
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "number_grammar.h"
#include "soap/wire_number.h"

namespace {

void checkReader(std::string_view text) {
  const std::string_view trimmed = soap::trimXmlSpace(text);
  const bool special =
      trimmed == "INF" || trimmed == "+INF" || trimmed == "-INF" ||
      trimmed == "NaN";
  const std::optional<double> value = soap::parseWireDouble(text);
  if (special) return;
  const bool decimal = fuzzing::isDecimalNumber(trimmed, '.');
  FUZZ_CHECK(value.has_value() == decimal, "\"%.*s\" is %s",
             static_cast<int>(trimmed.size()), trimmed.data(),
             decimal ? "refused" : "accepted");
  if (!decimal) return;
  const double expected = fuzzing::decimalValue(trimmed, '.');
  FUZZ_CHECK(fuzzing::sameBits(*value, expected),
             "\"%.40s...\" (%zu characters) read as %.17g, not %.17g",
             std::string(trimmed).c_str(), trimmed.size(), *value, expected);

  const std::optional<std::int32_t> integer = soap::parseWireInt32(text);
  if (integer) {
    FUZZ_CHECK(static_cast<double>(*integer) == expected,
               "\"%.40s\" read as the int %d", std::string(trimmed).c_str(),
               static_cast<int>(*integer));
  } else {
    FUZZ_CHECK(expected != std::trunc(expected) || expected < -2147483648.0 ||
                   expected > 2147483647.0,
               "the integral \"%.40s\" is refused as an int",
               std::string(trimmed).c_str());
  }
}

void checkWriter(double x) {
  std::string written;
  soap::appendWireDouble(written, x);
  char buffer[soap::kMaxWireDoubleChars];
  char* end = soap::writeWireDouble(buffer, x);
  FUZZ_CHECK(std::string_view(buffer, end - buffer) == written,
             "the two writers differ for %.17g", x);
  const std::optional<double> back = soap::parseWireDouble(written);
  FUZZ_CHECK(back.has_value(), "\"%s\" cannot be read back", written.c_str());
  FUZZ_CHECK(std::isnan(x) ? std::isnan(*back) : fuzzing::sameBits(*back, x),
             "%.17g written as \"%s\" reads back as %.17g", x, written.c_str(),
             *back);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  checkReader(std::string_view(reinterpret_cast<const char*>(data), size));
  if (size >= 8) checkWriter(fuzzing::doubleFromBytes(data));
  return 0;
}
