#include "common/number_forms.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <locale.h>

namespace remcalc {
namespace {

constexpr double kInt32Min = -2147483648.0;
constexpr double kInt32Max = 2147483647.0;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// strtod in the "C" locale, whatever the process's locale is.
double strtodC(const char* text, char** end) {
  static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  return strtod_l(text, end, c);
}

}  // namespace

double roundHalfEven(double x) {
  if (!std::isfinite(x)) return x;
  double lower = std::floor(x);
  double diff = x - lower;
  if (diff > 0.5) return lower + 1;
  if (diff < 0.5) return lower;
  return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

NumberFormat NumberFormat::fromEnvironment() {
  if (std::setlocale(LC_ALL, "") == nullptr) return NumberFormat('.');
  const std::lconv* conv = std::localeconv();
  if (conv == nullptr || conv->decimal_point == nullptr ||
      std::strlen(conv->decimal_point) != 1) {
    return NumberFormat('.');
  }
  return NumberFormat(conv->decimal_point[0]);
}

std::optional<double> NumberFormat::textToDouble(std::string_view text) const {
  std::size_t begin = 0, end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;

  // Validate the grammar and rewrite it with '.' for the C conversion.
  std::string plain;
  plain.reserve(end - begin);
  std::size_t i = begin;
  if (i < end && (text[i] == '+' || text[i] == '-')) plain += text[i++];
  std::size_t digits = 0;
  while (i < end && isDigit(text[i])) plain += text[i++], ++digits;
  if (i < end && text[i] == separator_) {
    plain += '.';
    ++i;
    while (i < end && isDigit(text[i])) plain += text[i++], ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < end && (text[i] == 'E' || text[i] == 'e')) {
    plain += 'e';
    ++i;
    if (i < end && (text[i] == '+' || text[i] == '-')) plain += text[i++];
    std::size_t expDigits = 0;
    while (i < end && isDigit(text[i])) plain += text[i++], ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  if (i != end) return std::nullopt;

  char* stop = nullptr;
  errno = 0;
  double value = strtodC(plain.c_str(), &stop);
  if (stop != plain.c_str() + plain.size()) return std::nullopt;
  if (errno == ERANGE && std::isinf(value)) return std::nullopt;
  return value;
}

std::optional<std::int32_t> NumberFormat::textToInteger(
    std::string_view text) const {
  std::optional<double> value = textToDouble(text);
  if (!value) return std::nullopt;
  double rounded = roundHalfEven(*value);
  if (!(rounded >= kInt32Min && rounded <= kInt32Max)) return std::nullopt;
  return static_cast<std::int32_t>(rounded);
}

std::string NumberFormat::textForm(double x) const {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-Inf" : "Inf";
  if (x == 0) return "0";

  // d.dddddddddddddde[+-]X: fifteen significant digits, correctly rounded.
  char buffer[64];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, x,
                                 std::chars_format::scientific, 14);
  std::string_view sci(buffer, ptr - buffer);
  bool negative = sci.front() == '-';
  if (negative) sci.remove_prefix(1);
  std::size_t ePos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, ePos)) {
    if (isDigit(c)) digits += c;
  }
  int exponent = std::atoi(std::string(sci.substr(ePos + 1)).c_str());
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = negative ? "-" : "";
  if (exponent >= 15 || exponent < -4) {
    out += digits[0];
    if (digits.size() > 1) {
      out += separator_;
      out.append(digits, 1, std::string::npos);
    }
    out += 'E';
    out += exponent < 0 ? '-' : '+';
    int magnitude = std::abs(exponent);
    if (magnitude < 10) out += '0';
    out += std::to_string(magnitude);
  } else if (exponent >= 0) {
    std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= intDigits) {
      out += digits;
      out.append(intDigits - digits.size(), '0');
    } else {
      out.append(digits, 0, intDigits);
      out += separator_;
      out.append(digits, intDigits, std::string::npos);
    }
  } else {
    out += '0';
    out += separator_;
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  }
  return out;
}

std::string NumberFormat::printForm(double x) const {
  bool negative = x < 0;  // false for -0 and NaN
  return (negative ? "-" : " ") + textForm(negative ? -x : x) + " ";
}

std::string integerForm(std::int32_t x) { return std::to_string(x); }

std::optional<std::int32_t> elementCount(ProductRule rule, double rows,
                                         double cols) {
  double product = rows * cols;
  switch (rule) {
    case ProductRule::rounded:
      product = roundHalfEven(product);
      break;
    case ProductRule::floored:
      product = std::floor(product);
      break;
    case ProductRule::integer:
      if (!(rows >= kInt32Min && rows <= kInt32Max && cols >= kInt32Min &&
            cols <= kInt32Max)) {
        return std::nullopt;
      }
      // Exact: two 32-bit integers multiply exactly within 2^62, and any
      // product beyond the 32-bit range is refused below either way.
      product = static_cast<double>(static_cast<std::int64_t>(rows) *
                                    static_cast<std::int64_t>(cols));
      break;
  }
  if (!(product >= kInt32Min && product <= kInt32Max)) return std::nullopt;
  return static_cast<std::int32_t>(product);
}

}  // namespace remcalc
