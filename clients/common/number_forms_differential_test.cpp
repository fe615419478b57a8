// The number forms against a plain, slower formulation of the same rules:
// the text form from the 15-digit rounding of std::to_chars alone, and the
// text-to-double conversion through strtod in the "C" locale. Both must
// agree byte for byte (and bit for bit) over many doubles and texts, the
// awkward ones included: subnormals, the extremes, integers, halves,
// numbers whose shortest form has a 16th digit 5, and the switch-over
// points of the plain form.
#include <gtest/gtest.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <clocale>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/number_forms.h"

namespace remcalc {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string referenceTextForm(double x, char separator) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-Inf" : "Inf";
  if (x == 0) return "0";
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
  // What rounds beyond the double range is written as the largest 15-digit
  // decimal within it, so that it reads back.
  if (exponent == 308) {
    std::string padded = digits;
    padded.resize(15, '0');
    if (padded > "179769313486231") digits = "179769313486231";
  }

  std::string out = negative ? "-" : "";
  if (exponent >= 15 || exponent < -4) {
    out += digits[0];
    if (digits.size() > 1) {
      out += separator;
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
      out += separator;
      out.append(digits, intDigits, std::string::npos);
    }
  } else {
    out += '0';
    out += separator;
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  }
  return out;
}

std::string referencePrintForm(double x, char separator) {
  bool negative = x < 0;
  return (negative ? "-" : " ") + referenceTextForm(negative ? -x : x, separator) +
         " ";
}

std::optional<double> referenceTextToDouble(std::string_view text,
                                            char separator) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t begin = 0, end = text.size();
  while (begin < end && blank(text[begin])) ++begin;
  while (end > begin && blank(text[end - 1])) --end;
  std::string plain;
  std::size_t i = begin;
  if (i < end && (text[i] == '+' || text[i] == '-')) plain += text[i++];
  std::size_t digits = 0;
  while (i < end && isDigit(text[i])) plain += text[i++], ++digits;
  if (i < end && text[i] == separator) {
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
  // strtod in the "C" locale, which a test that read the user's separator
  // may have left changed.
  if (std::localeconv()->decimal_point[0] != '.') std::setlocale(LC_NUMERIC, "C");
  char* stop = nullptr;
  errno = 0;
  double value = std::strtod(plain.c_str(), &stop);
  if (stop != plain.c_str() + plain.size()) return std::nullopt;
  if (errno == ERANGE && std::isinf(value)) return std::nullopt;
  return value;
}

