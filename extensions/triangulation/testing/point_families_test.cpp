// The point families: the promised count of distinct finite points, the
// same points for the same seed, and the geometry each family is named for.
#include "testing/point_families.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "exact_predicates.h"

namespace sweeptri::families {
namespace {

TEST(PointFamilies, EveryFamilyGivesExactlyNDistinctFinitePoints) {
  for (const Family& family : all()) {
    for (std::size_t n : {0, 1, 2, 3, 17, 1000, 4099}) {
      const Points p = generate(family.name, n, 5);
      ASSERT_EQ(p.x.size(), n) << family.name;
      ASSERT_EQ(p.y.size(), n) << family.name;
      std::set<std::pair<double, double>> seen;
      for (std::size_t i = 0; i < n; ++i) {
        ASSERT_TRUE(std::isfinite(p.x[i]) && std::isfinite(p.y[i])) << family.name << " " << i;
        seen.insert({p.x[i], p.y[i]});
      }
      EXPECT_EQ(seen.size(), n) << family.name << " has duplicates at n = " << n;
    }
  }
}

TEST(PointFamilies, SameSeedSamePointsAndUnknownNamesRefused) {
  for (const Family& family : all()) {
    const Points a = generate(family.name, 500, 11), b = generate(family.name, 500, 11);
    EXPECT_EQ(a.x, b.x) << family.name;
    EXPECT_EQ(a.y, b.y) << family.name;
  }
  EXPECT_NE(generate("uniform", 10, 1).x, generate("uniform", 10, 2).x);
  EXPECT_THROW(generate("no-such-family", 10, 1), std::invalid_argument);
}

// The families are only worth their names if the degeneracies are really
// there, exactly where exactness is promised.
TEST(PointFamilies, DegeneraciesAreWhereTheNamesSayTheyAre) {
  const Points ns = generate("ns-lines", 1000, 3);
  EXPECT_EQ(std::set<double>(ns.x.begin(), ns.x.end()).size(), 10u);
  const Points ew = generate("ew-tracks", 999, 3);
  EXPECT_EQ(std::set<double>(ew.y.begin(), ew.y.end()).size(), 3u);
  for (std::size_t i = 1; i < 333; ++i) EXPECT_EQ(ew.x[i] - ew.x[i - 1], 1.0);

  // Every four of one circle are exactly co-circular.
  const Points c = generate("cocircular", 2000, 3);
  for (std::size_t i = 3; i < c.x.size(); i += 97) {
    EXPECT_EQ(incircle(c.x[0], c.y[0], c.x[1], c.y[1], c.x[2], c.y[2], c.x[i], c.y[i]), 0) << i;
  }
  // Across a circle the circles are different: more than 78732 points.
  const Points two = generate("cocircular", 80000, 3);
  EXPECT_GT(two.x.back(), 1e13);

  // 1-ulp jitter: every coordinate within one unit in the last place of the
  // grid value, and both directions used.
  const Points jx = generate("jitter-x", 400, 3);
  int up = 0, down = 0;
  for (std::size_t i = 0; i < 400; ++i) {
    const double grid = 437000 + 5.0 * static_cast<double>(i % 20);
    EXPECT_TRUE(jx.x[i] == grid || jx.x[i] == std::nextafter(grid, 0) ||
                jx.x[i] == std::nextafter(grid, 1e9)) << i;
    up += jx.x[i] > grid;
    down += jx.x[i] < grid;
    EXPECT_EQ(jx.y[i], 4478000 + 5.0 * static_cast<double>(i / 20));
  }
  EXPECT_GT(up, 50);
  EXPECT_GT(down, 50);

  // The round trip leaves the grid off by a few units in the last place.
  const Points rg = generate("reprojected-grid", 400, 3);
  int off = 0;
  for (std::size_t i = 0; i < 400; ++i) {
    const double gx = 500000 + 5.0 * static_cast<double>(i % 20);
    const double gy = 4400000 + 5.0 * static_cast<double>(i / 20);
    EXPECT_LT(std::fabs(rg.x[i] - gx), 1e-8) << i;
    EXPECT_LT(std::fabs(rg.y[i] - gy), 1e-8) << i;
    off += rg.x[i] != gx || rg.y[i] != gy;
  }
  EXPECT_GT(off, 100);

  const Points tiny = generate("tiny-spread", 10000, 3);
  const auto [xl, xh] = std::minmax_element(tiny.x.begin(), tiny.x.end());
  EXPECT_LT(*xh - *xl, 3e-8);
  EXPECT_NEAR(*xl, 1e6, 1e-7);

  // The parabola's extra points lie strictly above it.
  const Points par = generate("parabola", 1000, 3);
  for (std::size_t i = 0; i < 1000; ++i) {
    const double above = par.y[i] - par.x[i] * par.x[i];
    EXPECT_TRUE(i < 984 ? std::fabs(above) < 1e-15 : above > 0.01) << i;
  }
}

}  // namespace
}  // namespace sweeptri::families
