// An exact Delaunay triangulation made from the points alone, for rows that
// the sweep's check rejects and the local repair cannot mend (repair.cpp).
//
// Randomized incremental construction: the points are inserted in a biased
// randomized insertion order (rounds of geometrically growing size, drawn
// by a fixed hash of each point's place in site order, each round in
// Hilbert-curve order), each located by a walk from the triangle made last
// and inserted by replacing the triangles whose circumcircle strictly holds
// it with the fan from the point to the border of their union. The hull is
// closed by ghost triangles that join each hull edge to a point at
// infinity, so points outside the hull need no special case. Every
// decision is an exact orientation or in-circle sign (exact_predicates.h),
// so the result is exactly a Delaunay triangulation whatever the input's
// degeneracies; the expected cost is O(n log n).
//
// The construction depends only on the points in site order, not on their
// input positions, so reordering the input renames the rows' points and
// nothing else; and it reads the coordinates only through exact signs and
// the Hilbert cells (ratios to the bounding box, unchanged by a power-of-two
// scaling that makes nothing subnormal).
#ifndef OROVELA_EXTENSIONS_TRIANGULATION_DELAUNAY_BUILD_H_
#define OROVELA_EXTENSIONS_TRIANGULATION_DELAUNAY_BUILD_H_

#include <cstdint>

#include "result_check.h"

namespace sweeptri {

// Writes the Delaunay triangulation of the points as strictly clockwise
// rows of 1-based input positions into rows (column c of row r at
// rows[r + c * capacity]) and returns the number of rows, 2n - 2 - h for h
// points on the hull's boundary. The rows come in the order of the
// construction's triangle slots; each row starts at the vertex the slot
// lists first.
//
// Needs n >= 3 distinct points and capacity >= 2n; points all on one line
// give no row.
// order holds the input positions in site order and is overwritten (with
// the insertion order). rows and scratch (3 * capacity 32-bit numbers) are
// used as working memory; other memory from mxCalloc, about 16 bytes per
// point. suited tells that the points suit the exact tests' filter.
std::int64_t buildDelaunay(const PointsView& points, std::int32_t* order, bool suited, double* rows,
                           std::int64_t capacity, std::int32_t* scratch);

}  // namespace sweeptri

#endif  // OROVELA_EXTENSIONS_TRIANGULATION_DELAUNAY_BUILD_H_
