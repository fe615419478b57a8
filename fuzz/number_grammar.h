// The decimal number grammar both number readers share, checked here
// independently of either: an optional sign, digits with an optional
// fraction (at least one digit in all), an optional exponent.
#ifndef OROVELA_FUZZ_NUMBER_GRAMMAR_H_
#define OROVELA_FUZZ_NUMBER_GRAMMAR_H_

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace fuzzing {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether `text` is, whole, [+-]? (D+ (sep D*)? | sep D+) ([eE] [+-]? D+)?
inline bool isDecimalNumber(std::string_view text, char separator) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && isDigit(text[i])) ++i, ++digits;
  if (i < n && text[i] == separator) {
    ++i;
    while (i < n && isDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < n && isDigit(text[i])) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  return i == n;
}

// The value of such a text with the separator read as a point, as the C
// library reads it (correctly rounded; beyond the range: infinite).
inline double decimalValue(std::string_view text, char separator) {
  std::string s(text);
  for (char& c : s) {
    if (c == separator) c = '.';
  }
  return std::strtod(s.c_str(), nullptr);
}

inline bool sameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

inline double doubleFromBytes(const std::uint8_t* bytes) {
  double x;
  std::memcpy(&x, bytes, sizeof x);
  return x;
}

}  // namespace fuzzing

#endif  // OROVELA_FUZZ_NUMBER_GRAMMAR_H_
