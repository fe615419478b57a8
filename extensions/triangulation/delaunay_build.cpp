// The incremental construction of delaunay_build.h.
//
// Triangles are kept counterclockwise, vertex v[i] opposite neighbour
// nb[i] (the triangle across the edge from v[i + 1] to v[i + 2], indices
// mod 3). A ghost triangle has the point at infinity as v[2]; its edge
// v[0] -> v[1] is a hull edge traversed clockwise around the hull. Its
// "circumcircle" is the open half-plane beyond that edge together with the
// open edge itself: a point conflicts with it when it lies strictly outside
// the hull edge, or on the edge strictly between its ends. With that rule
// the triangles a new point conflicts with always form a region whose
// border it sees strictly (a border edge it lay on would have the
// triangles on both sides in conflict), so the fan from the point to the
// border is a triangulation again, and Delaunay. The triangle that holds
// the point is always in conflict: a point of a closed triangle other than
// its corners lies strictly inside its circumcircle.
//
// Storage: the triangles (24 bytes each, 2n - 2 of them with the ghosts)
// live in the result matrix, whose 2n + 100 rows of three doubles have room
// for them. The scratch array holds the points' Hilbert cells while the
// order is made, then per point the new triangle whose border edge starts
// there while a point is inserted, and at the end the finished rows before
// they are written as doubles. One block of 16 bytes per point holds the
// sort keys, then the coordinates in insertion order.
#include "delaunay_build.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "exact_predicates.h"

namespace sweeptri {
namespace {

constexpr std::int32_t kInfinite = -1;

struct Triangle {
  std::int32_t v[3];
  std::int32_t nb[3];
};

template <class T>
T* allocate(std::int64_t count) {
  return static_cast<T*>(mxCalloc(static_cast<mwSize>(count > 0 ? count : 1), sizeof(T)));
}

// A stack of trivially copyable items in call memory, doubling as it grows
// (the outgrown blocks stay with the host until the call ends).
template <class T>
struct Stack {
  T* items = nullptr;
  std::int64_t count = 0;
  std::int64_t capacity = 0;
  void push(const T& item) {
    makeRoom(1);
    items[count++] = item;
  }
  // Room for `extra` more items, to be written at items[count] on.
  void makeRoom(std::int64_t extra) {
    if (count + extra > capacity) [[unlikely]] {
      std::int64_t grown = capacity < 64 ? 64 : 2 * capacity;
      while (grown < count + extra) grown *= 2;
      T* bigger = allocate<T>(grown);
      if (count > 0) std::memcpy(bigger, items, static_cast<std::size_t>(count) * sizeof(T));
      items = bigger;
      capacity = grown;
    }
  }
};

// Position along the Hilbert curve of the cell (x, y), each below 2^bits.
std::uint32_t hilbertIndex(std::uint32_t x, std::uint32_t y, int bits) {
  std::uint32_t d = 0;
  for (std::uint32_t s = 1u << (bits - 1); s > 0; s >>= 1) {
    const std::uint32_t rx = (x & s) != 0, ry = (y & s) != 0;
    d += s * s * ((3 * rx) ^ ry);
    // Turn the quadrant so that the curve inside it starts where it enters:
    // in the lower quadrants swap x and y, in the lower right one after
    // inverting both. Masks instead of branches, the bits being as good as
    // random.
    const std::uint32_t lower = ry - 1;  // all ones when ry is 0
    const std::uint32_t invert = lower & (0u - rx);
    x ^= invert;
    y ^= invert;
    const std::uint32_t swap = (x ^ y) & lower;
    x ^= swap;
    y ^= swap;
  }
  return d;
}

constexpr int kCellBits = 14;

// The cell of v in 2^14 equal parts of [low, high]: halves first, so that
// no difference overflows, and a ratio, so that a power-of-two scaling of
// all points keeps every cell.
std::uint32_t cellOf(double v, double low, double high) {
  constexpr double kTop = (1 << kCellBits) - 1;
  const double extent = high * 0.5 - low * 0.5;
  if (!(extent > 0)) return 0;
  const double q = (v * 0.5 - low * 0.5) / extent * kTop;
  return q <= 0 ? 0u : q >= kTop ? static_cast<std::uint32_t>(kTop) : static_cast<std::uint32_t>(q);
}

// A fixed scramble of a point's place in site order, for its round.
std::uint64_t scramble(std::uint64_t v) {
  v += 0x9e3779b97f4a7c15ULL;
  v = (v ^ (v >> 30)) * 0xbf58476d1ce4e5b9ULL;
  v = (v ^ (v >> 27)) * 0x94d049bb133111ebULL;
  return v ^ (v >> 31);
}

// Sort key: round (5 bits, from bit 58), Hilbert cell (28 bits, from bit
// 30), place in site order (30 bits; the entry allows fewer than 2^30
// points).
constexpr int kRankBits = 30;
constexpr std::uint64_t kRankMask = (std::uint64_t{1} << kRankBits) - 1;

// Sorts keys (made in ascending order of their low 30 bits) by their upper
// bits, keeping that order among equal ones: three stable passes of 11
// bits, through `spare`. The result is in keys.
void sortKeys(std::uint64_t* keys, std::uint64_t* spare, std::int64_t n) {
  constexpr int kDigit = 11;
  std::int64_t counts[1 << kDigit];
  std::uint64_t* from = keys;
  std::uint64_t* to = spare;
  for (int shift = kRankBits; shift < 63; shift += kDigit) {
    std::fill(counts, counts + (1 << kDigit), 0);
    for (std::int64_t i = 0; i < n; ++i) ++counts[(from[i] >> shift) & ((1 << kDigit) - 1)];
    std::int64_t sum = 0;
    for (std::int64_t& c : counts) {
      const std::int64_t here = c;
      c = sum;
      sum += here;
    }
    for (std::int64_t i = 0; i < n; ++i) to[counts[(from[i] >> shift) & ((1 << kDigit) - 1)]++] = from[i];
    std::swap(from, to);
  }
  if (from != keys) std::memcpy(keys, from, static_cast<std::size_t>(n) * sizeof(std::uint64_t));
}

// Corners and edges: edge i runs from corner kNext[i] to corner kPrev[i].
constexpr int kNext[3] = {1, 2, 0};
constexpr int kPrev[3] = {2, 0, 1};

// Suited: the points suit the exact tests' filter.
template <bool Suited>
class Builder {
 public:
  // xy: the points' coordinates in insertion order, x and y interleaved;
  // startOf: room for one entry per point and one more.
  Builder(const double* xy, std::int64_t n, Triangle* triangles, std::int32_t* startOf)
      : xy_(xy), n_(n), t_(triangles), startOf_(startOf) {}

