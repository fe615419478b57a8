/*
 * Checks that doubles and 32-bit integers keep their value on the way to wire text and back, in
 * the XML Schema spellings. Tables pair a text with the value expected from the public functions,
 * one test sends random bit patterns through writer and reader, and one changes the process locale
 * around both. The out-of-range table also takes two of its texts from regression fixtures, so it
 * needs those to be present.
 */
#include "soap/wire_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <random>

#include "soap/test_support.h"

namespace soap {
namespace {

std::string wire(double v) {
  std::string s;
  appendWireDouble(s, v);
  return s;
}

TEST(WireNumberTest, WritesSchemaForms) {
  const double inf = std::numeric_limits<double>::infinity();
  struct {
    double value;
    const char* text;
  } cases[] = {
      {0.1, "0.1"},        {-2.5, "-2.5"},   {3, "3"},
      {1e300, "1e+300"},   {inf, "INF"},     {-inf, "-INF"},
      {std::nan(""), "NaN"}, {-0.0, "-0"},   {5e-324, "5e-324"},
  };
  // Comparing text rather than numbers is what shows the sign of -0.0, which equals 0.0 as a
  // double.
  for (auto& c : cases) EXPECT_EQ(wire(c.value), c.text);
}

TEST(WireNumberTest, ReadsSchemaFormsAndRejectsOthers) {
  const double inf = std::numeric_limits<double>::infinity();
  struct {
    const char* text;
    double value;
  } good[] = {{"1.5", 1.5},   {" \n-2.5E-300\t", -2.5e-300}, {"+7", 7},
              {"1.0E+300", 1e300}, {"INF", inf}, {"-INF", -inf},
              {".5", 0.5},    {"1e999", inf}, {"-1e999", -inf}, {"1e-999", 0}};
  for (auto& c : good) {
    auto v = parseWireDouble(c.text);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(*v, c.value) << c.text;
  }
  // NaN is unequal to itself, so it cannot be a row of the table above.
  EXPECT_TRUE(std::isnan(*parseWireDouble("NaN")));
  // "1.5abc" and "0x10" fail because reading stops before the end of the text; "--1" and "+-1"
  // because only one sign is stripped.
  for (const char* bad : {"", " ", "1,5", "inf", "nan", "Infinity", "0x10",
                          "1.5abc", "--1", "+-1", "NAN"})
    EXPECT_FALSE(parseWireDouble(bad)) << bad;
}

// Beyond the double range the value decides, not the exponent's sign: a
// long run of zeros or digits moves the magnitude as much as an exponent.
TEST(WireNumberTest, OutOfRangeMagnitudesFollowTheValue) {
  const double inf = std::numeric_limits<double>::infinity();
  // With 400 zeros after the point the 1 stands for 1e-401, so e+800 gives 1e399, which is
  // infinite, while e+390 gives 1e-11, which fits.
  const std::string zeros400(400, '0'), zeros500(500, '0');
  struct {
    std::string text;
    double value;
  } cases[] = {
      {testing::regression("wire_number/wire-tiny-without-exponent.txt"), 0},
      {testing::regression("wire_number/wire-huge-mantissa-negative-exponent.txt"), inf},
      {"0." + zeros400 + "1", 0},
      {"-0." + zeros400 + "1", -0.0},
      {"1" + zeros500 + "e-10", inf},
      {"-1" + zeros500 + ".5e-100", -inf},
      {"0." + zeros400 + "1e+800", inf},
      {"0." + zeros400 + "1e+390", 1e-11},  // in range after all
      {"1" + zeros500 + "e-490", 1e10},
      {"0.0000e99999999999999999999", 0},
      {"1e-99999999999999999999", 0},
      {"00000.00001e310", 1e305},
      {"3e-324", 5e-324},  // rounds up to the least subnormal
  };
  for (auto& c : cases) {
    ASSERT_FALSE(c.text.empty()) << "fixture missing";
    auto v = parseWireDouble(c.text);
    ASSERT_TRUE(v) << c.text.substr(0, 40);
    EXPECT_EQ(*v, c.value) << c.text.substr(0, 40);
    // EXPECT_EQ takes 0.0 and -0.0 as equal, so the sign needs its own check.
    EXPECT_EQ(std::signbit(*v), std::signbit(c.value)) << c.text.substr(0, 40);
  }
}

TEST(WireNumberTest, RoundTripsEveryDoubleExactly) {
  // The fixed seed makes a failure repeatable.
  std::mt19937_64 rng(42);
  for (int i = 0; i < 200000; ++i) {
    std::uint64_t bits = rng();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    // All NaNs are written as "NaN", so their payload bits cannot come back.
    if (std::isnan(v)) continue;
    auto back = parseWireDouble(wire(v));
    ASSERT_TRUE(back) << wire(v);
    ASSERT_EQ(std::memcmp(&*back, &v, sizeof v), 0) << wire(v);
  }
}

// A process locale with a decimal comma must not reach the wire.
TEST(WireNumberTest, IgnoresTheProcessLocale) {
  struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  std::locale previous = std::locale::global(std::locale(std::locale(), new Comma));
  std::string text = wire(2.5);
  auto back = parseWireDouble("2.5");
  // The locale is global state; it is put back before the checks so that later tests do not
  // inherit the comma.
  std::locale::global(previous);
  EXPECT_EQ(text, "2.5");
  EXPECT_EQ(back, std::optional<double>(2.5));
}

TEST(WireNumberTest, Int32Forms) {
  EXPECT_EQ(parseWireInt32("2147483647"), std::optional<std::int32_t>(2147483647));
  EXPECT_EQ(parseWireInt32(" -2147483648 "),
            std::optional<std::int32_t>(std::numeric_limits<std::int32_t>::min()));
  EXPECT_EQ(parseWireInt32("+12"), std::optional<std::int32_t>(12));
  // The integer reader stops at the point, so this goes through parseWireDouble.
  EXPECT_EQ(parseWireInt32("6.0"), std::optional<std::int32_t>(6));
  for (const char* bad : {"2147483648", "2.5", "abc", "", "1e10", "NaN"})
    EXPECT_FALSE(parseWireInt32(bad)) << bad;
}

}  // namespace
}  // namespace soap
