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
// border is a triangulation again, and Delaunay.
//
// Storage: the triangles (24 bytes each, 2n - 2 of them with the ghosts)
// live in the result matrix, whose 2n + 100 rows of three doubles have room
// for them; the scratch array holds, per point, the new triangle whose
// border edge starts there while a point is inserted, and at the end the
// finished rows before they are written as doubles.
#include "delaunay_build.h"

#include <algorithm>
#include <bit>
#include <cstring>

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
    if (count == capacity) {
      const std::int64_t grown = capacity < 64 ? 64 : 2 * capacity;
      T* bigger = allocate<T>(grown);
      if (count > 0) std::memcpy(bigger, items, static_cast<std::size_t>(count) * sizeof(T));
      items = bigger;
      capacity = grown;
    }
    items[count++] = item;
  }
};

// Position along the Hilbert curve of the cell (x, y), each below 2^bits.
std::uint64_t hilbertIndex(std::uint32_t x, std::uint32_t y, int bits) {
  std::uint64_t d = 0;
  for (std::uint32_t s = 1u << (bits - 1); s > 0; s >>= 1) {
    const std::uint32_t rx = (x & s) != 0, ry = (y & s) != 0;
    d += static_cast<std::uint64_t>(s) * s * ((3 * rx) ^ ry);
    // Turn the quadrant so that the curve inside it starts where it enters.
    if (ry == 0) {
      if (rx == 1) {
        x = ~x;
        y = ~y;
      }
      std::swap(x, y);
    }
  }
  return d;
}

// A fixed scramble of a point's place in site order, for its round.
std::uint64_t scramble(std::uint64_t v) {
  v += 0x9e3779b97f4a7c15ULL;
  v = (v ^ (v >> 30)) * 0xbf58476d1ce4e5b9ULL;
  v = (v ^ (v >> 27)) * 0x94d049bb133111ebULL;
  return v ^ (v >> 31);
}

// The cell of v in 2^14 equal parts of [low, high]: halves first, so that
// no difference overflows, and a ratio, so that a power-of-two scaling of
// all points keeps every cell.
std::uint32_t cellOf(double v, double low, double high) {
  const double extent = high * 0.5 - low * 0.5;
  if (!(extent > 0)) return 0;
  const double q = (v * 0.5 - low * 0.5) / extent * 16383.0;
  return q <= 0 ? 0u : q >= 16383.0 ? 16383u : static_cast<std::uint32_t>(q);
}

class Builder {
 public:
  Builder(const double* x, const double* y, bool suited, Triangle* triangles, std::int32_t* startOf)
      : x_(x), y_(y), suited_(suited), t_(triangles), startOf_(startOf) {}

  // The first triangle, a b c counterclockwise, with its three ghosts.
  void start(std::int32_t a, std::int32_t b, std::int32_t c) {
    t_[0] = Triangle{{a, b, c}, {1, 2, 3}};
    // Ghost across b -> c (opposite a), c -> a, a -> b, each reversed.
    t_[1] = Triangle{{c, b, kInfinite}, {3, 2, 0}};
    t_[2] = Triangle{{a, c, kInfinite}, {1, 3, 0}};
    t_[3] = Triangle{{b, a, kInfinite}, {2, 1, 0}};
    count_ = 4;
    last_ = 0;
  }

  void insert(std::int32_t p) {
    const std::int32_t first = locate(p);
    cavity_.count = 0;
    border_.count = 0;
    tested_.count = 0;
    dig(first, p);
    fill(p);
  }

  std::int64_t count() const { return count_; }

 private:
  struct BorderEdge {
    std::int32_t from, to;     // counterclockwise around the cavity
    std::int32_t outside;      // the triangle beyond it
    std::int32_t inside;       // the cavity triangle it belonged to
  };

  int orient(std::int32_t a, std::int32_t b, std::int32_t c) const {
    return suited_ ? orient2dSuited(x_[a], y_[a], x_[b], y_[b], x_[c], y_[c])
                   : orient2d(x_[a], y_[a], x_[b], y_[b], x_[c], y_[c]);
  }

  bool conflicts(std::int32_t t, std::int32_t p) const {
    const Triangle& tri = t_[t];
    const std::int32_t a = tri.v[0], b = tri.v[1];
    if (tri.v[2] == kInfinite) {
      const int side = orient(a, b, p);
      if (side != 0) return side > 0;
      // On the hull edge's line: strictly between its ends, along the axis
      // on which they differ (comparisons are exact).
      if (x_[a] != x_[b]) return std::min(x_[a], x_[b]) < x_[p] && x_[p] < std::max(x_[a], x_[b]);
      return std::min(y_[a], y_[b]) < y_[p] && y_[p] < std::max(y_[a], y_[b]);
    }
    const std::int32_t c = tri.v[2];
    const int inside = suited_ ? incircleSuited(x_[a], y_[a], x_[b], y_[b], x_[c], y_[c], x_[p], y_[p])
                               : incircle(x_[a], y_[a], x_[b], y_[b], x_[c], y_[c], x_[p], y_[p]);
    return inside > 0;
  }