  // The first triangle, a b c counterclockwise, with its three ghosts.
  void start(std::int32_t a, std::int32_t b, std::int32_t c) {
    t_[0] = Triangle{{a, b, c}, {1, 2, 3}};
    // The ghosts across b -> c, c -> a and a -> b, each holding its edge
    // reversed.
    t_[1] = Triangle{{c, b, kInfinite}, {3, 2, 0}};
    t_[2] = Triangle{{a, c, kInfinite}, {1, 3, 0}};
    t_[3] = Triangle{{b, a, kInfinite}, {2, 1, 0}};
    count_ = 4;
    last_ = 0;
  }

  void insert(std::int32_t p) {
    cavity_.count = 0;
    border_.count = 0;
    dig(locate(p), p);
    fill(p);
  }

  std::int64_t count() const { return count_; }

 private:
  struct BorderEdge {
    std::int32_t from, to;  // counterclockwise around the cavity
    std::int32_t outside;   // the triangle beyond it
    std::int32_t slot;      // the new triangle on it
    std::int32_t back;      // which neighbour of `outside` the cavity was
  };

  double x(std::int32_t v) const { return xy_[2 * static_cast<std::int64_t>(v)]; }
  double y(std::int32_t v) const { return xy_[2 * static_cast<std::int64_t>(v) + 1]; }

  int orient(std::int32_t a, std::int32_t b, std::int32_t c) const { return orient(a, b, x(c), y(c)); }
  int orient(std::int32_t a, std::int32_t b, double cx, double cy) const {
    return Suited ? orient2dSuited(x(a), y(a), x(b), y(b), cx, cy) : orient2d(x(a), y(a), x(b), y(b), cx, cy);
  }

