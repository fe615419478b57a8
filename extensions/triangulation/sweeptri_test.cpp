// The sweeptri module through the embedded host: argument checks and their
// order, the worked examples, trimming, degenerate and hostile input, and
// the independence of calls and of the input order.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "mex_host.h"
#include "testing/delaunay_check.h"

namespace {

using orovela::mexhost::Array;
using orovela::mexhost::CallResult;
using Row = std::array<int, 3>;

constexpr const char* kCollinear =
    "Degenerate case: collinear points. Possible incorrect triangulation.";

Array column(const std::vector<double>& values) {
  return Array::doubleMatrix(values.size(), 1, values);
}

CallResult triangulate(const std::vector<double>& x, const std::vector<double>& y,
                       bool sorted = false) {
  std::vector<Array> inputs{column(x), column(y)};
  if (sorted) inputs.push_back(Array::text("sorted"));
  return orovela::mexhost::call("sweeptri", 1, inputs);
}

std::vector<Row> rowsOf(const Array& result) {
  EXPECT_EQ(result.cols(), 3u);
  const auto values = result.real();
  const std::size_t k = result.rows();
  std::vector<Row> rows(k);
  for (std::size_t r = 0; r < k; ++r) {
    for (std::size_t c = 0; c < 3; ++c) rows[r][c] = static_cast<int>(values[r + c * k]);
  }
  return rows;
}

std::vector<Row> rowsOrFail(const CallResult& result) {
  EXPECT_TRUE(result.ok()) << result.error.value_or("");
  if (!result.ok()) return {};
  return rowsOf(result.outputs[0]);
}

struct PointSet {
  std::vector<double> x, y;
};

PointSet uniform(std::size_t n, unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> u(0, 1);
  PointSet p;
  for (std::size_t i = 0; i < n; ++i) {
    p.x.push_back(u(random));
    p.y.push_back(u(random));
  }
  return p;
}

double cross(const PointSet& p, const Row& r) {
  const auto i = r[0] - 1, j = r[1] - 1, k = r[2] - 1;
  return (p.x[j] - p.x[i]) * (p.y[k] - p.y[i]) - (p.y[j] - p.y[i]) * (p.x[k] - p.x[i]);
}

TEST(SweeptriArguments, ChecksRunInOrderWithTheirOwnMessages) {
  const Array x3 = column({0, 1, 0.5});
  const Array y3 = column({0, 0, 1});
  const Array y4 = column({0, 0, 1, 2});
  struct Case {
    const char* what;
    int nlhs;
    std::vector<Array> inputs;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"no input", 1, {}, "Wrong number of input parameters."},
      {"one input, two outputs", 2, {x3}, "Wrong number of input parameters."},
      {"four inputs", 1, {x3, y3, Array::text("sorted"), x3}, "Wrong number of input parameters."},
      {"two outputs", 2, {x3, y3}, "Too many output arguments."},
      {"two outputs, sizes differ", 2, {x3, y4}, "Too many output arguments."},
      {"4 and 5 elements", 1, {column({1, 2, 3, 4}), column({1, 2, 3, 4, 5})},
       "X and Y must be the same size."},
      {"sizes differ, bad third", 1, {x3, y4, Array::text("nope")}, "X and Y must be the same size."},
      {"capital S", 1, {x3, y3, Array::text("Sorted")},
       "Third input parameter must be the string 'sorted'"},
      {"four letters", 1, {x3, y3, Array::text("sort")},
       "Third input parameter must be the string 'sorted'"},
      {"trailing blank", 1, {x3, y3, Array::text("sorted ")},
       "Third input parameter must be the string 'sorted'"},
      {"a number", 1, {x3, y3, Array::scalar(1)}, "Third input parameter must be the string 'sorted'"},
      {"uint8 text", 1, {x3, y3, Array::uint8Matrix(1, 6, std::vector<std::uint8_t>{'s', 'o', 'r', 't', 'e', 'd'})},
       "Third input parameter must be the string 'sorted'"},
      {"duplicate apart", 1, {column({0, 1, 0.5, 0}), column({0, 0, 1, 0})}, "x-y data must be unique"},
      {"neighbours, sorted", 1, {column({0, 1, 1, 0.5}), column({0, 0, 0, 1}), Array::text("sorted")},
       "x-y data must be unique"},
      {"NaN", 1, {column({0, 1, NAN}), y3}, "X and Y must be finite."},
      {"infinity", 1, {x3, column({0, -INFINITY, 1})}, "X and Y must be finite."},
      {"uint8 X", 1, {Array::uint8Matrix(1, 3, std::vector<std::uint8_t>{0, 1, 2}), y3},
       "X and Y must be double arrays."},
      {"char Y", 1, {x3, Array::text("abc")}, "X and Y must be double arrays."},
  };
  for (const Case& c : cases) {
    const auto result = orovela::mexhost::call("sweeptri", c.nlhs, c.inputs);
    EXPECT_EQ(result.error.value_or("<no error>"), c.message) << c.what;
  }
}