  // A triangle that holds p or, for p outside the hull, a ghost triangle
  // whose hull edge p sees: a walk from the triangle made last, each step
  // across an edge that has p strictly on its far side, trying the edges
  // from a changing first one so that no cycle can last.
  std::int32_t locate(std::int32_t p) {
    std::int32_t t = last_;
    std::int32_t came = -1;  // the triangle the walk came from
    for (;;) {
      const Triangle& tri = t_[t];
      if (tri.v[2] == kInfinite) return t;
      turn_ = turn_ * 6364136223846793005ULL + 1442695040888963407ULL;
      const int k0 = static_cast<int>((turn_ >> 33) % 3);
      std::int32_t next = -1;
      for (int j = 0; j < 3; ++j) {
        const int i = (k0 + j) % 3;
        if (tri.nb[i] == came) continue;
        if (orient(tri.v[(i + 1) % 3], tri.v[(i + 2) % 3], p) < 0) {
          next = tri.nb[i];
          break;
        }
      }
      if (next < 0) return t;
      came = t;
      t = next;
    }
  }

  // The triangles in conflict with p, from one that is, and the border of
  // their union.
  void dig(std::int32_t first, std::int32_t p) {
    mark(first, kInCavity);
    cavity_.push(first);
    for (std::int64_t k = 0; k < cavity_.count; ++k) {
      const std::int32_t t = cavity_.items[k];
      for (int i = 0; i < 3; ++i) {
        const std::int32_t u = t_[t].nb[i];
        if (state(u) == kUntested) {
          const bool in = conflicts(u, p);
          mark(u, in ? kInCavity : kOutside);
          (in ? cavity_ : tested_).push(u);
        }
        if (state(u) != kInCavity) {
          border_.push(BorderEdge{t_[t].v[(i + 1) % 3], t_[t].v[(i + 2) % 3], u, t});
        }
      }
    }
    for (std::int64_t k = 0; k < tested_.count; ++k) mark(tested_.items[k], kUntested);
    for (std::int64_t k = 0; k < cavity_.count; ++k) mark(cavity_.items[k], kUntested);
  }

  // The fan from p to the border: one triangle per border edge, in the
  // cavity's slots first and then in two new ones.
  void fill(std::int32_t p) {
    const std::int64_t edges = border_.count;
    for (std::int64_t k = 0; k < edges; ++k) {
      const BorderEdge& e = border_.items[k];
      const std::int32_t slot =
          k < cavity_.count ? cavity_.items[k] : static_cast<std::int32_t>(count_++);
      t_[slot] = Triangle{{e.from, e.to, p}, {-1, -1, e.outside}};
      startOf_[vertexSlot(e.from)] = slot;
      border_.items[k].inside = slot;  // from here on: the new triangle
    }
    for (std::int64_t k = 0; k < edges; ++k) {
      const BorderEdge& e = border_.items[k];
      const std::int32_t slot = e.inside;
      // Across to -> p: the new triangle whose border edge starts at `to`;
      // it has this one across p -> to.
      const std::int32_t after = startOf_[vertexSlot(e.to)];
      t_[slot].nb[0] = after;
      t_[after].nb[1] = slot;
    }
    for (std::int64_t k = 0; k < edges; ++k) {
      const BorderEdge& e = border_.items[k];
      Triangle& outside = t_[e.outside];
      // The outside triangle holds the edge reversed, to -> from.
      for (int i = 0; i < 3; ++i) {
        if (outside.v[(i + 1) % 3] == e.to && outside.v[(i + 2) % 3] == e.from) {
          outside.nb[i] = e.inside;
          break;
        }
      }
    }
    for (std::int64_t k = 0; k < edges; ++k) {
      Triangle& tri = t_[border_.items[k].inside];
      // Ghosts keep the point at infinity last.
      if (tri.v[0] == kInfinite) rotate(tri, 1);
      else if (tri.v[1] == kInfinite) rotate(tri, 2);
      else last_ = border_.items[k].inside;
    }
  }