  bool conflicts(std::int32_t t, double px, double py) const {
    const Triangle& tri = t_[t];
    const std::int32_t a = tri.v[0], b = tri.v[1], c = tri.v[2];
    if (c == kInfinite) {
      const int side = orient(a, b, px, py);
      if (side != 0) return side > 0;
      // On the hull edge's line: strictly between its ends, along an axis
      // on which they differ (comparisons are exact).
      if (x(a) != x(b)) return std::min(x(a), x(b)) < px && px < std::max(x(a), x(b));
      return std::min(y(a), y(b)) < py && py < std::max(y(a), y(b));
    }
    const int inside = Suited ? incircleSuited(x(a), y(a), x(b), y(b), x(c), y(c), px, py)
                              : incircle(x(a), y(a), x(b), y(b), x(c), y(c), px, py);
    return inside > 0;
  }

  // A triangle that holds p or, for p outside the hull, a ghost triangle
  // whose hull edge p sees: a walk from the triangle made last, each step
  // across an edge that has p strictly on its far side, trying the edges
  // from a changing first one so that no cycle can last.
  //
  // Past the first triangle the walk never goes back across the edge it
  // came by (from `start` to `end` as the triangle it left had it), so two
  // edges remain: start -> corner and corner -> end, with the one corner
  // that is new to the step, found from the corners' numbers alone. Both
  // signs are taken as soon as that corner's coordinates are in, and the
  // step picks its edge without a branch; which of the two edges the turn
  // tries first is worked out beside them, off the signs' way.
  std::int32_t locate(std::int32_t p) {
    const double px = x(p), py = y(p);
    std::int32_t t = last_;
    std::int32_t came;
    std::int32_t start, end;  // the edge crossed last, as `came` had it
    {
      const Triangle& tri = t_[t];
      if (tri.v[2] == kInfinite) return t;
      const int k0 = nextTurn();
      int crossed = -1;
      for (int j = 0; j < 3; ++j) {
        const int i = k0 + j < 3 ? k0 + j : k0 + j - 3;
        if (orient(tri.v[kNext[i]], tri.v[kPrev[i]], px, py) < 0) {
          crossed = i;
          break;
        }
      }
      if (crossed < 0) return t;
      start = tri.v[kNext[crossed]];
      end = tri.v[kPrev[crossed]];
      came = t;
      t = tri.nb[crossed];
    }
    for (;;) {
      const Triangle& tri = t_[t];
      if (tri.v[2] == kInfinite) return t;
      const std::int32_t corner = tri.v[0] ^ tri.v[1] ^ tri.v[2] ^ start ^ end;
      // Here the crossed edge runs from `end` to `start`, edge `back` of
      // the triangle: edge back + 1 runs from start to the corner, edge
      // back + 2 from the corner to end.
      const int sideA = orient(start, corner, px, py);
      const int sideB = orient(corner, end, px, py);
      const int k0 = nextTurn();
      const int back = (tri.nb[1] == came) + 2 * (tri.nb[2] == came);
      const std::int32_t acrossA = tri.nb[kNext[back]], acrossB = tri.nb[kPrev[back]];
      // The turn tries edge back + 2 first only when it starts there.
      const bool bFirst = k0 == kPrev[back];
      const bool takeB = sideB < 0 && (bFirst || sideA >= 0);
      const bool takeA = sideA < 0 && !takeB;
      if (!takeA && !takeB) return t;
      came = t;
      t = takeA ? acrossA : acrossB;
      // The edge crossed now, as this triangle has it.
      const std::int32_t newStart = takeA ? start : corner;
      end = takeA ? corner : end;
      start = newStart;
    }
  }

  // The walk's next first edge to try, 0, 1 or 2.
  int nextTurn() {
    turn_ = turn_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>(((turn_ >> 32) * 3) >> 32);
  }