TEST(SweeptriResult, WorkedExamplesAndTrimming) {
  // Three points: the 106 x 3 result is trimmed to its one row.
  EXPECT_EQ(rowsOrFail(triangulate({0, 1, 0.5}, {0, 0, 1})), (std::vector<Row>{{3, 2, 1}}));
  // Shapes do not matter, only the element counts.
  const auto shaped = orovela::mexhost::call(
      "sweeptri", 1,
      {Array::doubleMatrix(1, 3, std::vector<double>{0, 1, 0.5}), column({0, 0, 1})});
  EXPECT_EQ(rowsOrFail(shaped), (std::vector<Row>{{3, 2, 1}}));
  // Of a complex array only the real part is read.
  const auto complex = orovela::mexhost::call(
      "sweeptri", 1,
      {Array::complexMatrix(3, 1, std::vector<double>{0, 1, 0.5}, std::vector<double>{9, 9, 9}),
       column({0, 0, 1})});
  EXPECT_EQ(rowsOrFail(complex), (std::vector<Row>{{3, 2, 1}}));
  // With no output requested the result still goes to the first output.
  const auto unasked = orovela::mexhost::call("sweeptri", 0, {column({0, 1, 0.5}), column({0, 0, 1})});
  ASSERT_TRUE(unasked.ok());
  EXPECT_EQ(rowsOf(unasked.outputs[0]), (std::vector<Row>{{3, 2, 1}}));

  // Fewer than three points: an empty 0 x 3 result, no warning.
  for (std::size_t n = 0; n < 3; ++n) {
    const std::vector<double> x(n, 0.0), y = {0.0, 1.0};
    const auto result = triangulate(x, std::vector<double>(y.begin(), y.begin() + n));
    ASSERT_TRUE(result.ok()) << n;
    EXPECT_EQ(result.outputs[0].rows(), 0u);
    EXPECT_EQ(result.outputs[0].cols(), 3u);
    EXPECT_TRUE(result.warnings.empty());
  }
}

TEST(SweeptriResult, CollinearAndGridPointsWarnOnce) {
  // Points on one line, horizontal, vertical and slanted: no triangle.
  for (const PointSet& line : {PointSet{{0, 1, 2, 3, 4}, {0, 0, 0, 0, 0}},
                               PointSet{{2, 2, 2, 2}, {0, 1, 3, 7}},
                               PointSet{{0, 1, 2, 3, 4, 5}, {0, 2, 4, 6, 8, 10}}}) {
    const auto result = triangulate(line.x, line.y);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.outputs[0].rows(), 0u);
    EXPECT_EQ(result.warnings, std::vector<std::string>{kCollinear});
  }
  // The 3 x 3 grid of spacing 1: eight clockwise rows, one warning.
  PointSet grid;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      grid.x.push_back(i);
      grid.y.push_back(j);
    }
  }
  const auto result = triangulate(grid.x, grid.y);
  const auto rows = rowsOrFail(result);
  EXPECT_EQ(rows.size(), 8u);
  EXPECT_EQ(result.warnings, std::vector<std::string>{kCollinear});
  for (const Row& r : rows) EXPECT_LT(cross(grid, r), 0.0);
}

