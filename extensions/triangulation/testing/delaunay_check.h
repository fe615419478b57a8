// An independent check that a set of triangles is exactly a Delaunay
// triangulation of a point set, decided by the exact predicates of
// exact_predicates.h. For tests and fuzzing of the sweeptri module.
//
//   std::string failure = sweeptri::checker::checkDelaunay(x, y, rows);
//   // empty when the rows are a Delaunay triangulation of the points
//
// The rows are 0-based point numbers (the module's rows minus 1), in any
// order; the points must be distinct and finite. The rows pass when all of
// these hold:
//   - every number names a point and the three of a row differ;
//   - every row is strictly clockwise with y up;
//   - no directed edge appears twice; the edges without a twin are exactly
//     the segments between consecutive points of the convex hull, where the
//     hull counts every point on its boundary (also those inside hull edges);
//   - there are 2n - 2 - h rows for h such hull points (no row at all when
//     the points are all on one line, or fewer than three);
//   - every edge with a twin is locally Delaunay: the far corner of the
//     twin's row is not strictly inside the row's circumcircle.
// Together these make the rows a triangulation that covers the hull once,
// uses every point, and leaves every circumcircle free of points.
//
// Cost O(k log k) for k rows; memory O(n + k).
#ifndef OROVELA_EXTENSIONS_TRIANGULATION_TESTING_DELAUNAY_CHECK_H_
#define OROVELA_EXTENSIONS_TRIANGULATION_TESTING_DELAUNAY_CHECK_H_

#include <array>
#include <string>
#include <vector>

namespace sweeptri::checker {

using Row = std::array<int, 3>;

// The failure found first, in words, or the empty string.
std::string checkDelaunay(const std::vector<double>& x, const std::vector<double>& y,
                          const std::vector<Row>& rows);

// The points on the convex hull boundary, counterclockwise, including the
// points inside hull edges; empty when all points lie on one line.
std::vector<int> hullBoundary(const std::vector<double>& x, const std::vector<double>& y);

// A row rotated so that its least number comes first (a clockwise row stays
// clockwise), for comparing triangulations as sets of triangles.
Row canonical(Row row);

}  // namespace sweeptri::checker

#endif  // OROVELA_EXTENSIONS_TRIANGULATION_TESTING_DELAUNAY_CHECK_H_
