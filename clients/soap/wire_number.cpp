#include "soap/wire_number.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace soap {

void appendWireDouble(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-INF" : "INF";
    return;
  }
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

char* writeWireDouble(char* out, double value) {
  if (std::isnan(value)) return std::copy_n("NaN", 3, out);
  if (std::isinf(value)) {
    return value < 0 ? std::copy_n("-INF", 4, out) : std::copy_n("INF", 3, out);
  }
  return std::to_chars(out, out + kMaxWireDoubleChars, value).ptr;
}

void appendWireInt(std::string& out, std::int64_t value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

std::string_view trimXmlSpace(std::string_view text) {
  auto isSpace = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
  };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

namespace {

// The power of ten of the first significant digit of an unsigned decimal
// number ("123.4" gives 2, "0.001e-3" gives -6), saturated far beyond the
// double range. REQUIRES: `text` is a number from_chars read in full and
// found out of range, so it has a non-zero digit.
long long decimalExponent(std::string_view text) {
  constexpr long long kFar = 1LL << 40;
  std::size_t i = 0;
  bool seenPoint = false, significant = false;
  long long integerDigits = 0, leadingFractionZeros = 0;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    const char c = text[i];
    if (c == '.') {
      seenPoint = true;
    } else if (!seenPoint) {
      if (c != '0' || significant) {
        significant = true;
        if (integerDigits < kFar) ++integerDigits;
      }
    } else if (!significant) {
      if (c == '0') {
        if (leadingFractionZeros < kFar) ++leadingFractionZeros;
      } else {
        significant = true;
      }
    }
  }
  const long long position =
      integerDigits > 0 ? integerDigits - 1 : -leadingFractionZeros - 1;
  long long exponent = 0;
  bool negative = false;
  if (i < text.size()) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
      negative = text[i++] == '-';
    for (; i < text.size(); ++i)
      if (exponent < kFar) exponent = exponent * 10 + (text[i] - '0');
  }
  return position + (negative ? -exponent : exponent);
}

}  // namespace

std::optional<double> parseWireDouble(std::string_view text) {
  text = trimXmlSpace(text);
  if (text == "INF" || text == "+INF")
    return std::numeric_limits<double>::infinity();
  if (text == "-INF") return -std::numeric_limits<double>::infinity();
  if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // from_chars would also take "inf", "nan" and "infinity", which are not
  // XML Schema forms; a number starts with a digit or the decimal point.
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) ||
                        text[0] == '.'))
    return std::nullopt;
  double value = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  if (res.ptr != text.data() + text.size()) return std::nullopt;
  // A magnitude beyond the double range becomes infinity, one below it 0,
  // as IEEE rounding gives them; which of the two is decided by the value.
  if (res.ec == std::errc::result_out_of_range) {
    value = decimalExponent(text) >= 0 ? std::numeric_limits<double>::infinity()
                                       : 0.0;
  } else if (res.ec != std::errc()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

std::optional<std::int32_t> parseWireInt32(std::string_view text) {
  text = trimXmlSpace(text);
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int64_t wide = 0;
  auto res =
      std::from_chars(digits.data(), digits.data() + digits.size(), wide);
  if (res.ec == std::errc() && res.ptr == digits.data() + digits.size() &&
      !digits.empty()) {
    if (wide < std::numeric_limits<std::int32_t>::min() ||
        wide > std::numeric_limits<std::int32_t>::max())
      return std::nullopt;
    return static_cast<std::int32_t>(wide);
  }
  auto d = parseWireDouble(text);
  if (!d || !std::isfinite(*d) || std::trunc(*d) != *d ||
      *d < std::numeric_limits<std::int32_t>::min() ||
      *d > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(*d);
}

}  // namespace soap
