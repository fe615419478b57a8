// Repair of rows that failed the exact check (result_check.h).
//
// Local repair, when every row is strictly clockwise and the sweep paired
// the row edges consistently. The unpaired edges then form the boundary of
// the covered region; where it leaves the hull, the pocket between the
// hull segment a -> b and the boundary path from a to b is filled by
// walking the path with a stack: whenever the last two points on the stack
// and the next point turn strictly right, the three are a clockwise row
// outside the covered region, and the middle point leaves the stack. A
// pocket is filled when only a and b are left. Lawson's flips then run
// from the edges the sweep found not locally Delaunay and from every edge
// of the new rows. The rows that the repair does not touch keep their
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
// Rebuild, when the local repair cannot start or does not close: the rows
// are made anew from the points in site order. Each point lies outside the
// hull of the points before it (it is the greatest in that order), so it
// is joined to every hull edge it sees strictly, walking from the point
// before it, which is on the hull and ends a visible edge; Lawson's flips
// then restore the Delaunay property, as after every insertion of a point
// into a Delaunay triangulation. The rows come in the order they were
// made.
#include <cstring>

#include "result_check.h"
#include "triangle_mesh.h"

namespace sweeptri {
namespace {

template <class T>
T* allocate(std::int64_t count) {
  return static_cast<T*>(mxCalloc(static_cast<mwSize>(count > 0 ? count : 1), sizeof(T)));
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

  total = count;
  // The stack: points, and the row holding the edge from each to the next.
  auto* stackPoint = allocate<std::int32_t>(boundaryEdges + 2);
  auto* stackEdge = allocate<std::int64_t>(boundaryEdges + 2);
  for (std::int64_t i = 0; i < h; ++i) {
    const std::int32_t a = hull.points[i];
    const std::int32_t b = hull.points[(i + 1) % h];
    std::int64_t top = 0;
    stackPoint[0] = a;
    std::int32_t p = a;
    std::int64_t steps = 0;
    while (p != b) {
      if (owner[p] == 0 || ++steps > boundaryEdges) return false;
      std::int64_t edgeRow = owner[p] - 1;
      int c = 0;
      while (c < 3 && !(mesh.across[3 * edgeRow + c] == 0 &&
                        cornerPoint(mesh, edgeRow, (c + 2) % 3) == p)) {
        ++c;
      }
      if (c == 3) return false;
      const std::int32_t next = cornerPoint(mesh, edgeRow, (c + 1) % 3);
      while (top >= 1 && orientPoints(mesh, stackPoint[top - 1], stackPoint[top], next) < 0) {
        if (total >= expected) return false;
        const std::int64_t t = total++;
        const std::int32_t left = stackPoint[top - 1], middle = stackPoint[top];
        writeRow(mesh, t, left, middle, next);
        mesh.across[3 * t] = mesh.across[3 * t + 1] = mesh.across[3 * t + 2] = 0;
        mesh.changed[t] = 1;
        if (!linkRows(mesh, t, next, middle, edgeRow)) return false;
        if (!linkRows(mesh, t, middle, left, stackEdge[top - 1])) return false;
        pushEdge(mesh.pending, t, 0);
        pushEdge(mesh.pending, t, 2);
        edgeRow = t;  // holds left -> next now
        --top;
      }
      stackEdge[top] = edgeRow;
      stackPoint[++top] = next;
      p = next;
    }
    if (top != 1) return false;
  }
  if (total != expected) return false;

  for (std::int64_t i = 0; i < suspects.count; ++i) {
    pushEdge(mesh.pending, suspects.items[i] / 4, static_cast<std::int32_t>(suspects.items[i] % 4));
  }
  return legalize(mesh);
}

// Puts the rows no repair touched first, in their order, then the others
// in slot order.
void untouchedFirst(Mesh& mesh, std::int64_t sweepRows, std::int64_t total) {
  std::int64_t moved = 0;
  for (std::int64_t r = 0; r < total; ++r) moved += (r >= sweepRows || mesh.changed[r]) ? 1 : 0;
  if (moved == 0) return;
  auto* kept = allocate<double>(3 * moved);
  std::int64_t m = 0, k = 0;
  for (std::int64_t r = 0; r < total; ++r) {
    if (r >= sweepRows || mesh.changed[r]) {
      for (int c = 0; c < 3; ++c) kept[3 * m + c] = mesh.rows[r + c * mesh.stride];
      ++m;
    } else {
      for (int c = 0; c < 3; ++c) mesh.rows[k + c * mesh.stride] = mesh.rows[r + c * mesh.stride];
      ++k;
    }
  }
  for (std::int64_t i = 0; i < moved; ++i, ++k) {
    for (int c = 0; c < 3; ++c) mesh.rows[k + c * mesh.stride] = kept[3 * i + c];
  }
}

std::int64_t newRow(Mesh& mesh, std::int64_t& total, std::int32_t a, std::int32_t b,
                    std::int32_t c) {
  const std::int64_t t = total++;
  writeRow(mesh, t, a, b, c);
  mesh.across[3 * t] = mesh.across[3 * t + 1] = mesh.across[3 * t + 2] = 0;
  return t;
}

bool rebuild(Mesh& mesh, const PointsView& points, const std::int32_t* order, std::int64_t& total) {
  const std::int64_t n = points.count;
  auto* hullNext = allocate<std::int32_t>(n);
  auto* hullPrevious = allocate<std::int32_t>(n);
  mesh.boundaryOwner = allocate<std::int32_t>(n);
  total = 0;

  // The first point off the line of the first two; the hull is flat before.
  std::int64_t k = 2;
  while (k < n && orientPoints(mesh, order[0], order[1], order[k]) == 0) ++k;
  if (k >= n) return true;
  const std::int32_t apex = order[k];
  const int side = orientPoints(mesh, order[0], order[1], apex);
  for (std::int64_t j = 0; j + 1 < k; ++j) {
    const std::int32_t p = order[j], q = order[j + 1];
    const std::int64_t t = side < 0 ? newRow(mesh, total, p, q, apex) : newRow(mesh, total, q, p, apex);
    if (j > 0) {
      const bool linked = side < 0 ? linkRows(mesh, t, p, apex, t - 1) : linkRows(mesh, t, apex, p, t - 1);
      if (!linked) return false;
    }
    // Counterclockwise hull: the line's points one way, then the apex.
    if (side < 0) {
      hullNext[q] = p;
      hullPrevious[p] = q;
    } else {
      hullNext[p] = q;
      hullPrevious[q] = p;
    }
  }
  const std::int32_t first = order[0], last = order[k - 1];
  const std::int32_t before = side < 0 ? first : last, after = side < 0 ? last : first;
  hullNext[before] = apex;
  hullPrevious[apex] = before;
  hullNext[apex] = after;
  hullPrevious[after] = apex;
  for (std::int64_t t = 0; t < total; ++t) {
    ownBoundaryEdges(mesh, t);
    for (int c = 0; c < 3; ++c) pushEdge(mesh.pending, t, c);
  }
  if (!legalize(mesh)) return false;

  for (std::int64_t i = k + 1; i < n; ++i) {
    const std::int32_t p = order[i], q = order[i - 1];
    const std::int64_t start = total;
    std::int64_t firstForward = -1, lastForward = -1;
    std::int32_t v = q;
    for (;;) {
      const std::int32_t w = hullNext[v];
      if (orientPoints(mesh, v, w, p) >= 0) break;
      const std::int64_t t = newRow(mesh, total, v, w, p);
      if (!linkRows(mesh, t, w, v, mesh.boundaryOwner[v] - 1)) return false;
      if (lastForward >= 0) {
        if (!linkRows(mesh, t, v, p, lastForward)) return false;
      } else {
        firstForward = t;
      }
      lastForward = t;
      v = w;
    }
    const std::int32_t right = v;
    std::int64_t firstBackward = -1, lastBackward = -1;
    v = q;
    for (;;) {
      const std::int32_t a = hullPrevious[v];
      if (orientPoints(mesh, a, v, p) >= 0) break;
      const std::int64_t t = newRow(mesh, total, a, v, p);
      if (!linkRows(mesh, t, v, a, mesh.boundaryOwner[a] - 1)) return false;
      if (lastBackward >= 0) {
        if (!linkRows(mesh, t, p, v, lastBackward)) return false;
      } else {
        firstBackward = t;
      }
      lastBackward = t;
      v = a;
    }
    const std::int32_t left = v;
    if (firstForward < 0 && firstBackward < 0) return false;
    if (firstForward >= 0 && firstBackward >= 0 && !linkRows(mesh, firstForward, q, p, firstBackward)) {
      return false;
    }
    hullNext[left] = p;
    hullPrevious[p] = left;
    hullNext[p] = right;
    hullPrevious[right] = p;
    for (std::int64_t t = start; t < total; ++t) {
      ownBoundaryEdges(mesh, t);
      for (int c = 0; c < 3; ++c) pushEdge(mesh.pending, t, c);
    }
    if (!legalize(mesh)) return false;
  }
  return true;
}

}  // namespace

std::int64_t repairRows(const PointsView& points, const std::int32_t* order, RowVerdict verdict,
                        double* rows, std::int64_t capacity, std::int64_t count,
                        std::int32_t* neighbours, const EdgeStack& suspects) {
  const Hull hull = hullOf(points, order);
  if (hull.flat) return 0;
  Mesh mesh;
  mesh.x = points.x;
  mesh.y = points.y;
  mesh.rows = rows;
  mesh.stride = capacity;
  mesh.changed = allocate<std::uint8_t>(capacity);
  if (verdict == RowVerdict::kRepair) {
    mesh.across = neighbours;
    std::int64_t total = 0;
    if (repairLocally(mesh, points, hull, count, suspects, total)) {
      untouchedFirst(mesh, count, total);
      return total;
    }
  }
  if (neighbours == nullptr) neighbours = allocate<std::int32_t>(3 * capacity);
  std::memset(neighbours, 0, static_cast<std::size_t>(3 * capacity) * sizeof(std::int32_t));
  mesh.across = neighbours;
  mesh.pending.count = 0;
  std::int64_t total = 0;
  rebuild(mesh, points, order, total);
  return total;
}

}  // namespace sweeptri
