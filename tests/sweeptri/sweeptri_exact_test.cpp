// The module's rows on near-degenerate survey data are exactly a Delaunay
// triangulation, decided by exact predicates (sweeptri_checker), and, where
// the points have no co-circular ties, exactly CGAL's triangles.
//
// The sets are shaped like real surveys: straight profile lines at an angle
// whose points were computed by rotation (straight only up to rounding),
// map-grid offsets, millimetre rounding, rotated grids and lattices, rings
// of co-circular points, long lines among scattered points, and mixed
// extreme magnitudes.
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "mex_host.h"
#include "testing/delaunay_check.h"

namespace {

using orovela::mexhost::Array;
using sweeptri::checker::Row;

struct PointSet {
  std::string name;
  std::vector<double> x, y;
  bool ties = false;  // co-circular points: CGAL may pick other triangles
  void add(double px, double py) {
    x.push_back(px);
    y.push_back(py);
  }
};

struct Placement {
  double angleDegrees;
  double ox, oy;       // map offset
  bool millimetres;    // coordinates rounded to 0.001
};

std::string nameOf(const std::string& kind, const Placement& at) {
  return kind + " at " + std::to_string(at.angleDegrees) + " deg, offset " + std::to_string(at.ox) +
         (at.millimetres ? ", mm" : "");
}

void place(PointSet& p, const Placement& at, double along, double across) {
  const double a = at.angleDegrees * M_PI / 180;
  double px = at.ox + std::cos(a) * along - std::sin(a) * across;
  double py = at.oy + std::sin(a) * along + std::cos(a) * across;
  if (at.millimetres) {
    px = std::round(px * 1000) / 1000;
    py = std::round(py * 1000) / 1000;
  }
  p.add(px, py);
}

// Parallel profile lines 25 m apart, points irregularly 1 to 3 m apart
// along each line.
PointSet profiles(const Placement& at, int lines, int perLine, unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> step(1, 3);
  PointSet p{nameOf("profiles", at), {}, {}};
  for (int l = 0; l < lines; ++l) {
    double along = step(random);
    for (int k = 0; k < perLine; ++k, along += step(random)) place(p, at, along, 25.0 * l);
  }
  return p;
}

// A regular grid, spacing 5 m: every cell co-circular.
PointSet grid(const Placement& at, int side) {
  PointSet p{nameOf("grid", at), {}, {}, true};
  for (int i = 0; i < side; ++i) {
    for (int j = 0; j < side; ++j) place(p, at, 5.0 * i, 5.0 * j);
  }
  return p;
}

// An integer lattice of another shape (rows offset by half a step).
PointSet lattice(const Placement& at, int side) {
  PointSet p{nameOf("lattice", at), {}, {}, true};
  for (int i = 0; i < side; ++i) {
    for (int j = 0; j < side; ++j) place(p, at, 2.0 * j + (i % 2), 3.0 * i);
  }
  return p;
}

// Concentric rings of co-circular points with a centre point, and regular
// polygons around it.
PointSet rings(const Placement& at) {
  PointSet p{nameOf("rings", at), {}, {}, true};
  place(p, at, 0, 0);
  for (int ring = 1; ring <= 12; ++ring) {
    const int count = 6 * ring;
    for (int k = 0; k < count; ++k) {
      const double t = 2 * M_PI * k / count;
      place(p, at, 10.0 * ring * std::cos(t), 10.0 * ring * std::sin(t));
    }
  }
  for (int sides : {3, 4, 5, 8, 16}) {
    for (int k = 0; k < sides; ++k) {
      const double t = 2 * M_PI * k / sides;
      place(p, at, 400 + 30.0 * sides + 12 * std::cos(t), 12 * std::sin(t));
    }
  }
  return p;
}

// A few long lines among scattered points.
PointSet linesAndScatter(const Placement& at, unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> u(0, 1000);
  PointSet p{nameOf("lines and scatter", at), {}, {}};
  for (int l = 0; l < 4; ++l) {
    for (int k = 0; k < 1500; ++k) place(p, at, 0.6 * k + 0.1 * l, 230.0 * l + 17);
  }
  for (int k = 0; k < 2000; ++k) place(p, at, u(random), u(random));
  return p;
}

std::vector<Row> sweeptriRows(const PointSet& p, bool sorted = false) {
  std::vector<Array> inputs{Array::doubleMatrix(p.x.size(), 1, p.x),
                            Array::doubleMatrix(p.y.size(), 1, p.y)};
  if (sorted) inputs.push_back(Array::text("sorted"));
  const auto result = orovela::mexhost::call("sweeptri", 1, inputs);
  EXPECT_TRUE(result.ok()) << p.name << ": " << result.error.value_or("");
  if (!result.ok()) return {};
  const auto values = result.outputs[0].real();
  const std::size_t k = result.outputs[0].rows();
  std::vector<Row> rows(k);
  for (std::size_t r = 0; r < k; ++r) {
    for (int c = 0; c < 3; ++c) rows[r][c] = static_cast<int>(values[r + c * k]) - 1;
  }
  return rows;
}

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;

std::set<Row> cgalTriangles(const PointSet& p) {
  using Tds = CGAL::Triangulation_data_structure_2<CGAL::Triangulation_vertex_base_with_info_2<int, Kernel>>;
  std::vector<std::pair<Kernel::Point_2, int>> points;
  for (std::size_t i = 0; i < p.x.size(); ++i) points.emplace_back(Kernel::Point_2(p.x[i], p.y[i]), static_cast<int>(i));
  CGAL::Delaunay_triangulation_2<Kernel, Tds> dt;
  dt.insert(points.begin(), points.end());
  std::set<Row> faces;
  for (auto f = dt.finite_faces_begin(); f != dt.finite_faces_end(); ++f) {
    // CGAL's faces are counterclockwise; the module's rows are clockwise.
    faces.insert(sweeptri::checker::canonical({f->vertex(0)->info(), f->vertex(2)->info(), f->vertex(1)->info()}));
  }
  return faces;
}

void expectExact(const PointSet& p, const std::vector<Row>& rows) {
  EXPECT_EQ(sweeptri::checker::checkDelaunay(p.x, p.y, rows), "") << p.name;
  if (!p.ties) {
    std::set<Row> ours;
    for (const Row& r : rows) ours.insert(sweeptri::checker::canonical(r));
    EXPECT_TRUE(ours == cgalTriangles(p)) << p.name << ": not CGAL's triangles";
  }
}

const std::vector<double> kAngles = {0, 17, 30, 45, 89, 90};

TEST(SweeptriExact, RotatedProfilesWithAndWithoutOffsetsAndRounding) {
  unsigned seed = 1;
  for (double angle : kAngles) {
    for (const auto& [ox, oy] : std::vector<std::pair<double, double>>{{0, 0}, {437000, 4478000}, {2.5e6, 8.1e6}}) {
      for (bool mm : {false, true}) {
        const PointSet p = profiles({angle, ox, oy, mm}, 20, 60, seed++);
        expectExact(p, sweeptriRows(p));
      }
    }
  }
}

TEST(SweeptriExact, RotatedGridsLatticesAndRings) {
  for (double angle : kAngles) {
    for (const auto& [ox, oy] : std::vector<std::pair<double, double>>{{0, 0}, {437000, 4478000}}) {
      for (bool mm : {false, true}) {
        const Placement at{angle, ox, oy, mm};
        for (const PointSet& p : {grid(at, 30), lattice(at, 25), rings(at)}) expectExact(p, sweeptriRows(p));
      }
    }
  }
}

TEST(SweeptriExact, LongLinesAmongScatteredPoints) {
  unsigned seed = 40;
  for (double angle : kAngles) {
    for (bool offset : {false, true}) {
      const PointSet p = linesAndScatter({angle, offset ? 1e7 : 0, offset ? 1e7 : 0, offset}, seed++);
      expectExact(p, sweeptriRows(p));
    }
  }
}

// The sizes the issue was seen at: 10^4 points on 100 profiles at 30
// degrees, the same at 17 degrees with map offsets, and 10^5 points.
TEST(SweeptriExact, LargeProfileSets) {
  for (const PointSet& p : {profiles({30, 0, 0, false}, 100, 100, 7), profiles({17, 437000, 4478000, false}, 100, 100, 8),
                            profiles({30, 437000, 4478000, true}, 250, 400, 9)}) {
    expectExact(p, sweeptriRows(p));
  }
}

// Four points near 2^-400 and three near 2^300 in one set: no scaling may
// push the small ones into underflow.
TEST(SweeptriExact, ExtremeMagnitudesInOneSet) {
  PointSet p{"extreme magnitudes", {}, {}};
  for (const auto& [px, py] : std::vector<std::pair<double, double>>{
           {0x1p-400, 0x1p-400}, {3 * 0x1p-400, 0x1p-401}, {0x1p-401, 5 * 0x1p-400}, {7 * 0x1p-401, 3 * 0x1p-400},
           {0x1p300, 0x1p299}, {-0x1p299, 0x1p300}, {0x1p298, -0x1p300}}) {
    p.add(px, py);
  }
  expectExact(p, sweeptriRows(p));
  // The same with ordinary points between and both signs.
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int i = 0; i < 200; ++i) p.add(u(random), u(random));
  p.add(-0x1p-400, 0x1p-399);
  p.add(1e300, -1e300);
  p.add(-1e-300, -2e-300);
  expectExact(p, sweeptriRows(p));
}

}  // namespace
