// Lawson's flips on the rows under repair; see triangle_mesh.h.
//
// A flip replaces the rows u v w1 and v u w2 (counterclockwise, sharing
// the edge u v) by w1 u w2 and w2 v w1 when w2 lies strictly inside the
// circle through u, v, w1. Each flip raises the triangulation's lifted
// surface strictly, so the flips end; when no edge is left to flip, every
// edge is locally Delaunay and the triangulation is Delaunay.
#include "triangle_mesh.h"

#include "exact_predicates.h"

namespace sweeptri {

int orientPoints(const Mesh& mesh, std::int32_t a, std::int32_t b, std::int32_t c) {
  return mesh.suited ? orient2dSuited(mesh.x[a], mesh.y[a], mesh.x[b], mesh.y[b], mesh.x[c], mesh.y[c])
                     : orient2d(mesh.x[a], mesh.y[a], mesh.x[b], mesh.y[b], mesh.x[c], mesh.y[c]);
}

int cornerOfEdge(const Mesh& mesh, std::int64_t row, std::int32_t from, std::int32_t to) {
  const std::int32_t p[3] = {cornerPoint(mesh, row, 0), cornerPoint(mesh, row, 1),
                             cornerPoint(mesh, row, 2)};
  for (int c = 0; c < 3; ++c) {
    if (p[(c + 2) % 3] == from && p[(c + 1) % 3] == to) return c;
  }
  return -1;
}

bool linkRows(Mesh& mesh, std::int64_t r, std::int32_t from, std::int32_t to, std::int64_t s) {
  const int cr = cornerOfEdge(mesh, r, from, to);
  const int cs = cornerOfEdge(mesh, s, to, from);
  if (cr < 0 || cs < 0) return false;
  mesh.across[3 * r + cr] = static_cast<std::int32_t>(s + 1);
  mesh.across[3 * s + cs] = static_cast<std::int32_t>(r + 1);
  return true;
}

namespace {

// Points the row across the edge opposite corner c of row (running from
// `from` to `to`) back at row.
void reconnect(Mesh& mesh, std::int64_t row, int c, std::int32_t from, std::int32_t to) {
  const std::int32_t other = mesh.across[3 * row + c];
  if (other == 0) return;
  const int back = cornerOfEdge(mesh, other - 1, to, from);
  if (back < 0) return;  // the neighbours did not pair up; not reached
  mesh.across[3 * static_cast<std::int64_t>(other - 1) + back] = static_cast<std::int32_t>(row + 1);
}

// Flips the edge opposite corner c of row r if it is not locally Delaunay.
// Returns false when it should be flipped but cannot be.
bool testEdge(Mesh& mesh, std::int64_t r, int c) {
  const std::int32_t s1 = mesh.across[3 * r + c];
  if (s1 == 0) return true;
  const std::int64_t s = s1 - 1;
  const std::int32_t w1 = cornerPoint(mesh, r, c);
  const std::int32_t u = cornerPoint(mesh, r, (c + 2) % 3);
  const std::int32_t v = cornerPoint(mesh, r, (c + 1) % 3);
  const int cs = cornerOfEdge(mesh, s, v, u);
  if (cs < 0) return false;
  const std::int32_t w2 = cornerPoint(mesh, s, cs);
  // u v w1 is counterclockwise.
  const double* x = mesh.x;
  const double* y = mesh.y;
  const int inside = mesh.suited ? incircleSuited(x[u], y[u], x[v], y[v], x[w1], y[w1], x[w2], y[w2])
                                 : incircle(x[u], y[u], x[v], y[v], x[w1], y[w1], x[w2], y[w2]);
  if (inside <= 0) return true;
  if (orientPoints(mesh, w1, u, w2) <= 0 || orientPoints(mesh, w2, v, w1) <= 0) return false;
  if (--mesh.stepsLeft < 0) return false;

  // Neighbours of the outer edges, by the edge each now belongs to. In r
  // (w1 at corner c) the edge v -> w1 is opposite u, at corner c + 2, and
  // w1 -> u opposite v, at c + 1; in s likewise around w2.
  const std::int32_t nVW1 = mesh.across[3 * r + (c + 2) % 3];
  const std::int32_t nW1U = mesh.across[3 * r + (c + 1) % 3];
  const std::int32_t nUW2 = mesh.across[3 * s + (cs + 2) % 3];
  const std::int32_t nW2V = mesh.across[3 * s + (cs + 1) % 3];

  // r: counterclockwise w1 u w2, clockwise w1 w2 u. s: counterclockwise
  // w2 v w1, clockwise w2 w1 v.
  writeRow(mesh, r, w1, w2, u);
  writeRow(mesh, s, w2, w1, v);
  mesh.across[3 * r + 0] = nUW2;  // opposite w1: u -> w2
  mesh.across[3 * r + 1] = nW1U;  // opposite w2: w1 -> u
  mesh.across[3 * r + 2] = static_cast<std::int32_t>(s + 1);
  mesh.across[3 * s + 0] = nVW1;  // opposite w2: v -> w1
  mesh.across[3 * s + 1] = nW2V;  // opposite w1: w2 -> v
  mesh.across[3 * s + 2] = static_cast<std::int32_t>(r + 1);
  reconnect(mesh, r, 0, u, w2);
  reconnect(mesh, r, 1, w1, u);
  reconnect(mesh, s, 0, v, w1);
  reconnect(mesh, s, 1, w2, v);
  mesh.changed[r] = 1;
  mesh.changed[s] = 1;
  pushEdge(mesh.pending, r, 0);
  pushEdge(mesh.pending, r, 1);
  pushEdge(mesh.pending, s, 0);
  pushEdge(mesh.pending, s, 1);
  return true;
}

}  // namespace

bool legalize(Mesh& mesh) {
  for (;;) {
    std::int64_t item;
    if (mesh.pending.count > 0) {
      item = mesh.pending.items[--mesh.pending.count];
    } else if (mesh.seedsLeft > 0) {
      item = mesh.seeds[--mesh.seedsLeft];
    } else if (mesh.under.count > 0) {
      item = mesh.under.items[--mesh.under.count];
    } else {
      return true;
    }
    if (!testEdge(mesh, item / 4, static_cast<int>(item % 4))) return false;
  }
}

}  // namespace sweeptri
