// See delaunay_check.h. Written apart from the module's own check and
// repair (another hull order, another edge matching), so that the two do
// not share a mistake.
#include "testing/delaunay_check.h"

#include <algorithm>
#include <numeric>
#include <tuple>

#include "exact_predicates.h"

namespace sweeptri::checker {
namespace {

// Judges a list of triangles against its points in stages, each resting on the one before. Rows
// are first checked for valid, distinct corners and strict clockwise turn; their edges then go
// into one table sorted by end points, where an edge finds the neighbouring row through its
// reverse. The hull, computed from the points alone, supplies the expected row count and boundary.
// The first failure ends the check with a message whose numbers are 1-based. The point wrapper
// holds references, so the coordinate vectors must outlive it.
struct Points {
  const std::vector<double>& x;
  const std::vector<double>& y;
  int orient(int a, int b, int c) const { return orient2d(x[a], y[a], x[b], y[b], x[c], y[c]); }
  int incircle(int a, int b, int c, int d) const {
    return sweeptri::incircle(x[a], y[a], x[b], y[b], x[c], y[c], x[d], y[d]);
  }
};

std::string describe(const char* what, const Row& r) {
  return std::string(what) + " (row " + std::to_string(r[0] + 1) + " " + std::to_string(r[1] + 1) +
         " " + std::to_string(r[2] + 1) + ")";
}

// Counterclockwise directed edge of a row, with the row's far corner.
struct Edge {
  int from, to, row, far;
};

bool byEnds(const Edge& a, const Edge& b) { return std::tie(a.from, a.to) < std::tie(b.from, b.to); }

}  // namespace

Row canonical(Row row) {
  std::rotate(row.begin(), std::min_element(row.begin(), row.end()), row.end());
  return row;
}

std::vector<int> hullBoundary(const std::vector<double>& x, const std::vector<double>& y) {
  const Points p{x, y};
  const int n = static_cast<int>(x.size());
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return std::tie(x[a], y[a]) < std::tie(x[b], y[b]); });
  // Monotone chains that keep collinear points: pop only on a right turn.
  auto chain = [&](auto begin, auto end) {
    std::vector<int> c;
    for (auto it = begin; it != end; ++it) {
      while (c.size() >= 2 && p.orient(c[c.size() - 2], c.back(), *it) < 0) c.pop_back();
      c.push_back(*it);
    }
    return c;
  };
  std::vector<int> lower = chain(order.begin(), order.end());
  std::vector<int> upper = chain(order.rbegin(), order.rend());
  // With all points on one line neither chain pops anything: three such points give 0 1 2 and 2 1
  // 0, which would join into the false hull 0 1 2 1. Returning here also keeps the pop_back calls
  // below off empty chains.
  bool turns = false;
  for (std::size_t i = 2; i < lower.size() && !turns; ++i) {
    turns = p.orient(lower[i - 2], lower[i - 1], lower[i]) != 0;
  }
  for (std::size_t i = 2; i < upper.size() && !turns; ++i) {
    turns = p.orient(upper[i - 2], upper[i - 1], upper[i]) != 0;
  }
  if (!turns) return {};
  // Each chain ends where the other starts, so both last points go. Corners (0,0), (1,0), (0.5,1)
  // give 0 1 and 1 2 0, joined as 0 1 2.
  lower.pop_back();
  upper.pop_back();
  lower.insert(lower.end(), upper.begin(), upper.end());
  return lower;
}

std::string checkDelaunay(const std::vector<double>& x, const std::vector<double>& y,
                          const std::vector<Row>& rows) {
  const Points p{x, y};
  const int n = static_cast<int>(x.size());
  for (const Row& r : rows) {
    for (int v : r) {
      // Must precede the orientation test, which indexes the coordinates with these numbers.
      if (v < 0 || v >= n) return describe("a number names no point", r);
    }
    if (r[0] == r[1] || r[1] == r[2] || r[0] == r[2]) return describe("a row repeats a point", r);
    if (p.orient(r[0], r[1], r[2]) >= 0) return describe("a row is not strictly clockwise", r);
  }

  std::vector<Edge> edges;
  edges.reserve(rows.size() * 3);
  for (std::size_t t = 0; t < rows.size(); ++t) {
    const Row& r = rows[t];
    // Swapping the last two corners reverses the clockwise row: 0 2 1 becomes 0 1 2, with edges
    // 0-1 (far 2), 1-2 (far 0) and 2-0 (far 1).
    const int ccw[3] = {r[0], r[2], r[1]};
    for (int e = 0; e < 3; ++e) {
      edges.push_back({ccw[e], ccw[(e + 1) % 3], static_cast<int>(t), ccw[(e + 2) % 3]});
    }
  }
  // Brings equal directed edges together for the next loop and permits the binary search in
  // twinOf.
  std::sort(edges.begin(), edges.end(), byEnds);
  for (std::size_t i = 1; i < edges.size(); ++i) {
    if (edges[i].from == edges[i - 1].from && edges[i].to == edges[i - 1].to) {
      return describe("a directed edge appears twice", rows[edges[i].row]);
    }
  }
  auto twinOf = [&](const Edge& e) -> const Edge* {
    // The zeros are fillers; byEnds compares only the end points.
    const auto it = std::lower_bound(edges.begin(), edges.end(), Edge{e.to, e.from, 0, 0}, byEnds);
    if (it == edges.end() || it->from != e.to || it->to != e.from) return nullptr;
    return &*it;
  };

  const std::vector<int> hull = hullBoundary(x, y);
  const std::size_t h = hull.size();
  if (h == 0) return rows.empty() ? "" : "rows for points on one line";
  // A square with its centre has n = 5 and h = 4, hence 4 rows. Since 3 <= h <= n here, the
  // unsigned subtraction cannot wrap.
  const std::size_t expected = 2 * static_cast<std::size_t>(n) - 2 - h;
  if (rows.size() != expected) {
    return "there are " + std::to_string(rows.size()) + " rows where 2n - 2 - h is " +
           std::to_string(expected);
  }

  // Edges without a twin: exactly the hull segments, counterclockwise.
  std::vector<int> boundaryNext(n, -1);
  std::size_t boundaryEdges = 0;
  // An inner edge is stored once per direction, so testing only from < to examines each pair once.
  // Four co-circular points give zero and pass with either diagonal.
  for (const Edge& e : edges) {
    const Edge* twin = twinOf(e);
    if (twin == nullptr) {
      if (boundaryNext[e.from] != -1) return describe("two boundary edges leave one point", rows[e.row]);
      boundaryNext[e.from] = e.to;
      ++boundaryEdges;
    } else if (e.from < e.to && p.incircle(e.from, e.to, e.far, twin->far) > 0) {
      return describe("a point lies strictly inside a row's circumcircle", rows[e.row]);
    }
  }
  // With the counts equal and one successor per point, matching every hull step below leaves no
  // room for an extra boundary edge, such as one around a hole.
  if (boundaryEdges != h) {
    return std::to_string(boundaryEdges) + " boundary edges where the hull has " + std::to_string(h);
  }
  for (std::size_t i = 0; i < h; ++i) {
    if (boundaryNext[hull[i]] != hull[(i + 1) % h]) {
      return "the boundary of the rows leaves the hull at point " + std::to_string(hull[i] + 1);
    }
  }
  return "";
}

}  // namespace sweeptri::checker
