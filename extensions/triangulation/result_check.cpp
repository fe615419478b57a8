// Check of the sweep's rows with exact predicates: the tests made while the
// sweep writes its rows, the final test of their boundary, and the hull of
// the points for the repair. See result_check.h.
#include "result_check.h"

#include "exact_predicates.h"

namespace sweeptri {

Hull hullOf(const PointsView& points, const std::int32_t* order, bool suited) {
  Hull hull;
  const std::int64_t all = points.count;
  const double* x = points.x;
  const double* y = points.y;
  const auto orient = [x, y, suited](std::int32_t a, std::int32_t b, std::int32_t c) {
    return suited ? orient2dSuited(x[a], y[a], x[b], y[b], x[c], y[c])
                  : orient2d(x[a], y[a], x[b], y[b], x[c], y[c]);
  };
  // Points strictly inside the quadrilateral of the four extreme points
  // cannot be on the hull; they are marked in one pass in input order, so
  // that the chains below, which read the points in site order, need not
  // fetch them.
  std::int32_t left = 0, right = 0, bottom = 0, top = 0;
  for (std::int32_t p = 1; p < all; ++p) {
    if (x[p] < x[left]) left = p;
    if (x[p] > x[right]) right = p;
    if (y[p] < y[bottom]) bottom = p;
    if (y[p] > y[top]) top = p;
  }
  auto* inside = static_cast<std::uint8_t*>(mxCalloc(static_cast<mwSize>(all + 1), 1));
  const std::int32_t quad[4] = {bottom, right, top, left};  // counterclockwise
  for (std::int32_t p = 0; p < all; ++p) {
    bool in = true;
    for (int k = 0; k < 4 && in; ++k) in = orient(quad[k], quad[(k + 1) % 4], p) > 0;
    inside[p] = in ? 1 : 0;
  }
  // Monotone chains in site order, up the right side and back down the
  // left; a chain drops its last point only on a strict right turn, so
  // points inside hull edges stay. The chains meet at the first and the
  // last point; on one line they hold every point twice.
  auto* chain = static_cast<std::int32_t*>(
      mxCalloc(static_cast<mwSize>(2 * all + 2), sizeof(std::int32_t)));
  std::int64_t k = 0;
  std::int32_t last = -1;
  for (std::int64_t i = 0; i < all; ++i) {
    const std::int32_t p = order[i];
    if (inside[p]) continue;
    while (k >= 2 && orient(chain[k - 2], chain[k - 1], p) < 0) --k;
    chain[k++] = p;
    last = p;
  }
  const std::int64_t lower = k + 1;
  for (std::int64_t i = all - 1; i >= 0; --i) {
    const std::int32_t p = order[i];
    if (inside[p] || p == last) continue;
    while (k >= lower && orient(chain[k - 2], chain[k - 1], p) < 0) --k;
    chain[k++] = p;
  }
  if (all > 1) --k;  // the first point closes the chain
  bool turns = false;
  for (std::int64_t i = 0; i + 2 < k && !turns; ++i) {
    turns = orient(chain[i], chain[i + 1], chain[i + 2]) != 0;
  }
  hull.flat = !turns;
  hull.count = turns ? k : 0;
  hull.points = chain;
  return hull;
}

namespace {

// Whether the direction from p to q points into the upper half-plane
// (angle in [0, pi)); exact, from comparisons alone.
bool pointsUp(const PointsView& points, std::int32_t p, std::int32_t q) {
  const double dy = points.y[q] - points.y[p];  // its sign is exact
  return dy > 0 || (dy == 0 && points.x[q] > points.x[p]);
}

// Whether the closed path through next (next[p] = successor + 1), starting
// at start and `length` edges long, is a convex polygon traversed once
// counterclockwise: it never turns right nor back, and its edge directions
// wrap past the positive x axis exactly once.
bool convexLoop(const PointsView& points, const std::int32_t* next, std::int32_t start,
                std::int64_t length) {
  std::int32_t a = start, b = next[a] - 1;
  if (b < 0) return false;
  std::int64_t wraps = 0;
  for (std::int64_t i = 0; i < length; ++i) {
    if (b != start && i + 1 == length) return false;
    if (b == start && i + 1 != length) return false;
    const std::int32_t c = next[b] - 1;
    if (c < 0) return false;
    const int turn = orient2d(points.x[a], points.y[a], points.x[b], points.y[b], points.x[c], points.y[c]);
    const bool up1 = pointsUp(points, a, b), up2 = pointsUp(points, b, c);
    if (turn < 0 || (turn == 0 && up1 != up2)) return false;
    if (!up1 && up2) ++wraps;
    a = b;
    b = c;
  }
  return wraps == 1;
}

}  // namespace

RowVerdict judgeRows(const SweepState& state, const PointsView& points, const double* rows) {
  if (state.checkFailed) return RowVerdict::kRebuild;
  const std::int64_t k = state.triangleCount;
  // No row: right for points on one line, which the repair finds out.
  if (k == 0) return RowVerdict::kRebuild;
  // One pass over the rows' pairings: the filled slots are counted, and the
  // unpaired row edges are linked counterclockwise, next[from] = to + 1.
  const std::int64_t n = state.siteCount;
  auto* next = static_cast<std::int32_t*>(mxCalloc(static_cast<mwSize>(n), sizeof(std::int32_t)));
  const std::int64_t stride = state.triangleCapacity;
  std::int64_t filled = 0;
  std::int64_t boundary = 0;
  std::int32_t start = 0;
  bool branched = false;  // a point starts two unpaired edges
  for (std::int64_t r = 0; r < k; ++r) {
    const std::int32_t* across = &state.rowNeighbours[3 * r];
    const int paired = (across[0] != 0) + (across[1] != 0) + (across[2] != 0);
    filled += paired;
    if (paired == 3 || branched) continue;
    std::int32_t corners[3];
    for (int c = 0; c < 3; ++c) corners[c] = static_cast<std::int32_t>(rows[r + c * stride]) - 1;
    for (int c = 0; c < 3; ++c) {
      if (across[c] != 0) continue;
      // Clockwise row a0 a1 a2: the counterclockwise edge opposite corner c
      // runs from a[c + 2] to a[c + 1].
      const std::int32_t from = corners[(c + 2) % 3];
      const std::int32_t to = corners[(c + 1) % 3];
      if (next[from] != 0) branched = true;
      next[from] = to + 1;
      start = from;
      ++boundary;
    }
  }
  // Every pair fills two slots; fewer filled slots mean one was written
  // twice, and the rows do not pair up.
  if (filled != 2 * state.pairedEdges) return RowVerdict::kRebuild;
  if (state.suspects.count > 0 || branched) return RowVerdict::kRepair;
  if (k != 2 * n - 2 - boundary) return RowVerdict::kRepair;
  return convexLoop(points, next, start, boundary) ? RowVerdict::kExact : RowVerdict::kRepair;
}

}  // namespace sweeptri
