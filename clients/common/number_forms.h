// The number forms of the exchange files, and the rules that turn a grid
// block's two counts into its element count.
//
// Every form follows the user's regional decimal separator, the same on
// reading and on writing. Nothing here uses the C library's locale state:
// the separator is taken once from the environment (fromEnvironment) and
// passed in, so the forms are pure functions of their arguments.
#ifndef OROVELA_CLIENTS_COMMON_NUMBER_FORMS_H_
#define OROVELA_CLIENTS_COMMON_NUMBER_FORMS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/codepage.h"

namespace remcalc {

// Rounds to the nearest integer, a half to the even neighbour (2.5 -> 2,
// 3.5 -> 4, -2.5 -> -2). Non-finite values pass through.
double roundHalfEven(double x);

// Room enough for any text form or print form (the longest is about 24
// characters: a sign, 15 digits, a separator and a three-digit exponent).
inline constexpr std::size_t kMaxNumberFormChars = 32;

class NumberFormat {
 public:
  explicit NumberFormat(char decimalSeparator = '.')
      : separator_(decimalSeparator) {}

  // The user's decimal separator (locale.h) as a byte of `codePage`, the
  // exchange files' code page. A separator that is not a single byte there,
  // or an unusable locale, gives '.'.
  static NumberFormat fromEnvironment(const CodePage& codePage);

  char decimalSeparator() const { return separator_; }

  // Text to double: blanks (spaces, tabs) around the number are ignored; the
  // number is an optional sign, digits with an optional fraction after the
  // decimal separator (at least one digit in all), and an optional exponent
  // (E or e, optional sign, digits). Nothing else is accepted: no group
  // separators, no other decimal separator, no hexadecimal or special
  // values. A magnitude beyond the double range fails; one below it reads
  // as the nearest representable value (possibly 0).
  std::optional<double> textToDouble(std::string_view text) const;

  // Text to integer: read as by textToDouble, then rounded half to even;
  // fails when the rounded value is outside the 32-bit signed range.
  std::optional<std::int32_t> textToInteger(std::string_view text) const;

  // Text form: at most 15 significant digits, no blanks, no trailing zeros,
  // no separator for integral values, a leading zero before the separator
  // below 1, a leading minus for negative values (not for -0). Magnitudes
  // from 1E-04 (inclusive) up to 1E+15 (exclusive), after rounding to 15
  // digits, are plain; others use E notation: the digits, "E", the
  // exponent's sign and at least two exponent digits (1E+15, 1.5E-07).
  // Non-finite values are written "NaN", "Inf" and "-Inf".
  std::string textForm(double x) const;

  // Print form: a blank for a value that is not negative, "-" otherwise,
  // then the magnitude in text form, then one blank (" 2.5 ", "-2.5 ").
  std::string printForm(double x) const;

  // The same forms written at `out`, which has room for
  // kMaxNumberFormChars characters; return the end of what was written.
  char* writeTextForm(char* out, double x) const;
  char* writePrintForm(char* out, double x) const;

 private:
  char separator_;
};

// Integer form: decimal digits, a leading minus when negative, no blanks.
std::string integerForm(std::int32_t x);

// How a grid block's element count follows from its two counts.
enum class ProductRule {
  rounded,  // double counts; the product rounded half to even
  floored,  // double counts; the largest integer not above the product
  integer,  // 32-bit integer counts; their exact product
};

// The element count of a grid block, or nothing when the product is not a
// finite number within the 32-bit signed range (the block then writes its
// two count lines and no element lines).
std::optional<std::int32_t> elementCount(ProductRule rule, double rows,
                                         double cols);

}  // namespace remcalc

#endif  // OROVELA_CLIENTS_COMMON_NUMBER_FORMS_H_
