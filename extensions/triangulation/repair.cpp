// Repair of rows that failed the exact check (result_check.h).
//
// Local repair, when every row is strictly clockwise and the sweep paired
// the row edges consistently. The unpaired edges then form the boundary of
// the covered region; where it leaves the hull, the pocket between the
// boundary path from hull point a to the next hull point b on it and the
// hull from b back to a (over hull points in no row) is a polygon, cut
// into rows ear by ear. Lawson's flips then run from the edges the sweep
// found not locally Delaunay and from every edge of the new rows. The rows that the repair does not touch keep their
// order, the sweep's circle-event order; the rewritten and the new rows
// follow in the order of the slots they were written to (the sweep's rows
// a flip rewrote first, then the pockets' rows).
//
// The result is checked as it is made: every new row is strictly
// clockwise, each edge is paired with its twin, the boundary becomes the
// hull's segments, and the count 2n - 2 - h is reached; the argument of
// result_check.h makes that a triangulation of the hull, and Lawson's
// flips make it Delaunay.
//
// Rebuild, when the local repair cannot start, does not close, or would
// cost more than a few steps per point (a cascade of flips, or ears cut
// from long pockets): the rows are made anew from the points alone by the
// construction of delaunay_build.h, in O(n log n) expected time, in the
// order of its triangle slots.
#include <cstring>

#include "delaunay_build.h"
#include "result_check.h"
#include "triangle_mesh.h"