  // The triangles in conflict with p, from one that is, and the border of
  // their union, breadth first. For each triangle of the cavity the three
  // beyond its edges are fetched first, and the coordinates of their
  // corners across those edges, so that their tests wait for memory once;
  // a triangle that joins the cavity has the triangles beyond it fetched
  // at once. Pushes go without branches: the item is written, and counted
  // only where it belongs.
  void dig(std::int32_t first, std::int32_t p) {
    const double px = x(p), py = y(p);
    t_[first].v[0] |= kMark;
    cavity_.push(first);
    for (std::int64_t k = 0; k < cavity_.count; ++k) {
      const std::int32_t t = cavity_.items[k];
      const Triangle& tri = t_[t];
      int back[3];
      for (int i = 0; i < 3; ++i) {
        const Triangle& beyond = t_[tri.nb[i]];
        back[i] = (beyond.nb[1] == t) + 2 * (beyond.nb[2] == t);
        // (A ghost's corner there may be the point at infinity, and a
        // marked triangle's numbers are negative: then the first point's
        // are fetched.)
        __builtin_prefetch(xy_ + 2 * static_cast<std::int64_t>(std::max(beyond.v[back[i]], 0)));
      }
      cavity_.makeRoom(3);
      border_.makeRoom(3);
      // The corners of a triangle of the cavity, without its mark.
      const std::int32_t corners[3] = {tri.v[0] & ~kMark, tri.v[1] & ~kMark, tri.v[2]};
      for (int i = 0; i < 3; ++i) {
        const std::int32_t u = tri.nb[i];
        Triangle& next = t_[u];
        bool inCavity = next.v[0] < 0;
        if (!inCavity && next.v[1] >= 0) {
          inCavity = conflicts(u, px, py);
          next.v[inCavity ? 0 : 1] |= kMark;
          cavity_.items[cavity_.count] = u;
          cavity_.count += inCavity;
          if (inCavity) {
            for (const std::int32_t w : next.nb) __builtin_prefetch(t_ + w);
          }
        }
        border_.items[border_.count] = BorderEdge{corners[kNext[i]], corners[kPrev[i]], u, -1, back[i]};
        border_.count += !inCavity;
      }
    }
  }

  // The fan from p to the border: one triangle per border edge, in the
  // cavity's slots first and then in two new ones.
  void fill(std::int32_t p) {
    const std::int64_t edges = border_.count;
    BorderEdge* border = border_.items;
    for (std::int64_t k = 0; k < edges; ++k) {
      BorderEdge& e = border[k];
      e.slot = k < cavity_.count ? cavity_.items[k] : static_cast<std::int32_t>(count_++);
      t_[e.slot] = Triangle{{e.from, e.to, p}, {-1, -1, e.outside}};
      t_[e.outside].nb[e.back] = e.slot;
      t_[e.outside].v[1] &= ~kMark;  // tested, and not in the cavity
      startOf_[e.from == kInfinite ? n_ : e.from] = e.slot;
    }
    for (std::int64_t k = 0; k < edges; ++k) {
      const BorderEdge& e = border[k];
      // Across to -> p: the new triangle whose border edge starts at `to`;
      // it has this one across p -> to.
      const std::int32_t after = startOf_[e.to == kInfinite ? n_ : e.to];
      t_[e.slot].nb[0] = after;
      t_[after].nb[1] = e.slot;
    }
    for (std::int64_t k = 0; k < edges; ++k) {
      const BorderEdge& e = border[k];
      Triangle& tri = t_[e.slot];
      // Ghosts keep the point at infinity last.
      if (e.from == kInfinite) {
        rotate(tri, 1);
      } else if (e.to == kInfinite) {
        rotate(tri, 2);
      } else {
        last_ = e.slot;
      }
    }
  }

  static void rotate(Triangle& tri, int by) {
    const Triangle old = tri;
    for (int i = 0; i < 3; ++i) {
      tri.v[i] = old.v[(i + by) % 3];
      tri.nb[i] = old.nb[(i + by) % 3];
    }
  }

  // The marks of the cavity's search, in the sign bits of the first two
  // corners' numbers (never the point at infinity, and below 2^30): on
  // the first a triangle in the cavity, on the second one tested and
  // outside it. The fan overwrites the cavity's triangles, and clears the
  // others' marks as it links them.
  static constexpr std::int32_t kMark = std::numeric_limits<std::int32_t>::min();

