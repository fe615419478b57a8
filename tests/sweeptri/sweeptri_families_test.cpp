// Every point family (testing/point_families.h) at scale through the
// module: the rows are exactly a Delaunay triangulation of the points, by
// the independent exact check. Not timed; the benchmark measures the time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mex_host.h"
#include "testing/delaunay_check.h"
#include "testing/point_families.h"

#ifndef SWEEPTRI_FAMILY_POINTS
// The guard lets a build define another size on the compiler command line; all families then run
// at that size.
#define SWEEPTRI_FAMILY_POINTS 100000
#endif

namespace {

using orovela::mexhost::Array;
using sweeptri::checker::Row;

class Family : public testing::TestWithParam<std::string> {};

TEST_P(Family, RowsAreExactlyDelaunay) {
  const auto points = sweeptri::families::generate(GetParam(), SWEEPTRI_FAMILY_POINTS, 20261221);
  const std::size_t n = points.x.size();
  const std::vector<Array> inputs{Array::doubleMatrix(n, 1, points.x),
                                  Array::doubleMatrix(n, 1, points.y)};
  const auto result = orovela::mexhost::call("sweeptri", 1, inputs);
  // A fatal assertion, because a failed call must end the test before outputs[0] is read below.
  ASSERT_TRUE(result.ok()) << result.error.value_or("");
  const auto values = result.outputs[0].real();
  const std::size_t k = result.outputs[0].rows();
  std::vector<Row> rows(k);
  for (std::size_t r = 0; r < k; ++r) {
    // The output is a k by 3 matrix stored column by column, so with k = 4 the corner c = 1 of row
    // r = 2 is values[6]. Subtracting 1 turns the module's 1-based point numbers into 0-based
    // ones.
    for (int c = 0; c < 3; ++c) rows[r][c] = static_cast<int>(values[r + c * k]) - 1;
  }
  EXPECT_EQ(sweeptri::checker::checkDelaunay(points.x, points.y, rows), "");
}

// A family added to all() gets its own test without a change here.
std::vector<std::string> familyNames() {
  std::vector<std::string> names;
  for (const auto& family : sweeptri::families::all()) names.push_back(family.name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(AtScale, Family, testing::ValuesIn(familyNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, and they must be unique, so two families may not differ only
                           // in '-' against '_'.
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

}  // namespace
