// The check of the sweep's rows with exact predicates, and the repair of
// rows that fail it.
//
// The sweep decides in floating point. Its rows are accepted as they are
// when exact tests prove them a Delaunay triangulation of the sites:
//   - while the sweep runs (rowCheck on): every row is strictly clockwise,
//     and every Delaunay edge the sweep completes (a Voronoi edge whose
//     second endpoint is set) joins two rows that hold it in opposite
//     directions, with the far corner of each outside the other's
//     circumcircle; each row edge is paired at most once (rowNeighbours);
//     and the sites of the arcs beside a vanishing arc lie outside its row
//     (rows that hold a site inside cannot be mended, only rebuilt);
//   - after the sweep: the unpaired row edges form one closed path that is
//     a convex polygon traversed once counterclockwise, and there are
//     2n - 2 - h rows for its h corners.
// Rows that are all strictly clockwise, whose edges pair up except for
// such a boundary, cover the polygon exactly once: crossing a paired edge
// leaves one row and enters the other, and crossing the boundary enters
// one row. With 2n - 2 - h rows every site is a corner; so no site lies
// outside the polygon or inside one of its sides, and the polygon is the
// convex hull with every site on its boundary as a corner. With every edge
// locally Delaunay the triangulation is Delaunay.
//
// Otherwise repairRows mends or rebuilds the rows (see repair.cpp).
#ifndef OROVELA_EXTENSIONS_TRIANGULATION_RESULT_CHECK_H_
#define OROVELA_EXTENSIONS_TRIANGULATION_RESULT_CHECK_H_

#include <algorithm>
#include <cstdint>

#include "exact_predicates.h"
#include "triangulation.h"

