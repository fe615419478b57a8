#include "common/number_forms.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "common/locale.h"

namespace remcalc {
namespace {

constexpr double kInt32Min = -2147483648.0;
constexpr double kInt32Max = 2147483647.0;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// strtod in the "C" locale, whatever the process's locale is.
double strtodC(const char* text, char** end) {
  return strtodClassic(text, end);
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

NumberFormat NumberFormat::fromEnvironment(const CodePage& codePage) {
  return NumberFormat(userDecimalSeparator(codePage));
}

std::optional<double> NumberFormat::textToDouble(std::string_view text) const {
  // The usual line: a number in from_chars' own spelling, without blanks
  // or '+'. Starting with a digit or a '.', after an optional '-', what
  // from_chars reads in full is exactly a number of the grammar below
  // (it takes "-inf", "nan" and hexadecimal digits only after other first
  // characters); anything else, and any range error, takes the long way.
  if (separator_ == '.' && !text.empty()) {
    const char* first = text.data();
    const char* last = first + text.size();
    const char lead = text[0] == '-' && text.size() > 1 ? text[1] : text[0];
    if (isDigit(lead) || lead == '.') {
      double value = 0;
      auto [stop, ec] = std::from_chars(first, last, value);
      if (ec == std::errc() && stop == last) return value;
    }
  }

  std::size_t begin = 0, end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;

  // Validate the grammar; from_chars then reads what remains, with the
  // separator (where there is one) in its '.' spelling.
  std::size_t i = begin;
  if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < end && isDigit(text[i])) ++i, ++digits;
  std::size_t separatorAt = std::string_view::npos;
  if (i < end && text[i] == separator_) {
    separatorAt = i++;
    while (i < end && isDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < end && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < end && isDigit(text[i])) ++i, ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  if (i != end) return std::nullopt;

  // from_chars takes a leading '-' but not a '+'.
  if (text[begin] == '+') ++begin;
  std::string_view number = text.substr(begin, end - begin);
  char local[64];
  std::string longer;
  if (separatorAt != std::string_view::npos && separator_ != '.') {
    char* copy = local;
    if (number.size() > sizeof local) {
      longer.assign(number);
      copy = longer.data();
    } else {
      std::memcpy(local, number.data(), number.size());
    }
    copy[separatorAt - begin] = '.';
    number = std::string_view(copy, number.size());
  }
  double value = 0;
  auto [stop, ec] = std::from_chars(number.data(),
                                    number.data() + number.size(), value);
  if (ec == std::errc() && stop == number.data() + number.size()) return value;
  if (ec != std::errc::result_out_of_range) return std::nullopt;

  // Beyond the range or below it: overflow fails, underflow reads as the
  // value strtod gives (0 or a subnormal).
  std::string plain(number);
  char* last = nullptr;
  errno = 0;
  value = strtodC(plain.c_str(), &last);
  if (last != plain.c_str() + plain.size()) return std::nullopt;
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

namespace {

// |x| rounded to 15 significant digits: the digits without trailing zeros
// and the decimal exponent of the first one.
struct FifteenDigits {
  char digits[17];
  int count;
  int exponent;
};

// Reads the digits and exponent of to_chars' scientific form
// ("d.ddde+XX").
void splitScientific(const char* text, const char* end, FifteenDigits& r) {
  r.count = 0;
  const char* p = text;
  for (; p < end && *p != 'e'; ++p) {
    if (isDigit(*p) && r.count < 17) r.digits[r.count++] = *p;
  }
  int exponent = 0;
  bool negative = false;
  for (++p; p < end; ++p) {
    if (*p == '-') negative = true;
    if (isDigit(*p)) exponent = exponent * 10 + (*p - '0');
  }
  r.exponent = negative ? -exponent : exponent;
}

void dropTrailingZeros(FifteenDigits& r) {
  while (r.count > 1 && r.digits[r.count - 1] == '0') --r.count;
}

// REQUIRES: x finite and not zero.
//
// The shortest round-trip digits of a normal double decide the rounding
// without the slower exact conversion: with at most 15 of them they are the
// 15-digit rounding itself (the double's spacing is finer than that of
// 15-digit decimals, so no other 15-digit decimal is as close); with 17, or
// with 16 whose last is not 5, no 15-digit rounding boundary lies between
// them and the exact value (the shortest form is the closest of its length,
// and a boundary is itself a 16-digit decimal), so rounding them rounds the
// value. A 16th digit 5 may be a tie of the shortest form that the exact
// value is not, and subnormals have too few bits for the argument: both go
// to the exact conversion.
// The magnitudes of the plain form (and a little beyond at either end), in
// exact integer arithmetic: |x| = mantissa * 2^-shift, and the 15 digits are
// mantissa * 10^p / 2^shift rounded half to even, for the p that puts that
// quotient in [10^14, 10^15]. The product has at most 53 + 64 bits. False
// where |x| is outside that range.
//
// The product is kept in two 64-bit halves, so that the same code runs
// where the compiler has no 128-bit integer (32-bit targets).
struct Wide {
  std::uint64_t high;
  std::uint64_t low;
};

Wide multiply(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t aLow = a & 0xffffffffu, aHigh = a >> 32;
  const std::uint64_t bLow = b & 0xffffffffu, bHigh = b >> 32;
  const std::uint64_t lowLow = aLow * bLow;
  const std::uint64_t lowHigh = aLow * bHigh;
  const std::uint64_t highLow = aHigh * bLow;
  const std::uint64_t highHigh = aHigh * bHigh;
  const std::uint64_t middle = (lowLow >> 32) + (lowHigh & 0xffffffffu) + (highLow & 0xffffffffu);
  return Wide{highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32),
              (middle << 32) | (lowLow & 0xffffffffu)};
}

// The low 64 bits of w >> shift, for 0 < shift < 128.
std::uint64_t shiftedRight(const Wide& w, int shift) {
  if (shift >= 64) return w.high >> (shift - 64);
  return (w.high << (64 - shift)) | (w.low >> shift);
}

// Whether bit k of w is set, for 0 <= k < 128.
bool bitSet(const Wide& w, int k) {
  return k >= 64 ? ((w.high >> (k - 64)) & 1) != 0 : ((w.low >> k) & 1) != 0;
}

// Whether any of the bits 0 .. k - 1 of w is set, for 0 <= k < 128.
bool anyBitBelow(const Wide& w, int k) {
  if (k == 0) return false;
  if (k <= 64) return k == 64 ? w.low != 0 : (w.low & ((std::uint64_t{1} << k) - 1)) != 0;
  return w.low != 0 || (w.high & ((std::uint64_t{1} << (k - 64)) - 1)) != 0;
}

// The 15 decimal digits of 10^14 <= n < 10^15, two at a time from a
// table, in 32-bit arithmetic: the upper 7 and the lower 8.
void writeFifteenDigits(char* out, std::uint64_t n) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233"
      "34353637383940414243444546474849505152535455565758596061626364656667"
      "6869707172737475767778798081828384858687888990919293949596979899";
  std::uint32_t high = static_cast<std::uint32_t>(n / 100000000u);
  std::uint32_t low = static_cast<std::uint32_t>(n % 100000000u);
  for (int k = 13; k >= 7; k -= 2) {
    std::memcpy(out + k, kPairs + 2 * (low % 100), 2);
    low /= 100;
  }
  for (int k = 5; k >= 1; k -= 2) {
    std::memcpy(out + k, kPairs + 2 * (high % 100), 2);
    high /= 100;
  }
  out[0] = static_cast<char>('0' + high);
}

bool fifteenDigitsExact(double m, FifteenDigits& r) {
  static constexpr std::uint64_t kPow10[] = {
      1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull,
      10000000ull, 100000000ull, 1000000000ull, 10000000000ull,
      100000000000ull, 1000000000000ull, 10000000000000ull,
      100000000000000ull, 1000000000000000ull, 10000000000000000ull,
      100000000000000000ull, 1000000000000000000ull,
      10000000000000000000ull};
  std::uint64_t bits;
  std::memcpy(&bits, &m, sizeof bits);
  const int biased = static_cast<int>(bits >> 52);
  if (biased == 0) return false;  // subnormal
  const int exp2 = biased - 1023;  // 2^exp2 <= m < 2^(exp2 + 1)
  // floor(exp2 * log10 2): the decimal exponent, or one below it.
  const int estimate = (exp2 * 78913) >> 18;
  if (estimate < -5 || estimate > 14) return false;
  const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) |
                                 (std::uint64_t{1} << 52);
  const int shift = 52 - exp2;  // 3 to 69 in this range
  auto scaled = [&](int p) {
    const Wide product = multiply(mantissa, kPow10[p]);
    std::uint64_t q = shiftedRight(product, shift);
    // The remainder below the shift against one half: above it when the
    // half's bit and any lower bit are set, a tie when only the half's is.
    const bool halfBit = bitSet(product, shift - 1);
    const bool belowHalf = anyBitBelow(product, shift - 1);
    if (halfBit && (belowHalf || (q & 1) != 0)) ++q;
    return q;
  };
  int p = 14 - estimate;
  std::uint64_t n = scaled(p);
  if (n > kPow10[15]) {
    if (p == 0) return false;
    n = scaled(--p);
  }
  int exponent = 14 - p;
  if (n == kPow10[15]) {  // rounded up to the next power of ten
    n = kPow10[14];
    ++exponent;
  }
  writeFifteenDigits(r.digits, n);
  r.count = 15;
  r.exponent = exponent;
  dropTrailingZeros(r);
  return true;
}

void fifteenDigits(double x, FifteenDigits& r) {
  const double m = std::fabs(x);
  if (fifteenDigitsExact(m, r)) return;
  char buffer[64];
  if (m >= std::numeric_limits<double>::min()) {
    auto shortest = std::to_chars(buffer, buffer + sizeof buffer, m,
                                  std::chars_format::scientific);
    splitScientific(buffer, shortest.ptr, r);
    if (r.count <= 15) return;
    if (r.count == 17 || r.digits[15] != '5') {
      const bool up = r.digits[15] >= '5';
      r.count = 15;
      if (up) {
        int k = 14;
        while (k >= 0 && r.digits[k] == '9') r.digits[k--] = '0';
        if (k >= 0) {
          ++r.digits[k];
        } else {
          r.digits[0] = '1';
          r.count = 1;
          ++r.exponent;
        }
      }
      dropTrailingZeros(r);
      return;
    }
  }
  // d.dddddddddddddde[+-]X: fifteen significant digits, correctly rounded.
  auto exact = std::to_chars(buffer, buffer + sizeof buffer, m,
                             std::chars_format::scientific, 14);
  splitScientific(buffer, exact.ptr, r);
  dropTrailingZeros(r);
}

// The largest 15-digit decimal that reads back as a finite double. Rounding
// to 15 digits takes DBL_MAX and the doubles just below it to
// 1.79769313486232E+308, which lies beyond the double range; they are
// written as this value instead (rounded toward zero), so that every
// number written can be read again.
void keepWithinRange(FifteenDigits& r) {
  static constexpr char kLargest[] = "179769313486231";
  if (r.exponent != 308) return;
  char padded[15];
  for (int k = 0; k < 15; ++k) padded[k] = k < r.count ? r.digits[k] : '0';
  if (std::memcmp(padded, kLargest, 15) <= 0) return;
  std::memcpy(r.digits, kLargest, 15);
  r.count = 15;
}

char* copyText(char* out, const char* text) {
  while (*text) *out++ = *text++;
  return out;
}

}  // namespace

char* NumberFormat::writeTextForm(char* out, double x) const {
  if (std::isnan(x)) return copyText(out, "NaN");
  if (std::isinf(x)) return copyText(out, x < 0 ? "-Inf" : "Inf");
  if (x == 0) return copyText(out, "0");

  FifteenDigits r{};
  fifteenDigits(x, r);
  keepWithinRange(r);
  const char* digits = r.digits;
  const int count = r.count;
  const int exponent = r.exponent;

  if (x < 0) *out++ = '-';
  if (exponent >= 15 || exponent < -4) {
    *out++ = digits[0];
    if (count > 1) {
      *out++ = separator_;
      std::memcpy(out, digits + 1, static_cast<std::size_t>(count - 1));
      out += count - 1;
    }
    *out++ = 'E';
    *out++ = exponent < 0 ? '-' : '+';
    const int magnitude = std::abs(exponent);
    if (magnitude >= 100) *out++ = static_cast<char>('0' + magnitude / 100);
    *out++ = static_cast<char>('0' + magnitude / 10 % 10);
    *out++ = static_cast<char>('0' + magnitude % 10);
  } else if (exponent >= 0) {
    const int intDigits = exponent + 1;
    if (count <= intDigits) {
      std::memcpy(out, digits, static_cast<std::size_t>(count));
      out += count;
      for (int k = count; k < intDigits; ++k) *out++ = '0';
    } else {
      std::memcpy(out, digits, static_cast<std::size_t>(intDigits));
      out += intDigits;
      *out++ = separator_;
      std::memcpy(out, digits + intDigits,
                  static_cast<std::size_t>(count - intDigits));
      out += count - intDigits;
    }
  } else {
    *out++ = '0';
    *out++ = separator_;
    for (int k = 0; k < -exponent - 1; ++k) *out++ = '0';
    std::memcpy(out, digits, static_cast<std::size_t>(count));
    out += count;
  }
  return out;
}

char* NumberFormat::writePrintForm(char* out, double x) const {
  const bool negative = x < 0;  // false for -0 and NaN
  *out++ = negative ? '-' : ' ';
  out = writeTextForm(out, negative ? -x : x);
  *out++ = ' ';
  return out;
}

std::string NumberFormat::textForm(double x) const {
  char buffer[kMaxNumberFormChars];
  return std::string(buffer, writeTextForm(buffer, x));
}

std::string NumberFormat::printForm(double x) const {
  char buffer[kMaxNumberFormChars];
  return std::string(buffer, writePrintForm(buffer, x));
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