TEST(SweeptriResult, InputOrderAndRepeatedCallsDoNotMatter) {
  const PointSet p = uniform(3000, 11);
  const auto first = rowsOrFail(triangulate(p.x, p.y));
  ASSERT_EQ(first.size(), rowsOrFail(triangulate(p.x, p.y)).size());
  EXPECT_EQ(rowsOrFail(triangulate(p.x, p.y)), first);

  // Point i of the shuffled input is point perm[i] of the original.
  std::vector<int> perm(p.x.size());
  std::iota(perm.begin(), perm.end(), 0);
  std::shuffle(perm.begin(), perm.end(), std::mt19937(5));
  PointSet shuffled;
  std::vector<int> newIndexOf(perm.size());
  for (std::size_t i = 0; i < perm.size(); ++i) {
    shuffled.x.push_back(p.x[perm[i]]);
    shuffled.y.push_back(p.y[perm[i]]);
    newIndexOf[perm[i]] = static_cast<int>(i);
  }
  std::vector<Row> mapped = first;
  for (Row& r : mapped) {
    for (int& v : r) v = newIndexOf[v - 1] + 1;
  }
  EXPECT_EQ(rowsOrFail(triangulate(shuffled.x, shuffled.y)), mapped);

  // The same points given in the module's own order with "sorted".
  std::vector<int> order(p.x.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    return p.y[a] < p.y[b] || (p.y[a] == p.y[b] && p.x[a] < p.x[b]);
  });
  PointSet sorted;
  std::vector<int> sortedIndexOf(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    sorted.x.push_back(p.x[order[i]]);
    sorted.y.push_back(p.y[order[i]]);
    sortedIndexOf[order[i]] = static_cast<int>(i);
  }
  std::vector<Row> mappedSorted = first;
  for (Row& r : mappedSorted) {
    for (int& v : r) v = sortedIndexOf[v - 1] + 1;
  }
  EXPECT_EQ(rowsOrFail(triangulate(sorted.x, sorted.y, true)), mappedSorted);
}

TEST(SweeptriResult, WarningStateDoesNotCarryIntoTheNextCall) {
  const PointSet line{{0, 1, 2}, {0, 0, 0}};
  for (int call = 0; call < 2; ++call) {
    EXPECT_EQ(triangulate(line.x, line.y).warnings, std::vector<std::string>{kCollinear});
    EXPECT_TRUE(triangulate({0, 1, 0.5}, {0, 0, 1}).warnings.empty());
  }
}

// The rows are exactly a Delaunay triangulation (sweeptri_checker).
void expectDelaunay(const PointSet& p, const CallResult& result, const std::string& what) {
  const auto rows = rowsOrFail(result);
  std::vector<sweeptri::checker::Row> zeroBased;
  for (const Row& r : rows) zeroBased.push_back({r[0] - 1, r[1] - 1, r[2] - 1});
  EXPECT_EQ(sweeptri::checker::checkDelaunay(p.x, p.y, zeroBased), "") << what;
}

// "sorted" for points out of that order: the module orders them as without
// the promise, so the call is the one without it (rows, or the duplicate
// error for duplicates anywhere).
TEST(SweeptriHostileInput, BrokenSortedPromiseIsOrderedAsWithoutIt) {
  const PointSet random = uniform(2000, 3);
  PointSet descending = random;
  std::sort(descending.y.begin(), descending.y.end(), std::greater<>());
  PointSet doubled = random;
  doubled.x.insert(doubled.x.end(), random.x.begin(), random.x.end());
  doubled.y.insert(doubled.y.end(), random.y.begin(), random.y.end());
  PointSet grid;
  for (int i = 0; i < 40; ++i) {
    for (int j = 0; j < 40; ++j) {
      grid.x.push_back(i * 0.1);
      grid.y.push_back(j * 0.1);
    }
  }
  std::shuffle(grid.x.begin(), grid.x.end(), std::mt19937(1));
  struct Case {
    const char* what;
    PointSet points;
  };
  const std::vector<Case> cases = {
      {"unsorted", random},
      {"descending y", descending},
      {"hidden duplicates", doubled},
      {"hidden duplicates, small", {{0, 1, 0, 0.5, 1}, {0, 0, 0, 1, 0}}},
      {"scrambled grid", grid},
      // Found by fuzzing: once gave the row 1 1 2.
      {"four points", {{11.000000953674316, 0, 1, 4}, {13, 0, 12, 2}}},
  };
  for (const Case& c : cases) {
    const auto promised = triangulate(c.points.x, c.points.y, true);
    const auto plain = triangulate(c.points.x, c.points.y);
    EXPECT_EQ(promised.error, plain.error) << c.what;
    if (!plain.ok()) continue;
    EXPECT_EQ(rowsOf(promised.outputs[0]), rowsOf(plain.outputs[0])) << c.what;
    expectDelaunay(c.points, plain, c.what);
  }
}

