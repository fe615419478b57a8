// Check of the sweep's rows with exact predicates: the hull of the sites,
// the tests made while the sweep writes its rows, and the final test of
// the boundary. See result_check.h.
#include "result_check.h"

#include "exact_predicates.h"

namespace sweeptri {
namespace {

int orient(const PointRecord* a, const PointRecord* b, const PointRecord* c) {
  return orient2d(a->x, a->y, b->x, b->y, c->x, c->y);
}

}  // namespace

Hull siteHull(const PointRecord* sites, std::int64_t count) {
  Hull hull;
  // Monotone chains in site order, up the right side and back down the
  // left; a chain drops its last site only on a strict right turn, so
  // sites inside hull edges stay. The chains meet at the first and the last
  // site; on one line they hold every site twice.
  auto* chain = static_cast<std::int32_t*>(
      mxCalloc(static_cast<mwSize>(2 * count + 2), sizeof(std::int32_t)));
  std::int64_t k = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    while (k >= 2 && orient(&sites[chain[k - 2]], &sites[chain[k - 1]], &sites[i]) < 0) --k;
    chain[k++] = static_cast<std::int32_t>(i);
  }
  const std::int64_t lower = k + 1;
  for (std::int64_t i = count - 2; i >= 0; --i) {
    while (k >= lower && orient(&sites[chain[k - 2]], &sites[chain[k - 1]], &sites[i]) < 0) --k;
    chain[k++] = static_cast<std::int32_t>(i);
  }
  if (count > 1) --k;  // the first site closes the chain
  bool turns = false;
  for (std::int64_t i = 0; i + 2 < k && !turns; ++i) {
    turns = orient(&sites[chain[i]], &sites[chain[i + 1]], &sites[chain[i + 2]]) != 0;
  }
  hull.flat = !turns;
  hull.count = turns ? k : 0;
  for (std::int64_t i = 0; i < hull.count; ++i) chain[i] = sites[chain[i]].index;
  hull.points = chain;
  return hull;
}

void checkRow(SweepState& state, const PointRecord* s1, const PointRecord* s2,
              const PointRecord* s3) {
  if (!state.rowCheck || state.checkFailed) return;
  if (orient(s1, s2, s3) >= 0) state.checkFailed = true;
}

void noteRowEdge(SweepState& state, EdgeRecord* e, PointRecord* const rowSites[3],
                 std::int32_t row, std::int32_t corner) {
  if (!state.rowCheck || state.checkFailed) return;
  PointRecord* u = e->sites[0];
  PointRecord* v = e->sites[1];
  PointRecord* next = rowSites[(corner + 1) % 3];
  PointRecord* last = rowSites[(corner + 2) % 3];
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
  PointRecord* far = rowSites[corner];
  if (e->endpoints[0] == nullptr && e->endpoints[1] == nullptr) {
    retain(far);
    e->opposite = far;
    e->row = row;
    e->corner = corner | (side < 0 ? 4 : 0);
    return;
  }
  const std::int32_t firstRow = e->row;
  const std::int32_t firstCorner = e->corner & 3;
  const int firstSide = (e->corner & 4) != 0 ? -1 : 1;
  PointRecord* firstFar = e->opposite;
  std::int32_t* firstSlot = &state.rowNeighbours[3 * static_cast<std::int64_t>(firstRow) + firstCorner];
  std::int32_t* slot = &state.rowNeighbours[3 * static_cast<std::int64_t>(row) + corner];
  if (firstSide != -side || *firstSlot != 0 || *slot != 0 || firstRow == row) {
    state.checkFailed = true;
  } else {
    *firstSlot = row + 1;
    *slot = firstRow + 1;
    // far lies strictly inside the circle through u, v, firstFar when the
    // in-circle sign agrees with the orientation of u, v, firstFar.
    if (incircle(u->x, u->y, v->x, v->y, firstFar->x, firstFar->y, far->x, far->y) * firstSide > 0) {
      pushEdge(state.suspects, row, corner);
    }
  }
  release(state, firstFar);
}

RowVerdict judgeRows(const SweepState& state, const Hull& hull, const double* rows) {
  if (state.checkFailed) return RowVerdict::kRebuild;
  const std::int64_t k = state.triangleCount;
  if (hull.flat) return k == 0 ? RowVerdict::kExact : RowVerdict::kRebuild;
  if (state.suspects.count > 0) return RowVerdict::kRepair;
  const std::int64_t n = state.siteCount;
  if (k != 2 * n - 2 - hull.count) return RowVerdict::kRepair;
  // Unpaired row edges, counterclockwise: next[from] = to + 1.
  auto* next = static_cast<std::int32_t*>(mxCalloc(static_cast<mwSize>(n), sizeof(std::int32_t)));
  const std::int64_t stride = state.triangleCapacity;
  std::int64_t boundary = 0;
  for (std::int64_t r = 0; r < k; ++r) {
    const std::int32_t* across = &state.rowNeighbours[3 * r];
    if (across[0] != 0 && across[1] != 0 && across[2] != 0) continue;
    std::int32_t corners[3];
    for (int c = 0; c < 3; ++c) corners[c] = static_cast<std::int32_t>(rows[r + c * stride]) - 1;
    for (int c = 0; c < 3; ++c) {
      if (across[c] != 0) continue;
      // Clockwise row a0 a1 a2: the counterclockwise edge opposite corner c
      // runs from a[c + 2] to a[c + 1].
      const std::int32_t from = corners[(c + 2) % 3];
      const std::int32_t to = corners[(c + 1) % 3];
      if (next[from] != 0) return RowVerdict::kRepair;
      next[from] = to + 1;
      ++boundary;
    }
  }
  if (boundary != hull.count) return RowVerdict::kRepair;
  for (std::int64_t i = 0; i < hull.count; ++i) {
    const std::int32_t to = hull.points[(i + 1) % hull.count];
    if (next[hull.points[i]] != to + 1) return RowVerdict::kRepair;
  }
  return RowVerdict::kExact;
}

}  // namespace sweeptri
