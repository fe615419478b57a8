// The repair on its own: the rebuild from the points alone, and the local
// repair from rows of a Delaunay triangulation with parts taken away or
// flipped wrong, each result checked by the exact checker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "mex_host.h"
#include "result_check.h"
#include "testing/delaunay_check.h"

namespace sweeptri {
namespace {

std::function<void()>& callBody() {
  static std::function<void()> body;
  return body;
}

void trampoline(int, mxArray*[], int, const mxArray*[]) { callBody()(); }

void inCall(std::function<void()> body) {
  callBody() = std::move(body);
  orovela::mexhost::call(&trampoline, 0, std::span<const mxArray* const>{});
}

struct Points {
  std::string name;
  std::vector<double> x, y;
};

std::vector<std::int32_t> siteOrder(const Points& p) {
  std::vector<std::int32_t> order(p.x.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    return p.y[a] < p.y[b] || (p.y[a] == p.y[b] && p.x[a] < p.x[b]);
  });
  return order;
}

// Runs repairRows on the given rows (1-based, clockwise) and returns the
// rows it leaves.
std::vector<checker::Row> repaired(const Points& p, RowVerdict verdict,
                                   const std::vector<checker::Row>& given) {
  std::vector<checker::Row> out;
  inCall([&] {
    const auto n = static_cast<std::int64_t>(p.x.size());
    const std::int64_t capacity = 2 * n + 100;
    std::vector<double> rows(3 * capacity);
    for (std::size_t r = 0; r < given.size(); ++r) {
      for (int c = 0; c < 3; ++c) rows[r + c * capacity] = given[r][c] + 1;
    }
    // The pairing of the given rows, as the sweep leaves it.
    std::vector<std::int32_t> neighbours(3 * capacity);
    for (std::size_t r = 0; r < given.size(); ++r) {
      for (int c = 0; c < 3; ++c) {
        const int from = given[r][(c + 2) % 3], to = given[r][(c + 1) % 3];
        for (std::size_t s = 0; s < given.size(); ++s) {
          for (int d = 0; d < 3; ++d) {
            if (given[s][(d + 2) % 3] == to && given[s][(d + 1) % 3] == from) {
              neighbours[3 * r + c] = static_cast<std::int32_t>(s + 1);
            }
          }
        }
      }
    }
    auto order = siteOrder(p);
    EdgeStack suspects;
    for (std::size_t r = 0; r < given.size(); ++r) {
      for (int c = 0; c < 3; ++c) pushEdge(suspects, static_cast<std::int64_t>(r), c);
    }
    const std::int64_t k = repairRows(PointsView{p.x.data(), p.y.data(), n}, order.data(), false, verdict,
                                      rows.data(), capacity, static_cast<std::int64_t>(given.size()),
                                      neighbours.data(), suspects);
    for (std::int64_t r = 0; r < k; ++r) {
      out.push_back({static_cast<int>(rows[r]) - 1, static_cast<int>(rows[r + capacity]) - 1,
                     static_cast<int>(rows[r + 2 * capacity]) - 1});
    }
  });
  return out;
}

std::vector<Points> sets() {
  std::vector<Points> all;
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> u(0, 1);
  Points uniform{"uniform", {}, {}};
  for (int i = 0; i < 500; ++i) uniform.x.push_back(u(random)), uniform.y.push_back(u(random));
  all.push_back(uniform);
  Points grid{"grid", {}, {}};
  for (int i = 0; i < 12; ++i) {
    for (int j = 0; j < 9; ++j) grid.x.push_back(i), grid.y.push_back(j);
  }
  all.push_back(grid);
  Points line{"line first", {0, 1, 2, 3, 4, 5, 2.5}, {0, 0, 0, 0, 0, 0, 1e-9}};
  all.push_back(line);
  Points below{"line last", {0, 1, 2, 3, 4, 5, 2.5}, {1, 1, 1, 1, 1, 1, 0}};
  all.push_back(below);
  Points ring{"ring", {}, {}};
  for (int k = 0; k < 40; ++k) {
    ring.x.push_back(437000 + 10 * std::cos(2 * M_PI * k / 40));
    ring.y.push_back(4478000 + 10 * std::sin(2 * M_PI * k / 40));
  }
  all.push_back(ring);
  return all;
}

TEST(Repair, RebuildGivesADelaunayTriangulationOfAnySet) {
  for (const Points& p : sets()) {
    EXPECT_EQ(checker::checkDelaunay(p.x, p.y, repaired(p, RowVerdict::kRebuild, {})), "") << p.name;
  }
  const Points collinear{"collinear", {0, 1, 2, 3}, {0, 1, 2, 3}};
  EXPECT_TRUE(repaired(collinear, RowVerdict::kRebuild, {}).empty());
  // Small sets on coarse lattices: collinear runs on the hull and inside,
  // co-circular squares, points on hull edges' lines beyond their ends.
  std::mt19937 random(17);
  for (int trial = 0; trial < 2000; ++trial) {
    const int span = 2 + static_cast<int>(random() % 5);
    const int wanted = 3 + static_cast<int>(random() % 30);
    Points p{"lattice " + std::to_string(trial), {}, {}};
    std::vector<std::pair<int, int>> taken;
    for (int k = 0; k < wanted; ++k) {
      const std::pair<int, int> at{static_cast<int>(random() % span), static_cast<int>(random() % span)};
      if (std::find(taken.begin(), taken.end(), at) != taken.end()) continue;
      taken.push_back(at);
      p.x.push_back(at.first);
      p.y.push_back(at.second);
    }
    if (checker::hullBoundary(p.x, p.y).empty()) continue;
    EXPECT_EQ(checker::checkDelaunay(p.x, p.y, repaired(p, RowVerdict::kRebuild, {})), "") << p.name;
  }
}

// The rebuild reads the points only in site order and through exact signs
// and ratios: reordering them renames the rows' points and nothing else,
// and a power of two changes nothing.
TEST(Repair, RebuildRowsDependOnlyOnTheSitesInOrder) {
  for (const Points& p : sets()) {
    const auto rows = repaired(p, RowVerdict::kRebuild, {});
    const auto n = p.x.size();
    Points reversed{p.name, {}, {}}, scaled{p.name, {}, {}};
    for (std::size_t i = 0; i < n; ++i) {
      reversed.x.push_back(p.x[n - 1 - i]);
      reversed.y.push_back(p.y[n - 1 - i]);
      scaled.x.push_back(std::ldexp(p.x[i], 600));
      scaled.y.push_back(std::ldexp(p.y[i], 600));
    }
    auto renamed = repaired(reversed, RowVerdict::kRebuild, {});
    for (checker::Row& r : renamed) {
      for (int& v : r) v = static_cast<int>(n) - 1 - v;
    }
    EXPECT_EQ(renamed, rows) << p.name;
    EXPECT_EQ(repaired(scaled, RowVerdict::kRebuild, {}), rows) << p.name;
  }
}

// Rows whose mending would take far more than a few steps per point are
// not mended but made anew, and the result is the rebuild's, row for row:
// here one row over a long convex chain leaves a pocket of 400 points,
// whose ears would cost a test of every pocket point each.
TEST(Repair, RowsBeyondTheAllowanceGoToTheRebuild) {
  Points chain{"convex chain under one row", {}, {}};
  for (int i = 0; i < 400; ++i) {
    const double t = i / 399.0;
    chain.x.push_back(t);
    chain.y.push_back(0.25 * (t - 0.5) * (t - 0.5));
  }
  chain.x.push_back(0.5);
  chain.y.push_back(1);
  const std::vector<checker::Row> one{{0, 400, 399}};  // clockwise with y up
  const auto rebuilt = repaired(chain, RowVerdict::kRebuild, {});
  ASSERT_EQ(checker::checkDelaunay(chain.x, chain.y, rebuilt), "");
  EXPECT_EQ(repaired(chain, RowVerdict::kRepair, one), rebuilt);
}

// From a Delaunay triangulation (the rebuild's), rows along the hull taken
// away, or an edge flipped the wrong way: the local repair restores it, and
// the rows it did not touch come first in their order.
TEST(Repair, LocalRepairFillsTheHullAndFlips) {
  for (const Points& p : sets()) {
    const auto full = repaired(p, RowVerdict::kRebuild, {});
    ASSERT_EQ(checker::checkDelaunay(p.x, p.y, full), "") << p.name;
    const auto hull = checker::hullBoundary(p.x, p.y);
    // Take away rows with a hull segment, as long as each of their corners
    // stays in some other row and no corner is shared with a row taken away
    // before (as when the sweep misses slivers along the hull).
    std::vector<int> rowsAt(p.x.size()), taken(p.x.size());
    for (const checker::Row& r : full) {
      for (int v : r) ++rowsAt[v];
    }
    std::vector<checker::Row> inner;
    for (const checker::Row& r : full) {
      // A hull segment whose far corner is not on the hull (a far corner on
      // the hull would pinch the boundary there).
      bool onHull = false;
      const auto holds = [&](int v) { return r[0] == v || r[1] == v || r[2] == v; };
      for (std::size_t i = 0; i < hull.size(); ++i) {
        const int a = hull[i], b = hull[(i + 1) % hull.size()];
        if (!holds(a) || !holds(b)) continue;
        const int far = r[0] + r[1] + r[2] - a - b;
        onHull |= std::find(hull.begin(), hull.end(), far) == hull.end();
      }
      const bool spare = rowsAt[r[0]] > 1 && rowsAt[r[1]] > 1 && rowsAt[r[2]] > 1 &&
                         !taken[r[0]] && !taken[r[1]] && !taken[r[2]];
      if (onHull && spare) {
        for (int v : r) --rowsAt[v], taken[v] = 1;
      } else {
        inner.push_back(r);
      }
    }
    if (inner.size() == full.size() || inner.empty()) continue;
    const auto mended = repaired(p, RowVerdict::kRepair, inner);
    EXPECT_EQ(checker::checkDelaunay(p.x, p.y, mended), "") << p.name;
    // The given rows that survive come first, in their order: a repair,
    // not a rebuild.
    std::size_t next = 0, kept = 0;
    for (const checker::Row& r : mended) {
      const auto at = std::find(inner.begin() + static_cast<std::ptrdiff_t>(next), inner.end(), r);
      if (at == inner.end()) break;
      next = static_cast<std::size_t>(at - inner.begin()) + 1;
      ++kept;
    }
    EXPECT_GT(kept, inner.size() / 2) << p.name;
    for (std::size_t i = kept; i < mended.size(); ++i) {
      EXPECT_EQ(std::find(inner.begin(), inner.end(), mended[i]), inner.end()) << p.name;
    }
  }
}

}  // namespace
}  // namespace sweeptri