TEST(SweeptriResult, DegenerateAndExtremeSetsAreExactlyDelaunay) {
  PointSet mixed = uniform(2000, 3);
  mixed.x.insert(mixed.x.end(), {1e300, -1e300, 1e-300, 2e-300, 0x1p-1074});
  mixed.y.insert(mixed.y.end(), {1e300, 3e299, 0, 0, 0x1p-1070});
  PointSet grid, circle;
  for (int i = 0; i < 40; ++i) {
    for (int j = 0; j < 40; ++j) {
      grid.x.push_back(i * 0.1);
      grid.y.push_back(j * 0.1);
    }
  }
  for (int i = 0; i < 64; ++i) {
    circle.x.push_back(std::cos(i * M_PI / 32));
    circle.y.push_back(std::sin(i * M_PI / 32));
  }
  const std::vector<std::pair<const char*, PointSet>> cases = {
      {"mixed magnitudes", mixed},
      {"grid", grid},
      {"circle", circle},
      {"octagon", {{1, 2, 3, 3, 2, 1, 0, 0}, {0, 0, 1, 2, 3, 3, 2, 1}}},
      {"square with its centre", {{0, 1, 1, 0, 0.5}, {0, 0, 1, 1, 0.5}}},
      {"points on a hull edge", {{0, 1, 2, 3, 1.5}, {0, 0, 0, 0, 1e-300}}},
  };
  for (const auto& [what, p] : cases) expectDelaunay(p, triangulate(p.x, p.y), what);
}

// Far from 1 the geometry's squares would overflow or underflow; the result
// is that of the same configuration at ordinary magnitude.
TEST(SweeptriResult, HugeAndTinyCoordinatesTriangulateAsAtOrdinaryScale) {
  const PointSet p = uniform(2000, 21);
  const auto reference = rowsOrFail(triangulate(p.x, p.y));
  for (double scale : {0x1p1000, 0x1p-1000, 0x1p300}) {
    PointSet scaled = p;
    for (double& v : scaled.x) v *= scale;
    for (double& v : scaled.y) v *= scale;
    EXPECT_EQ(rowsOrFail(triangulate(scaled.x, scaled.y)), reference) << scale;
  }
  for (double scale : {1e300, 1e-300, 1e154}) {
    PointSet scaled = p;
    for (double& v : scaled.x) v *= scale;
    for (double& v : scaled.y) v *= scale;
    const auto rows = rowsOrFail(triangulate(scaled.x, scaled.y));
    EXPECT_EQ(rows.size(), reference.size()) << scale;
    for (const Row& r : rows) EXPECT_LT(cross(p, r), 0.0) << scale;
  }
}