  static void rotate(Triangle& tri, int by) {
    const Triangle old = tri;
    for (int i = 0; i < 3; ++i) {
      tri.v[i] = old.v[(i + by) % 3];
      tri.nb[i] = old.nb[(i + by) % 3];
    }
  }

  // The point at infinity has its own slot after the points'.
  std::int64_t vertexSlot(std::int32_t v) const { return v == kInfinite ? infiniteSlot_ : v; }

 public:
  void setMarks(std::uint8_t* marks, std::int64_t infiniteSlot) {
    marks_ = marks;
    infiniteSlot_ = infiniteSlot;
  }

 private:
  enum : std::uint8_t { kUntested = 0, kInCavity = 1, kOutside = 2 };
  std::uint8_t state(std::int32_t t) const { return marks_[t]; }
  void mark(std::int32_t t, std::uint8_t s) { marks_[t] = s; }

  const double* x_;
  const double* y_;
  bool suited_;
  Triangle* t_;
  std::int32_t* startOf_;
  std::uint8_t* marks_ = nullptr;
  std::int64_t infiniteSlot_ = 0;
  std::int64_t count_ = 0;
  std::int32_t last_ = 0;
  std::uint64_t turn_ = 0x853c49e6748fea9bULL;
  Stack<std::int32_t> cavity_, tested_;
  Stack<BorderEdge> border_;
};

}  // namespace

std::int64_t buildDelaunay(const PointsView& points, std::int32_t* order, bool suited, double* rows,
                           std::int64_t capacity, std::int32_t* scratch) {
  const std::int64_t n = points.count;
  // The insertion order: round by the scramble of the place in site order
  // (a point is in the last round with probability 1/2, in the one before
  // with 1/4, ...; larger rounds later), then Hilbert cell, then place.
  double xLow = points.x[0], xHigh = xLow, yLow = points.y[0], yHigh = yLow;
  for (std::int64_t i = 1; i < n; ++i) {
    xLow = std::min(xLow, points.x[i]);
    xHigh = std::max(xHigh, points.x[i]);
    yLow = std::min(yLow, points.y[i]);
    yHigh = std::max(yHigh, points.y[i]);
  }
  // Keys first, then (over the same block) the coordinates in insertion
  // order: 16 bytes per point.
  auto* block = allocate<double>(2 * n);
  auto* keys = reinterpret_cast<std::uint64_t*>(block);
  for (std::int64_t rank = 0; rank < n; ++rank) {
    const std::int32_t p = order[rank];
    const int round = 31 - std::min(std::countr_zero(scramble(static_cast<std::uint64_t>(rank)) | (1ULL << 31)), 31);
    const std::uint64_t cell = hilbertIndex(cellOf(points.x[p], xLow, xHigh), cellOf(points.y[p], yLow, yHigh), 14);
    keys[rank] = (static_cast<std::uint64_t>(round) << 58) | (cell << 30) | static_cast<std::uint64_t>(rank);
  }
  std::sort(keys, keys + n);
  for (std::int64_t i = 0; i < n; ++i) scratch[i] = order[keys[i] & ((1u << 30) - 1)];
  std::memcpy(order, scratch, static_cast<std::size_t>(n) * sizeof(std::int32_t));
  double* x = block;
  double* y = block + n;
  for (std::int64_t i = 0; i < n; ++i) {
    x[i] = points.x[order[i]];
    y[i] = points.y[order[i]];
  }

  // The triangles over the result matrix, one mark byte each.
  static_assert(sizeof(Triangle) == 3 * sizeof(double), "a triangle fills one row of the result");
  auto* triangles = reinterpret_cast<Triangle*>(rows);
  Builder builder(x, y, suited, triangles, scratch);
  builder.setMarks(allocate<std::uint8_t>(capacity), n);
  const auto orient = [&](std::int64_t a, std::int64_t b, std::int64_t c) {
    return orient2d(x[a], y[a], x[b], y[b], x[c], y[c]);
  };
  std::int64_t k = 2;
  while (k < n && orient(0, 1, k) == 0) ++k;
  if (k == n) return 0;  // all on one line (the caller's hull says so first)
  const auto third = static_cast<std::int32_t>(k);
  if (orient(0, 1, k) > 0) {
    builder.start(0, 1, third);
  } else {
    builder.start(1, 0, third);
  }
  for (std::int64_t i = 2; i < n; ++i) {
    if (i != k) builder.insert(static_cast<std::int32_t>(i));
  }

  // The finite triangles, clockwise, as input positions: first compactly
  // into the scratch array, then as the result's columns.
  std::int64_t written = 0;
  for (std::int64_t t = 0; t < builder.count(); ++t) {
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