double fromBits(std::uint64_t bits) {
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

std::uint64_t bitsOf(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

// Doubles of every kind the writer meets, and the ones where a shortcut
// would go wrong.
std::vector<double> sampleDoubles() {
  std::mt19937_64 rng(20261220);
  std::vector<double> out;
  auto add = [&out](double x) {
    out.push_back(x);
    out.push_back(-x);
  };
  for (int i = 0; i < 60000; ++i) {
    double x = fromBits(rng());
    if (std::isfinite(x)) add(x);
  }
  for (int i = 0; i < 20000; ++i) {  // subnormals
    add(fromBits(rng() & ((std::uint64_t{1} << 52) - 1)));
  }
  std::uniform_int_distribution<std::int64_t> wide(0, std::int64_t{1} << 62);
  for (int i = 0; i < 20000; ++i) {  // integers, halves, quarters
    std::int64_t n = wide(rng) >> (rng() % 62);
    add(static_cast<double>(n));
    add(static_cast<double>(n) + 0.5);
    add(static_cast<double>(n % 100000) + 0.25);
  }
  // Short decimals and decimals of 15 to 17 digits, the 16-digit ones
  // ending in 5 (a tie of their shortest form) included.
  for (int i = 0; i < 40000; ++i) {
    int digits = 1 + static_cast<int>(rng() % 17);
    std::string text;
    for (int k = 0; k < digits; ++k) text += static_cast<char>('0' + rng() % 10);
    if (digits == 16 && i % 2 == 0) text.back() = '5';
    if (text[0] == '0') text[0] = '1';
    text.insert(1, ".");
    text += "e" + std::to_string(static_cast<int>(rng() % 80) - 40);
    add(std::strtod(text.c_str(), nullptr));
  }
  // Around the switch-over points and the ends of the range.
  for (double edge : {1e15, 1e-4, 1e-5, 1e14, 1.0, 10.0, 0.1,
                      999999999999999.5, 0.00009999999999999995,
                      std::numeric_limits<double>::max(),
                      std::numeric_limits<double>::min(),
                      std::numeric_limits<double>::denorm_min(), 5e-324,
                      2.2250738585072009e-308}) {
    double up = edge, down = edge;
    for (int k = 0; k < 50; ++k) {
      add(up);
      add(down);
      up = std::nextafter(up, std::numeric_limits<double>::infinity());
      down = std::nextafter(down, 0.0);
    }
  }
  for (int p = -323; p <= 308; ++p) {
    double x = std::pow(10.0, p);
    add(x);
    add(std::nextafter(x, 0.0));
    add(std::nextafter(x, 2 * x));
    add(9.999999999999995 * x);
    add(9.9999999999999995 * x);
  }
  return out;
}

TEST(NumberFormsDifferential, TextAndPrintFormsMatchTheRoundingOfToChars) {
  const std::vector<double> samples = sampleDoubles();
  for (char separator : {'.', ','}) {
    NumberFormat numbers(separator);
    int mismatches = 0;
    for (double x : samples) {
      std::string text = numbers.textForm(x);
      std::string print = numbers.printForm(x);
      if (text != referenceTextForm(x, separator) ||
          print != referencePrintForm(x, separator)) {
        ADD_FAILURE() << "bits 0x" << std::hex << bitsOf(x) << std::dec
                      << ": text \"" << text << "\" expected \""
                      << referenceTextForm(x, separator) << "\", print \""
                      << print << "\"";
        if (++mismatches == 20) return;
      }
    }
  }
}

TEST(NumberFormsDifferential, TextToDoubleMatchesStrtod) {
  std::mt19937_64 rng(7);
  // Texts built from the pieces of the grammar, and pieces that break it.
  const char* pieces[] = {"0", "1", "7", "9", "00", "123456789", "5",
                          "99999999999999999999", ".", ",", "e", "E", "+",
                          "-", " ", "\t", "x", "e308", "e-308", "e-324",
                          "e400", "e-400", "E+5", "0000000000000000000001"};
  std::vector<std::string> texts;
  for (int i = 0; i < 150000; ++i) {
    std::string t;
    int n = 1 + static_cast<int>(rng() % 6);
    for (int k = 0; k < n; ++k) t += pieces[rng() % std::size(pieces)];
    texts.push_back(t);
  }
  for (double x : sampleDoubles()) {
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, x);
    texts.emplace_back(buffer, r.ptr);
    texts.push_back(" " + NumberFormat('.').textForm(x) + "\t");
    texts.push_back(NumberFormat(',').textForm(x));
  }
  for (char separator : {'.', ','}) {
    NumberFormat numbers(separator);
    int mismatches = 0;
    for (const std::string& t : texts) {
      std::optional<double> got = numbers.textToDouble(t);
      std::optional<double> want = referenceTextToDouble(t, separator);
      bool same = got.has_value() == want.has_value() &&
                  (!got || bitsOf(*got) == bitsOf(*want));
      if (!same) {
        ADD_FAILURE() << '"' << t << "\" with " << separator << ": got "
                      << (got ? std::to_string(*got) : "nothing")
                      << ", expected "
                      << (want ? std::to_string(*want) : "nothing");
        if (++mismatches == 20) return;
      }
    }
  }
}

}  // namespace
}  // namespace remcalc
