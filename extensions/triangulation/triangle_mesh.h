// Rows under repair: the result matrix's rows, the row across each row
// edge, and Lawson's edge flips with exact in-circle tests.
//
// Rows are clockwise with y up. The edge opposite corner c of a row
// a0 a1 a2, taken counterclockwise around the row, runs from a[c + 2] to
// a[c + 1] (indices mod 3); its twin in the row across runs the other way.
#ifndef OROVELA_EXTENSIONS_TRIANGULATION_TRIANGLE_MESH_H_
#define OROVELA_EXTENSIONS_TRIANGULATION_TRIANGLE_MESH_H_

#include <cstdint>

#include "triangulation.h"

namespace sweeptri {

struct Mesh {
  const double* x = nullptr;  // the points, in input order
  const double* y = nullptr;
  bool suited = false;  // the points suit the exact tests' filter
  double* rows = nullptr;  // column c of row r at rows[r + c * stride], 1-based
  std::int64_t stride = 0;
  std::int32_t* across = nullptr;  // 3 per row: 1 + the row across, 0 on the boundary
  std::uint8_t* changed = nullptr;  // per row: set once the row is rewritten
  // Edges still to test, as one stack: `pending` on top of the first
  // `seedsLeft` items of `seeds` (the sweep's suspects, read only) on top
  // of `under`. A flip pushes onto `pending`, so the order of the tests is
  // that of one stack, without a copy of the seeds.
  EdgeStack pending;
  const std::int64_t* seeds = nullptr;
  std::int64_t seedsLeft = 0;
  EdgeStack under;
  // Steps the repair may still take (a flip is one); once they are spent
  // the repair gives up, and the rows are made anew instead.
  std::int64_t stepsLeft = INT64_MAX;
};

inline std::int32_t cornerPoint(const Mesh& mesh, std::int64_t row, int corner) {
  return static_cast<std::int32_t>(mesh.rows[row + corner * mesh.stride]) - 1;
}

inline void writeRow(Mesh& mesh, std::int64_t row, std::int32_t a, std::int32_t b, std::int32_t c) {
  mesh.rows[row] = static_cast<double>(a) + 1.0;
  mesh.rows[row + mesh.stride] = static_cast<double>(b) + 1.0;
  mesh.rows[row + 2 * mesh.stride] = static_cast<double>(c) + 1.0;
}

int orientPoints(const Mesh& mesh, std::int32_t a, std::int32_t b, std::int32_t c);

// The corner of row whose opposite edge runs from `from` to `to`, or -1.
int cornerOfEdge(const Mesh& mesh, std::int64_t row, std::int32_t from, std::int32_t to);

// Makes rows r and s neighbours across their common edge (r's edge from
// `from` to `to`). Returns false when s does not hold the twin.
bool linkRows(Mesh& mesh, std::int64_t r, std::int32_t from, std::int32_t to, std::int64_t s);

// Tests the edges still to test (pending, then the seeds, then under)
// and flips each one that is not locally Delaunay, testing the four edges
// around a flip again, until none is left. Returns false if a flip could not be made (a quadrilateral that is
// not strictly convex), which a valid triangulation never gives, or when
// the steps run out.
bool legalize(Mesh& mesh);

}  // namespace sweeptri

#endif  // OROVELA_EXTENSIONS_TRIANGULATION_TRIANGLE_MESH_H_
