// The sweeptri module against exact geometry: CGAL's Delaunay triangulation
// and its exact predicates (Exact_predicates_inexact_constructions_kernel
// decides orientation and in-circle tests exactly).
//
// On uniform sets the rows must be exactly CGAL's triangles. On every set,
// also the hard ones (clusters, survey lines with tiny noise), each row must
// be clockwise, the rows must form a triangulation with 2n - 2 - h
// triangles, no site may lie strictly inside a row's circumcircle, and the
// rows must come in the order of their circle events.
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <CGAL/convex_hull_2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "mex_host.h"
#include "testing/delaunay_check.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_2;
using Delaunay = CGAL::Delaunay_triangulation_2<Kernel>;
using orovela::mexhost::Array;
using Triple = std::array<int, 3>;  // 0-based point numbers

struct PointSet {
  std::string name;
  std::vector<double> x, y;
  std::size_t size() const { return x.size(); }
  Point at(int i) const { return Point(x[i], y[i]); }
};

PointSet uniform(std::size_t n, unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> u(0, 1);
  PointSet p{"uniform " + std::to_string(n), {}, {}};
  for (std::size_t i = 0; i < n; ++i) {
    p.x.push_back(u(random));
    p.y.push_back(u(random));
  }
  return p;
}

// Tight Gaussian clusters over a wide area, plus a thin background.
PointSet clustered(std::size_t n, unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> u(0, 1000);
  std::normal_distribution<double> g(0, 1);
  PointSet p{"clustered", {}, {}};
  std::vector<std::array<double, 3>> centres;
  for (int c = 0; c < 20; ++c) centres.push_back({u(random), u(random), std::pow(10.0, -3 + 3 * u(random) / 1000)});
  for (std::size_t i = 0; i < n; ++i) {
    if (i % 10 == 0) {
      p.x.push_back(u(random));
      p.y.push_back(u(random));
    } else {
      const auto& c = centres[random() % centres.size()];
      p.x.push_back(c[0] + c[2] * g(random));
      p.y.push_back(c[1] + c[2] * g(random));
    }
  }
  return p;
}

// Survey lines: points 2 apart along parallel lines 25 apart at `angle`,
// placed at map coordinates near (ox, oy), each point moved by up to
// `noise`; the hard case, with rows of nearly collinear and nearly
// co-circular points.
PointSet surveyLines(int lines, int perLine, double angle, double noise, unsigned seed,
                     double ox = 500000, double oy = 4000000) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  PointSet p{"survey lines angle " + std::to_string(angle) + " noise " + std::to_string(noise), {}, {}};
  const double c = std::cos(angle), s = std::sin(angle);
  for (int l = 0; l < lines; ++l) {
    for (int k = 0; k < perLine; ++k) {
      const double along = 2.0 * k + noise * u(random);
      const double across = 25.0 * l + noise * u(random);
      p.x.push_back(ox + c * along - s * across);
      p.y.push_back(oy + s * along + c * across);
    }
  }
  return p;
}

std::vector<Triple> sweeptriRows(const PointSet& p) {
  const auto result = orovela::mexhost::call(
      "sweeptri", 1,
      {Array::doubleMatrix(p.size(), 1, p.x), Array::doubleMatrix(p.size(), 1, p.y)});
  EXPECT_TRUE(result.ok()) << p.name << ": " << result.error.value_or("");
  if (!result.ok()) return {};
  const Array& out = result.outputs[0];
  const auto values = out.real();
  const std::size_t k = out.rows();
  std::vector<Triple> rows(k);
  for (std::size_t r = 0; r < k; ++r) {
    for (int c = 0; c < 3; ++c) rows[r][c] = static_cast<int>(values[r + c * k]) - 1;
  }
  return rows;
}

// A clockwise triple with its least number first.
Triple canonical(Triple t) {
  std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
  return t;
}

std::set<Triple> cgalTriangles(const PointSet& p) {
  std::vector<std::pair<Point, int>> points;
  for (std::size_t i = 0; i < p.size(); ++i) points.emplace_back(p.at(static_cast<int>(i)), static_cast<int>(i));
  using Tds = CGAL::Triangulation_data_structure_2<CGAL::Triangulation_vertex_base_with_info_2<int, Kernel>>;
  CGAL::Delaunay_triangulation_2<Kernel, Tds> dt;
  dt.insert(points.begin(), points.end());
  std::set<Triple> faces;
  for (auto f = dt.finite_faces_begin(); f != dt.finite_faces_end(); ++f) {
    // CGAL's faces are counterclockwise; the module's rows are clockwise.
    faces.insert(canonical({f->vertex(0)->info(), f->vertex(2)->info(), f->vertex(1)->info()}));
  }
  return faces;
}

std::size_t hullSize(const PointSet& p) {
  std::vector<Point> points, hull;
  for (std::size_t i = 0; i < p.size(); ++i) points.push_back(p.at(static_cast<int>(i)));
  CGAL::convex_hull_2(points.begin(), points.end(), std::back_inserter(hull));
  return hull.size();
}

