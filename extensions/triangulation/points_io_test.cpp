/*
 * Checks both point readers and the two writers on small literal inputs, comparing parsed
 * coordinates, exact error texts and output strings. The refused lines pin down which line number
 * is reported, blank lines included.
 */
#include "points_io.h"

#include <gtest/gtest.h>

namespace sweeptri {
namespace {

TEST(PointsIo, TextFormTakesOnePairPerLine) {
  Points p;
  std::string error;
  // One input mixes a CR LF end, an empty line, a tab, trailing blanks, a leading plus and a last
  // line without a line feed.
  ASSERT_TRUE(parseTextPoints("1 2\r\n\n  -3.5\t4e2  \n+0.25 -1e-3", p, error)) << error;
  EXPECT_EQ(p.x, (std::vector<double>{1, -3.5, 0.25}));
  EXPECT_EQ(p.y, (std::vector<double>{2, 400, -0.001}));
  // Each refused with the number of its first malformed line.
  const struct {
    const char* text;
    int line;
  } bad[] = {{"1 2\n3\n", 2},   {"1 2 3\n", 1},         {"1 x\n", 1},
             {"1,2\n", 1},      {"1 2\n4 5q\n", 2},    {"1 2\n+-4 .5\n", 2},
             {"+-inf 1\n", 1},  {"1 ++2\n", 1},         {"\n1 + 2\n", 2}};
  for (const auto& c : bad) {
    EXPECT_FALSE(parseTextPoints(c.text, p, error)) << c.text;
    EXPECT_EQ(error, "line " + std::to_string(c.line) + ": expected two numbers \"x y\"") << c.text;
  }
  EXPECT_FALSE(parseTextPoints("1 2\n3\n", p, error));
  EXPECT_EQ(error, "line 2: expected two numbers \"x y\"");
}

TEST(PointsIo, BinaryFormRoundTripsAndChecksItsSize) {
  const Points p{{1.5, -0.0, 1e300}, {2, 3, -4}};
  const std::string bytes = binaryPoints(p);
  ASSERT_EQ(bytes.size(), 48u);
  // 1.5 has the bits 0x3ff8000000000000, so its top byte comes last of the eight.
  EXPECT_EQ(static_cast<unsigned char>(bytes[7]), 0x3f);  // 1.5 little-endian: 00 .. 00 f8 3f
  Points back;
  std::string error;
  ASSERT_TRUE(parseBinaryPoints(bytes, back, error));
  EXPECT_EQ(back.x, p.x);
  EXPECT_EQ(back.y, p.y);
  // 40 bytes hold two points and half of a third: 40 % 16 is 8.
  EXPECT_FALSE(parseBinaryPoints(bytes.substr(0, 40), back, error));
}

TEST(PointsIo, RowsAreWrittenOnePerLine) {
  const std::vector<double> columns{3, 1, 2, 4, 1, 5};  // rows (3 2 1) and (1 4 5)
  EXPECT_EQ(formatRows(columns, 2), "3 2 1\n1 4 5\n");
  EXPECT_EQ(formatRows({}, 0), "");
}

}  // namespace
}  // namespace sweeptri