namespace sweeptri {
namespace {

// The local repair's allowance, in steps (flips, and corners tried or
// points tested while cutting ears) per point. Rows that need more go to
// the rebuild, whose cost does not depend on how far the sweep's rows are
// off.
constexpr std::int64_t kRepairStepsPerPoint = 8;

template <class T>
T* allocate(std::int64_t count) {
  return static_cast<T*>(mxCalloc(static_cast<mwSize>(count > 0 ? count : 1), sizeof(T)));
}

// One pocket: a clockwise polygon (the pocket on its right) of points,
// each with the row holding the edge to the next point counterclockwise
// around that row (-1 for a hull segment, which stays on the boundary).
struct Pocket {
  std::int32_t* point;
  std::int64_t* owner;
  std::int64_t* next;
  std::int64_t* previous;
  std::int64_t size;
};

// Cuts ears off the pocket until it is gone: an ear is a corner that turns
// strictly right whose triangle holds no other point of the pocket; it
// becomes a clockwise row, paired with the rows along its two sides.
bool fillPocket(Mesh& mesh, Pocket& pocket, std::int64_t& total, std::int64_t expected) {
  std::int64_t left = pocket.size;
  std::int64_t at = 0;
  std::int64_t tried = 0;
  while (left > 2) {
    if (tried > left) return false;  // no ear: not a simple polygon
    const std::int64_t before = pocket.previous[at], after = pocket.next[at];
    const std::int32_t u = pocket.point[before], v = pocket.point[at], w = pocket.point[after];
    bool ear = orientPoints(mesh, u, v, w) < 0;
    for (std::int64_t k = pocket.next[after]; ear && k != before; k = pocket.next[k]) {
      if (--mesh.stepsLeft < 0) return false;
      const std::int32_t q = pocket.point[k];
      if (q == u || q == v || q == w) continue;
      ear = !(orientPoints(mesh, u, v, q) <= 0 && orientPoints(mesh, v, w, q) <= 0 &&
              orientPoints(mesh, w, u, q) <= 0);
    }
    if (--mesh.stepsLeft < 0) return false;
    if (!ear) {
      at = after;
      ++tried;
      continue;
    }
    if (total >= expected) return false;
    const std::int64_t t = total++;
    writeRow(mesh, t, u, v, w);
    mesh.across[3 * t] = mesh.across[3 * t + 1] = mesh.across[3 * t + 2] = 0;
    mesh.changed[t] = 1;
    if (pocket.owner[before] >= 0 && !linkRows(mesh, t, v, u, pocket.owner[before])) return false;
    if (pocket.owner[at] >= 0 && !linkRows(mesh, t, w, v, pocket.owner[at])) return false;
    for (int c = 0; c < 3; ++c) pushEdge(mesh.under, t, c);
    // u -> w replaces u -> v -> w; t holds it counterclockwise.
    pocket.owner[before] = t;
    pocket.next[before] = after;
    pocket.previous[after] = before;
    --left;
    at = before;
    tried = 0;
  }
  // The last two sides are one edge, held by the rows on its two sides (or
  // a hull segment on one side).
  const std::int64_t other = pocket.next[at];
  const std::int64_t here = pocket.owner[at], there = pocket.owner[other];
  if (here >= 0 && there >= 0) {
    return linkRows(mesh, here, pocket.point[at], pocket.point[other], there);
  }
  return here >= 0 || there >= 0;
}

// The pockets between the boundary of the rows and the hull, then flips.
bool repairLocally(Mesh& mesh, const PointsView& points, const Hull& hull, std::int64_t count,
                   const EdgeStack& suspects, std::int64_t& total) {
  const std::int64_t n = points.count;
  const std::int64_t h = hull.count;
  const std::int64_t expected = 2 * n - 2 - h;
  if (count > expected) return false;

  // The boundary edge leaving each point, as 1 + its row.
  auto* owner = allocate<std::int32_t>(n);
  std::int64_t boundaryEdges = 0;
  for (std::int64_t r = 0; r < count; ++r) {
    for (int c = 0; c < 3; ++c) {
      if (mesh.across[3 * r + c] != 0) continue;
      const std::int32_t from = cornerPoint(mesh, r, (c + 2) % 3);
      if (owner[from] != 0) return false;
      owner[from] = static_cast<std::int32_t>(r + 1);
      ++boundaryEdges;
    }
  }
  // Hull points in no row lie in a pocket; the others are on the boundary.
  std::int64_t first = 0;
  while (first < h && owner[hull.points[first]] == 0) ++first;
  if (first == h) return false;
  auto* isHull = allocate<std::uint8_t>(n);
  for (std::int64_t i = 0; i < h; ++i) isHull[hull.points[i]] = 1;

  total = count;
  Pocket pocket;
  pocket.point = allocate<std::int32_t>(boundaryEdges + h + 1);
  pocket.owner = allocate<std::int64_t>(boundaryEdges + h + 1);
  pocket.next = allocate<std::int64_t>(boundaryEdges + h + 1);
  pocket.previous = allocate<std::int64_t>(boundaryEdges + h + 1);
  std::int64_t walked = 0;
  for (std::int64_t i = first, done = 0; done < h;) {
    // From hull point a along the boundary to the next hull point b that
    // is on it, then back along the hull over the ones that are not.
    const std::int32_t a = hull.points[i];
    std::int64_t j = (i + 1) % h, skipped = 1;
    while (owner[hull.points[j]] == 0) j = (j + 1) % h, ++skipped;
    const std::int32_t b = hull.points[j];
    pocket.size = 0;
    std::int32_t p = a;
    while (p != b) {
      if (pocket.size > 0 && isHull[p]) return false;
      if (++walked > boundaryEdges) return false;
      const std::int64_t edgeRow = owner[p] - 1;
      int c = 0;
      while (c < 3 && !(mesh.across[3 * edgeRow + c] == 0 &&
                        cornerPoint(mesh, edgeRow, (c + 2) % 3) == p)) {
        ++c;
      }
      if (c == 3) return false;
      pocket.point[pocket.size] = p;
      pocket.owner[pocket.size++] = edgeRow;
      p = cornerPoint(mesh, edgeRow, (c + 1) % 3);
      if (owner[p] == 0) return false;
    }
    for (std::int64_t k = j; k != i; k = (k + h - 1) % h) {
      pocket.point[pocket.size] = hull.points[k];
      pocket.owner[pocket.size++] = -1;
    }
    for (std::int64_t k = 0; k < pocket.size; ++k) {
      pocket.next[k] = (k + 1) % pocket.size;
      pocket.previous[k] = (k + pocket.size - 1) % pocket.size;
    }
    if (pocket.size > 2 && !fillPocket(mesh, pocket, total, expected)) return false;
    done += skipped;
    i = j;
  }
  if (walked != boundaryEdges || total != expected) return false;
  // The argument of result_check.h needs the unpaired edges to be exactly
  // the hull's segments now; checked, not assumed. The boundary edges'
  // table is done with, and holds the hull's.
  std::int32_t* hullNext = owner;
  std::memset(hullNext, 0, static_cast<std::size_t>(n) * sizeof(std::int32_t));
  for (std::int64_t k = 0; k < h; ++k) hullNext[hull.points[k]] = hull.points[(k + 1) % h] + 1;
  std::int64_t unpaired = 0;
  for (std::int64_t r = 0; r < total; ++r) {
    for (int c = 0; c < 3; ++c) {
      if (mesh.across[3 * r + c] != 0) continue;
      ++unpaired;
      if (hullNext[cornerPoint(mesh, r, (c + 2) % 3)] != cornerPoint(mesh, r, (c + 1) % 3) + 1) return false;
    }
  }
  if (unpaired != h) return false;

  // The sweep's suspects are tested before the pockets' edges, the last
  // first (as if pushed after them).
  mesh.seeds = suspects.items;
  mesh.seedsLeft = suspects.count;
  return legalize(mesh);
}

// Puts the rows no repair touched first, in their order, then the others
// in slot order. The moved rows wait in the row neighbours' storage (three
// 32-bit numbers a row, which the repair no longer needs).
void untouchedFirst(Mesh& mesh, std::int64_t sweepRows, std::int64_t total) {
  std::int64_t m = 0, k = 0;
  std::int32_t* kept = mesh.across;
  for (std::int64_t r = 0; r < total; ++r) {
    if (r >= sweepRows || mesh.changed[r]) {
      for (int c = 0; c < 3; ++c) kept[3 * m + c] = cornerPoint(mesh, r, c);
      ++m;
    } else {
      if (k != r) {
        for (int c = 0; c < 3; ++c) mesh.rows[k + c * mesh.stride] = mesh.rows[r + c * mesh.stride];
      }
      ++k;
    }
  }
  for (std::int64_t i = 0; i < m; ++i, ++k) writeRow(mesh, k, kept[3 * i], kept[3 * i + 1], kept[3 * i + 2]);
}

}  // namespace

std::int64_t repairRows(const PointsView& points, std::int32_t* order, bool suited,
                        RowVerdict verdict, double* rows, std::int64_t capacity, std::int64_t count,
                        std::int32_t* neighbours, const EdgeStack& suspects) {
  if (verdict == RowVerdict::kRepair) {
    const Hull hull = hullOf(points, order, suited);
    if (hull.flat) return 0;
    Mesh mesh;
    mesh.x = points.x;
    mesh.y = points.y;
    mesh.suited = suited;
    mesh.rows = rows;
    mesh.stride = capacity;
    mesh.changed = allocate<std::uint8_t>(capacity);
    mesh.across = neighbours;
    mesh.stepsLeft = kRepairStepsPerPoint * points.count;
    std::int64_t total = 0;
    if (repairLocally(mesh, points, hull, count, suspects, total)) {
      untouchedFirst(mesh, count, total);
      return total;
    }
  }
  // The rebuild needs no hull: it finds points on one line itself.
  if (points.count < 3) return 0;
  if (neighbours == nullptr) neighbours = allocate<std::int32_t>(3 * capacity);
  return buildDelaunay(points, order, suited, rows, capacity, neighbours);
}

}  // namespace sweeptri