// Points times any power of two that keeps them normal give the same rows
// in the same order, also for a set whose squares underflow at its own
// scale: eight points on a lattice of step 1e-300 (with (0, 1e-300)) among
// eight of magnitude about 1, spanning 2^998. Their squares underflow at
// their own scale, and the scaled sets used to be brought to another scale
// than the set itself, so the sweep's rows came in another order.
TEST(SweeptriResult, PowerOfTwoMultiplesGiveTheSameRows) {
  const double t = 1e-300;
  const PointSet p = {{0, -4 * t, -3 * t, 2 * t, -1.9787474510235676, 1.8405084008699983, -1.3340620908348213,
                       1.469836377076073, 0.47170473985232464, -3 * t, 1.047701710377544, -0.36739578010194407,
                       3 * t, -1.4710365831323013, -4 * t, 4 * t},
                      {t, -2 * t, t, 4 * t, 1.094374812110697, -1.336574230420358, -0.7453945290601856,
                       -0.4422507536529241, -0.2206572554499142, -t, -1.7122730571398912, -1.271697344888885,
                       -t, 1.8893491587461453, -t, -4 * t}};
  const auto reference = rowsOrFail(triangulate(p.x, p.y));
  ASSERT_FALSE(reference.empty());
  for (double scale : {0x1p1000, 0x1p700, 0x1p3, 0x1p-20}) {
    PointSet scaled = p;
    for (double& v : scaled.x) v *= scale;
    for (double& v : scaled.y) v *= scale;
    EXPECT_EQ(rowsOrFail(triangulate(scaled.x, scaled.y)), reference) << scale;
  }
}

// Many small sets on a coarse integer lattice (collinear and co-circular
// runs), given in random order: exactly Delaunay; with "sorted" and
// duplicates kept, the same as the call without the promise.
TEST(SweeptriHostileInput, RandomDegenerateSetsAreExactlyDelaunay) {
  std::mt19937 random(99);
  for (int trial = 0; trial < 3000; ++trial) {
    const int wanted = static_cast<int>(random() % 40);
    const int span = 1 + static_cast<int>(random() % 7);
    const bool sorted = trial % 2 == 0;  // otherwise duplicates are left out
    PointSet p;
    std::set<std::pair<double, double>> seen;
    for (int i = 0; i < wanted; ++i) {
      const double x = static_cast<double>(random() % span), y = static_cast<double>(random() % span);
      if (!sorted && !seen.insert({x, y}).second) continue;
      p.x.push_back(x);
      p.y.push_back(y);
    }
    const std::string what = "trial " + std::to_string(trial);
    if (sorted) {
      const auto promised = triangulate(p.x, p.y, true);
      const auto plain = triangulate(p.x, p.y);
      ASSERT_EQ(promised.error, plain.error) << what;
      if (plain.ok()) {
        ASSERT_EQ(rowsOf(promised.outputs[0]), rowsOf(plain.outputs[0])) << what;
      }
    } else {
      expectDelaunay(p, triangulate(p.x, p.y), what);
    }
  }
}

TEST(SweeptriResult, GeneralPositionGivesTwoNMinusTwoMinusHullRows) {
  // A square's corners plus interior points: h = 4.
  PointSet p = uniform(500, 9);
  for (double& v : p.x) v = 0.05 + 0.9 * v;
  for (double& v : p.y) v = 0.05 + 0.9 * v;
  p.x.insert(p.x.end(), {0, 1, 1, 0});
  p.y.insert(p.y.end(), {0, 0.001, 1, 0.999});  // corners off any common circle
  const auto rows = rowsOrFail(triangulate(p.x, p.y));
  EXPECT_EQ(rows.size(), 2 * p.x.size() - 2 - 4);
  for (const Row& r : rows) EXPECT_LT(cross(p, r), 0.0);
}

// A triangulation whose memory the host cannot give is reported with the
// point count, and the host goes on: the next call succeeds. The host here
// gives a call 64 KiB; 2000 points need several times that.
TEST(SweeptriMemory, ATriangulationWithoutItsMemoryIsReportedAndTheHostGoesOn) {
  const PointSet p = uniform(2000, 12);
  const std::vector<Array> inputs{column(p.x), column(p.y)};
  orovela::mexhost::CallOptions small;
  small.allocationLimit = 64 * 1024;
  const CallResult starved = orovela::mexhost::call("sweeptri", 1, inputs, small);
  ASSERT_FALSE(starved.ok());
  EXPECT_EQ(*starved.error, "out of memory triangulating 2000 points");
  EXPECT_TRUE(starved.outputs.empty());
  // 2n - 2 - h rows, h the few points of the hull.
  EXPECT_GT(rowsOrFail(orovela::mexhost::call("sweeptri", 1, inputs)).size(), 3900u);
}

}  // namespace