  const double* xy_;
  std::int64_t n_;  // the point at infinity's entry in startOf_
  Triangle* t_;
  std::int32_t* startOf_;
  std::int64_t count_ = 0;
  std::int32_t last_ = 0;
  std::uint64_t turn_ = 0x853c49e6748fea9bULL;
  Stack<std::int32_t> cavity_;
  Stack<BorderEdge> border_;
};

// The triangulation of the n points xy (in insertion order) with its ghosts
// in triangles; returns the number of triangle slots used, 0 when the
// points lie on one line.
template <bool Suited>
std::int64_t construct(const double* xy, std::int64_t n, Triangle* triangles, std::int32_t* startOf) {
  Builder<Suited> builder(xy, n, triangles, startOf);
  const auto orient = [xy](std::int64_t a, std::int64_t b, std::int64_t c) {
    return orient2d(xy[2 * a], xy[2 * a + 1], xy[2 * b], xy[2 * b + 1], xy[2 * c], xy[2 * c + 1]);
  };
  std::int64_t k = 2;
  while (k < n && orient(0, 1, k) == 0) ++k;
  if (k == n) return 0;  // all on one line
  const auto third = static_cast<std::int32_t>(k);
  if (orient(0, 1, k) > 0) {
    builder.start(0, 1, third);
  } else {
    builder.start(1, 0, third);
  }
  for (std::int64_t i = 2; i < n; ++i) {
    if (i != k) builder.insert(static_cast<std::int32_t>(i));
  }
  return builder.count();
}

}  // namespace

std::int64_t buildDelaunay(const PointsView& points, std::int32_t* order, bool suited, double* rows,
                           std::int64_t capacity, std::int32_t* scratch) {
  const std::int64_t n = points.count;
  double xLow = points.x[0], xHigh = xLow, yLow = points.y[0], yHigh = yLow;
  for (std::int64_t i = 1; i < n; ++i) {
    xLow = std::min(xLow, points.x[i]);
    xHigh = std::max(xHigh, points.x[i]);
    yLow = std::min(yLow, points.y[i]);
    yHigh = std::max(yHigh, points.y[i]);
  }
  // The insertion order: by round, drawn from the scramble of the place in
  // site order (a point is in the last round with probability 1/2, in the
  // one before with 1/4, ...), then by Hilbert cell, then by place.
  std::uint32_t* cells = reinterpret_cast<std::uint32_t*>(scratch);
  for (std::int64_t p = 0; p < n; ++p) {
    cells[p] = hilbertIndex(cellOf(points.x[p], xLow, xHigh), cellOf(points.y[p], yLow, yHigh), kCellBits);
  }
  auto* block = allocate<std::uint64_t>(2 * n);
  std::uint64_t* keys = block;
  for (std::int64_t rank = 0; rank < n; ++rank) {
    const int zeros = std::countr_zero(scramble(static_cast<std::uint64_t>(rank)) | (std::uint64_t{1} << 31));
    const auto round = static_cast<std::uint64_t>(31 - zeros);
    keys[rank] = (round << 58) | (static_cast<std::uint64_t>(cells[order[rank]]) << kRankBits) |
                 static_cast<std::uint64_t>(rank);
  }
  sortKeys(keys, block + n, n);
  std::int32_t* inserted = scratch + n;
  for (std::int64_t i = 0; i < n; ++i) inserted[i] = order[keys[i] & kRankMask];
  std::memcpy(order, inserted, static_cast<std::size_t>(n) * sizeof(std::int32_t));
  // The keys are spent; the block takes the coordinates in insertion order.
  auto* xy = reinterpret_cast<double*>(block);
  for (std::int64_t i = 0; i < n; ++i) {
    xy[2 * i] = points.x[order[i]];
    xy[2 * i + 1] = points.y[order[i]];
  }

  static_assert(sizeof(Triangle) == 3 * sizeof(double), "a triangle fills one row of the result");
  auto* triangles = reinterpret_cast<Triangle*>(rows);
  const std::int64_t count =
      suited ? construct<true>(xy, n, triangles, scratch) : construct<false>(xy, n, triangles, scratch);

  // The finite triangles, clockwise, as input positions: first compactly
  // into the scratch array, then as the result's columns.
  std::int64_t written = 0;
  for (std::int64_t t = 0; t < count; ++t) {
    const Triangle& tri = triangles[t];
    if (tri.v[2] == kInfinite) continue;
    scratch[3 * written] = order[tri.v[0]];
    scratch[3 * written + 1] = order[tri.v[2]];
    scratch[3 * written + 2] = order[tri.v[1]];
    ++written;
  }
  for (std::int64_t r = 0; r < written; ++r) {
    for (int c = 0; c < 3; ++c) {
      // Stored bytewise: the storage held triangles until now.
      const double value = static_cast<double>(scratch[3 * r + c]) + 1.0;
      std::memcpy(rows + r + c * capacity, &value, sizeof value);
    }
  }
  return written;
}

}  // namespace sweeptri
