/*
 * Checks the number forms against expected values written out by hand, from rounding and the text,
 * print and integer forms to the two text readers and a grid block's element count. The
 * table-driven tests use EXPECT and stream the input into the message, so one wrong row is named
 * and the rows after it still run. ASSERT is kept for conditions that the following lines depend
 * on. Two tests need something from outside: a fixture file below REGRESSION_DIR, and a comma
 * locale announced by REMCALC_COMMA_LOCALE.
 */
#include "common/number_forms.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>

namespace remcalc {
namespace {

// Serves only as an input: NaN is unequal to itself, so EXPECT_EQ could not match it as an
// expected value.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(NumberForms, RoundHalfEven) {
  struct Case { double in, out; } cases[] = {
      {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2},
      {2.4999, 2}, {2.5001, 3}, {-0.4, -0.0}, {7, 7}};
  // Doubles compare with ==, under which -0.0 equals 0, so the -0.4 row checks the value and not
  // the sign of the zero.
  for (const Case& c : cases) EXPECT_EQ(roundHalfEven(c.in), c.out) << c.in;
}

TEST(NumberForms, TextForm) {
  // The choice between plain and E notation follows the rounding to 15 digits: 999999999999999.9
  // is below 1E+15 but rounds up to it, and so is expected as "1E+15".
  struct Case { double in; const char* point; const char* comma; } cases[] = {
      {3, "3", "3"},
      {-3, "-3", "-3"},
      {0, "0", "0"},
      {-0.0, "0", "0"},
      {2.5, "2.5", "2,5"},
      {-0.125, "-0.125", "-0,125"},
      {0.1, "0.1", "0,1"},
      {1.0 / 3, "0.333333333333333", "0,333333333333333"},
      {2.0 / 3, "0.666666666666667", "0,666666666666667"},
      {123456789012345, "123456789012345", "123456789012345"},
      {1234567890123456, "1.23456789012346E+15", "1,23456789012346E+15"},
      {1e15, "1E+15", "1E+15"},
      {999999999999999.9, "1E+15", "1E+15"},
      {100, "100", "100"},
      {0.0001, "0.0001", "0,0001"},
      {0.00001, "1E-05", "1E-05"},
      {-1.5e-7, "-1.5E-07", "-1,5E-07"},
      {1.5e300, "1.5E+300", "1,5E+300"},
      {kNaN, "NaN", "NaN"},
      {kInf, "Inf", "Inf"},
      {-kInf, "-Inf", "-Inf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberFormat('.').textForm(c.in), c.point) << c.point;
    EXPECT_EQ(NumberFormat(',').textForm(c.in), c.comma) << c.comma;
  }
}

TEST(NumberForms, PrintAndIntegerForms) {
  NumberFormat point('.'), comma(',');
  EXPECT_EQ(point.printForm(2.5), " 2.5 ");
  EXPECT_EQ(point.printForm(-2.5), "-2.5 ");
  EXPECT_EQ(point.printForm(0), " 0 ");
  // -0.0 is not less than zero, so its sign position holds a blank.
  EXPECT_EQ(point.printForm(-0.0), " 0 ");
  EXPECT_EQ(point.printForm(1e20), " 1E+20 ");
  EXPECT_EQ(comma.printForm(-0.5), "-0,5 ");
  EXPECT_EQ(integerForm(0), "0");
  // 2147483648 does not fit a 32-bit int, so the smallest value is spelled as a difference that
  // stays within int.
  EXPECT_EQ(integerForm(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(integerForm(42), "42");
}

TEST(NumberForms, TextToDouble) {
  // The separator belongs to the row because it decides whether a text is a number: "2,5" is 2.5
  // with a comma and nothing with a point.
  struct Case { const char* text; char sep; std::optional<double> value; };
  const Case cases[] = {
      {"2.5", '.', 2.5},
      {"  -2.5\t", '.', -2.5},
      {"+7", '.', 7},
      {".5", '.', 0.5},
      {"5.", '.', 5},
      {"1e3", '.', 1000},
      {"1,5E-2", ',', 0.015},
      {"2,5", ',', 2.5},
      {"2,5", '.', std::nullopt},
      {"2.5", ',', std::nullopt},  // the other separator is not accepted
      {"1.000,5", ',', std::nullopt},
      {"", '.', std::nullopt},
      {"   ", '.', std::nullopt},
      {"abc", '.', std::nullopt},
      {"1 2", '.', std::nullopt},
      {"1e", '.', std::nullopt},
      {".", '.', std::nullopt},
      {"-", '.', std::nullopt},
      {"0x10", '.', std::nullopt},
      {"inf", '.', std::nullopt},
      {"nan", '.', std::nullopt},
      {"1e400", '.', std::nullopt},
      {"1e-400", '.', 0},
  };
  for (const Case& c : cases) {
    // An empty optional equals only another empty one, so this one comparison covers both cases: a
    // rejected text that came back as 0 would fail.
    EXPECT_EQ(NumberFormat(c.sep).textToDouble(c.text), c.value)
        << '"' << c.text << "\" with " << c.sep;
  }
}

TEST(NumberForms, TextToInteger) {
  // The range applies after rounding: 2147483647.4 becomes 2147483647 and fits, while 2147483647.5
  // is a tie whose even neighbour, 2147483648, is one too large.
  struct Case { const char* text; std::optional<std::int32_t> value; };
  const Case cases[] = {
      {"3", 3},           {"2.5", 2},          {"3.5", 4},
      {"-2.5", -2},       {"0.49", 0},         {" 12 ", 12},
      {"2147483647", 2147483647},              {"2147483647.4", 2147483647},
      {"2147483647.5", std::nullopt},          {"2147483648", std::nullopt},
      {"-2147483648", -2147483647 - 1},        {"-2147483649", std::nullopt},
      {"1e10", std::nullopt}, {"x", std::nullopt}, {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberFormat('.').textToInteger(c.text), c.value) << c.text;
  }
}

TEST(NumberForms, ElementCount) {
  using enum ProductRule;
  struct Case { ProductRule rule; double rows, cols; std::optional<std::int32_t> e; };
  // The failing rows differ in cause: 65536 x 65536 is 4294967296, -2147483648 x -1 is one above
  // the largest value, and infinity times 0 is NaN.
  const Case cases[] = {
      {rounded, 2.5, 1, 2},   {rounded, 3.5, 1, 4},   {rounded, 2, 3, 6},
      {floored, 2.5, 1, 2},   {floored, 3.5, 1, 3},   {floored, -0.5, 1, -1},
      {rounded, 0, 5, 0},     {rounded, -2, 3, -6},   {integer, 2, 3, 6},
      {integer, 65536, 65536, std::nullopt},         // beyond 32 bits
      {integer, -2147483648.0, -1, std::nullopt},
      {rounded, kNaN, 1, std::nullopt},  {rounded, kInf, 0, std::nullopt},
      {floored, 1e10, 1, std::nullopt},  {rounded, 2147483647, 1, 2147483647},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(elementCount(c.rule, c.rows, c.cols), c.e)
        << static_cast<int>(c.rule) << ": " << c.rows << " x " << c.cols;
  }
}

// Run by CTest with LOCPATH and LC_ALL naming a generated es_ES locale.
// Every number written reads back as a finite double. Rounded to 15
// digits, DBL_MAX and the doubles just below it would be written as
// 1.79769313486232E+308, beyond the range; they are rounded toward zero.
TEST(NumberForms, WrittenNumbersNearTheRangeEndReadBack) {
  std::ifstream fixture(std::string(REGRESSION_DIR) + "/textform/textform-dblmax.bin",
                        std::ios::binary);
  unsigned char bytes[8] = {};
  ASSERT_TRUE(fixture.read(reinterpret_cast<char*>(bytes), 8));
  std::uint64_t bits = 0;
  // The file holds the lowest byte first. Shifting from byte 7 down to byte 0 builds the same
  // value whatever the byte order of the machine.
  for (int k = 7; k >= 0; --k) bits = bits << 8 | bytes[k];
  double dblMax;
  std::memcpy(&dblMax, &bits, sizeof dblMax);
  ASSERT_EQ(dblMax, std::numeric_limits<double>::max());
  EXPECT_EQ(NumberFormat('.').textForm(dblMax), "1.79769313486231E+308");
  EXPECT_EQ(NumberFormat(',').printForm(-dblMax), "-1,79769313486231E+308 ");

  for (char separator : {'.', ','}) {
    const NumberFormat numbers(separator);
    double x = dblMax;
    // Each step moves to the next double toward zero, so the loop covers the largest double and
    // the 199 just below it.
    for (int k = 0; k < 200; ++k, x = std::nextafter(x, 0.0)) {
      for (double v : {x, -x}) {
        const std::string text = numbers.textForm(v);
        const std::string print = numbers.printForm(v);
        // The print form has a blank at its end, and one in front when positive, so this also
        // checks that the reader skips them.
        for (const std::string& written : {text, print}) {
          std::optional<double> back = numbers.textToDouble(written);
          ASSERT_TRUE(back) << written;
          // Needed beside the upper bound below: for the largest double, that bound itself
          // overflows to infinity and would accept an infinite result.
          EXPECT_TRUE(std::isfinite(*back)) << written;
          // Cutting to 15 digits moves a value near 1.79E+308 by less than 1E+294, a relative
          // change of about 5.6E-15, which is within the 1E-14 allowed.
          EXPECT_LE(std::fabs(*back), std::fabs(v) * (1 + 1e-14)) << written;
          EXPECT_GE(std::fabs(*back), std::fabs(v) * (1 - 1e-14)) << written;
        }
      }
    }
  }
}

TEST(CommaLocale, SeparatorComesFromTheEnvironment) {
  if (std::getenv("REMCALC_COMMA_LOCALE") == nullptr) {
    GTEST_SKIP() << "needs the generated es_ES locale (see CMakeLists.txt)";
  }
  // setlocale returns null when it cannot set the locale. Once the variable is set, a missing
  // locale is therefore a failure and not a skip.
  ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr)
      << "the es_ES locale could not be generated (localedef)";
  NumberFormat numbers = NumberFormat::fromEnvironment(CodePage::windows1252());
  ASSERT_EQ(numbers.decimalSeparator(), ',');
  EXPECT_EQ(numbers.textToDouble("-1,25"), -1.25);
  EXPECT_EQ(numbers.textToInteger("2,5"), 2);
  EXPECT_EQ(numbers.textForm(1234.5), "1234,5") << "no group separator";
  EXPECT_EQ(numbers.printForm(0.5), " 0,5 ");
}

}  // namespace
}  // namespace remcalc