// Checks that need only the rows and exact predicates.
void expectDelaunay(const PointSet& p, const std::vector<Triple>& rows) {
  const int n = static_cast<int>(p.size());
  ASSERT_EQ(rows.size(), 2 * p.size() - 2 - hullSize(p)) << p.name;

  // Clockwise rows whose directed edges are all distinct form a
  // triangulation; the opposite corner of each edge's twin is what the
  // local empty-circle test needs.
  std::map<std::pair<int, int>, int> opposite;  // counterclockwise edge -> third corner
  for (const Triple& t : rows) {
    for (int v : t) ASSERT_TRUE(v >= 0 && v < n) << p.name;
    ASSERT_EQ(CGAL::orientation(p.at(t[0]), p.at(t[1]), p.at(t[2])), CGAL::CLOCKWISE) << p.name;
    const Triple ccw{t[0], t[2], t[1]};
    for (int e = 0; e < 3; ++e) {
      const bool fresh = opposite.emplace(std::make_pair(ccw[e], ccw[(e + 1) % 3]), ccw[(e + 2) % 3]).second;
      ASSERT_TRUE(fresh) << p.name << ": edge used twice in one direction";
    }
  }
  // Every edge locally Delaunay makes the triangulation Delaunay: no site
  // strictly inside any row's circumcircle.
  std::size_t violations = 0;
  for (const auto& [edge, w] : opposite) {
    const auto twin = opposite.find({edge.second, edge.first});
    if (twin == opposite.end()) continue;
    if (CGAL::side_of_oriented_circle(p.at(edge.first), p.at(edge.second), p.at(w), p.at(twin->second)) ==
        CGAL::ON_POSITIVE_SIDE) {
      ++violations;
    }
  }
  EXPECT_EQ(violations, 0u) << p.name;

  // For small sets, also every site against every row.
  if (n <= 1500) {
    std::size_t inside = 0;
    for (const Triple& t : rows) {
      for (int s = 0; s < n; ++s) {
        if (CGAL::side_of_oriented_circle(p.at(t[0]), p.at(t[2]), p.at(t[1]), p.at(s)) == CGAL::ON_POSITIVE_SIDE) {
          ++inside;
        }
      }
    }
    EXPECT_EQ(inside, 0u) << p.name;
  }
}

// Rows come in circle-event order: ascending y of the top of the
// circumcircle. Computed here in long double, so equal keys are judged
// within a small tolerance.
void expectEventOrder(const PointSet& p, const std::vector<Triple>& rows) {
  double lo = p.y[0], hi = p.y[0];
  for (double v : p.y) lo = std::min(lo, v), hi = std::max(hi, v);
  const long double tolerance = 1e-9L * std::max(1.0, hi - lo) + 1e-12L * std::fabs(hi);
  long double previous = -INFINITY;
  std::size_t outOfOrder = 0;
  for (const Triple& t : rows) {
    const long double ax = p.x[t[0]], ay = p.y[t[0]];
    const long double bx = p.x[t[1]] - ax, by = p.y[t[1]] - ay;
    const long double cx = p.x[t[2]] - ax, cy = p.y[t[2]] - ay;
    const long double d = 2 * (bx * cy - by * cx);
    const long double ux = (cy * (bx * bx + by * by) - by * (cx * cx + cy * cy)) / d;
    const long double uy = (bx * (cx * cx + cy * cy) - cx * (bx * bx + by * by)) / d;
    const long double top = ay + uy + std::sqrt(ux * ux + uy * uy);
    if (top < previous - tolerance) ++outOfOrder;
    previous = std::max(previous, top);
  }
  EXPECT_EQ(outOfOrder, 0u) << p.name;
}

TEST(SweeptriOracle, UniformSetsGiveExactlyCgalsTriangles) {
  for (const auto& [n, seed] : std::vector<std::pair<std::size_t, unsigned>>{
           {3, 1}, {4, 2}, {10, 3}, {100, 4}, {1000, 5}, {30000, 6}}) {
    const PointSet p = uniform(n, seed);
    const auto rows = sweeptriRows(p);
    std::set<Triple> ours;
    for (const Triple& t : rows) ours.insert(canonical(t));
    EXPECT_EQ(ours.size(), rows.size()) << p.name << ": a triangle written twice";
    EXPECT_TRUE(ours == cgalTriangles(p)) << p.name;
    expectDelaunay(p, rows);
    expectEventOrder(p, rows);
  }
}

TEST(SweeptriOracle, HardSetsStayDelaunayAndInEventOrder) {
  const std::vector<PointSet> sets = {
      clustered(1200, 7),
      clustered(20000, 8),
      surveyLines(30, 40, 0.0, 1e-3, 9),
      surveyLines(40, 500, 0.0, 1e-4, 10),
      surveyLines(40, 500, 0.3, 1e-3, 11),
      surveyLines(40, 500, M_PI / 2, 1e-4, 12),
      surveyLines(60, 300, 1.0, 1e-4, 13),
      surveyLines(40, 500, 0.0, 1e-2, 14, 0, 0),
  };
  for (const PointSet& p : sets) {
    const auto rows = sweeptriRows(p);
    expectDelaunay(p, rows);
    expectEventOrder(p, rows);
  }
}

}  // namespace

// Below about 1e-5 of the point spacing the sweep's own floating-point
// decisions no longer hold (it misses rows, a few are not Delaunay); the
// exact check mends them, so the result is still exactly Delaunay.
TEST(SweeptriOracle, NearlyCollinearLinesAreExactlyDelaunay) {
  for (const PointSet& p : {surveyLines(40, 500, 0.0, 1e-6, 15), surveyLines(40, 500, 0.0, 1e-9, 16),
                            surveyLines(40, 500, 0.3, 1e-9, 17), surveyLines(40, 500, 0.0, 0.0, 18)}) {
    const auto rows = sweeptriRows(p);
    std::vector<sweeptri::checker::Row> checked(rows.begin(), rows.end());
    EXPECT_EQ(sweeptri::checker::checkDelaunay(p.x, p.y, checked), "") << p.name;
  }
}