namespace sweeptri {

// Input points in input order.
struct PointsView {
  const double* x;
  const double* y;
  std::int64_t count;
};

// The points on the boundary of the convex hull, counterclockwise, as input
// positions, including points inside hull edges.
struct Hull {
  std::int32_t* points = nullptr;
  std::int64_t count = 0;
  bool flat = false;  // all points on one line (or fewer than three)
};

// The hull, from the input positions of the points in site order (ascending
// y, then x), with exact orientation tests; suited when the points suit the
// tests' filter (exact_predicates.h). Memory from mxCalloc.
Hull hullOf(const PointsView& points, const std::int32_t* order, bool suited);

// Orientation of three sites of the sweep.
inline int orientSites(const SweepState& state, const PointRecord* a, const PointRecord* b,
                       const PointRecord* c) {
  if (state.suitsFilter) return orient2dSuited(a->x, a->y, b->x, b->y, c->x, c->y);
  return orient2d(a->x, a->y, b->x, b->y, c->x, c->y);
}

// Tests a row as the sweep writes it.
inline void checkRow(SweepState& state, const PointRecord* s1, const PointRecord* s2,
                     const PointRecord* s3) {
  if (!state.rowCheck || state.checkFailed) return;
  if (orientSites(state, s1, s2, s3) >= 0) state.checkFailed = true;
}

// Tests the sites of the arcs beside the vanishing one against its row
// (corners in column order), for a circle event whose outer neighbours are
// the half-edges outerLeft and outerRight: neither site may lie strictly
// inside the row. One that does can never be mended: the rows cover it
// already, so no row may be added around it, and flips keep both what the
// rows cover and the angle the rows have at each point, which is 0 at that
// site and must become a full turn (or the hull's angle there). Such rows
// go to the rebuild at once. Made only once the collinear warning is out,
// when a failed check ends the sweep: before it, the test would save
// nothing, and it costs every row the loads of two more sites. The
// sentinels stand for no arc and are skipped. Exact tests only for a site
// in the row's box.
inline void checkRowNeighbours(SweepState& state, const PointRecord* const row[3],
                               const HalfEdge* outerLeft, const HalfEdge* outerRight) {
  if (!state.collinearWarned || !state.rowCheck || state.checkFailed) return;
  const double xLow = std::min({row[0]->x, row[1]->x, row[2]->x});
  const double xHigh = std::max({row[0]->x, row[1]->x, row[2]->x});
  const double yLow = std::min({row[0]->y, row[1]->y, row[2]->y});
  const double yHigh = std::max({row[0]->y, row[1]->y, row[2]->y});
  const auto inside = [&](const PointRecord* q) {
    if (!(q->x > xLow && q->x < xHigh && q->y > yLow && q->y < yHigh)) return false;
    // A clockwise row has its inside right of each of its edges.
    return orientSites(state, row[0], row[1], q) < 0 && orientSites(state, row[1], row[2], q) < 0 &&
           orientSites(state, row[2], row[0], q) < 0;
  };
  if ((outerLeft->edge != nullptr && inside(leftSiteOf(state, outerLeft))) ||
      (outerRight->edge != nullptr && inside(rightSiteOf(state, outerRight)))) {
    state.checkFailed = true;
  }
}

// Records that row `row` (its sites in rowSites, in column order; the
// coordinates of its corner `corner` in farX, farY) has the edge e opposite
// that corner; at the second such row of e, pairs the two rows and tests
// the edge. Called before the endpoint of e is set for that row. Reads no
// site but e's own two (which e holds): the other corners may already be
// released, and are only compared.
// Inlined into the sweep's circle event, with the corner known there.
template <std::int32_t corner>
[[gnu::always_inline]] inline void noteRowEdge(SweepState& state, EdgeRecord* e,
                                               PointRecord* const rowSites[3], double farX,
                                               double farY, std::int32_t row) {
  if (!state.rowCheck || state.checkFailed) return;
  const PointRecord* u = e->sites[0];
  const PointRecord* v = e->sites[1];
  const PointRecord* next = rowSites[(corner + 1) % 3];
  const PointRecord* last = rowSites[(corner + 2) % 3];
  // In a clockwise row each corner lies right of the directed edge from the
  // corner after it to the one after that.
  int side;
  if (u == next && v == last) {
    side = -1;
  } else if (u == last && v == next) {
    side = 1;
  } else {
    state.checkFailed = true;
    return;
  }
  if ((e->marks & kEndpointMarks) == 0) {
    e->oppositeX = farX;
    e->oppositeY = farY;
    e->firstRow = row;
    e->marks = corner + (side < 0 ? kRunsClockwise : 0);
    return;
  }
  const std::int64_t firstRow = e->firstRow;
  const std::int32_t firstCorner = e->marks & 3;
  const int firstSide = (e->marks & kRunsClockwise) != 0 ? -1 : 1;
  if (firstSide != -side || firstRow == row) {
    state.checkFailed = true;
    return;
  }
  // A slot written twice shows after the sweep, as fewer filled slots than
  // twice the pairs (judgeRows); testing it here would wait for the earlier
  // row's slot to come from memory.
  state.rowNeighbours[3 * firstRow + firstCorner] = row + 1;
  state.rowNeighbours[3 * static_cast<std::int64_t>(row) + corner] = static_cast<std::int32_t>(firstRow + 1);
  ++state.pairedEdges;
  // The far corner lies strictly inside the circle through u, v and the
  // first row's far corner when the in-circle sign agrees with the
  // orientation of those three.
  const int inside =
      state.suitsFilter
          ? incircleSuited(u->x, u->y, v->x, v->y, e->oppositeX, e->oppositeY, farX, farY)
          : incircle(u->x, u->y, v->x, v->y, e->oppositeX, e->oppositeY, farX, farY);
  if (inside * firstSide > 0) pushEdge(state.suspects, row, corner);
}

// noteRowEdge for an edge that no row has yet (one just made by the circle
// event of row `row`), whose sites[0] -> sites[1] runs clockwise around the
// row when clockwise is true. Only records, so it needs no test of the
// check's state: nothing reads the record unless the check is on.
inline void noteNewRowEdge(EdgeRecord* e, double farX, double farY, std::int32_t row,
                           std::int32_t corner, bool clockwise) {
  e->oppositeX = farX;
  e->oppositeY = farY;
  e->firstRow = row;
  e->marks = (e->marks & kEndpointMarks) | corner | (clockwise ? kRunsClockwise : 0);
}

// What the rows written (rows, column stride triangleCapacity) need:
// nothing (they passed every test), a local repair (every row clockwise
// and paired consistently, but edges that are not locally Delaunay or a
// boundary that is not the hull), or a rebuild. Reads the points in input
// order.
enum class RowVerdict { kExact, kRepair, kRebuild };
RowVerdict judgeRows(const SweepState& state, const PointsView& points, const double* rows);

// Makes the rows (column stride capacity, count rows) a Delaunay
// triangulation of the points decided by exact predicates, and returns the
// number of rows. order holds the input positions in site order; suited
// tells that the points suit the exact tests' filter. With
// kRepair, neighbours holds the sweep's pairing of the row edges
// (SweepState::rowNeighbours) and suspects its edges that are not locally
// Delaunay; with kRebuild neither is read. See repair.cpp for the order of
// the rows.
std::int64_t repairRows(const PointsView& points, std::int32_t* order, bool suited, RowVerdict verdict,
                        double* rows, std::int64_t capacity, std::int64_t count,
                        std::int32_t* neighbours, const EdgeStack& suspects);

}  // namespace sweeptri

#endif  // OROVELA_EXTENSIONS_TRIANGULATION_RESULT_CHECK_H_
