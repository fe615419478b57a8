// Exact orientation and in-circle tests on doubles.
//
// Both tests return the sign of a determinant of the given coordinates as
// if it were evaluated in exact real arithmetic: for every pair of finite
// doubles, whatever their magnitudes (subnormal to near DBL_MAX, mixed in
// one call). Each first evaluates the determinant in floating point with a
// proven bound on its rounding error and answers from that when the bound
// settles the sign; then likewise in double-double arithmetic, with a
// bound some 2^49 times tighter; otherwise it evaluates the determinant
// exactly in integer arithmetic on the doubles' mantissas. The filter is written for
// round-to-nearest double arithmetic without fused multiply-adds (the
// module is built with -ffp-contract=off), so every platform gives the
// same answers.
//
// Non-finite coordinates are outside the contract (the result is some
// sign, never a fault).
#ifndef OROVELA_EXTENSIONS_TRIANGULATION_EXACT_PREDICATES_H_
#define OROVELA_EXTENSIONS_TRIANGULATION_EXACT_PREDICATES_H_

#include <algorithm>
#include <cmath>

namespace sweeptri {

// +1 when c lies left of the directed line a -> b (a, b, c counterclockwise
// with y up), -1 when right (clockwise), 0 when the three are collinear.
int orient2d(double ax, double ay, double bx, double by, double cx, double cy);

// Sign of the in-circle determinant: +1 when d lies strictly inside the
// circle through a, b, c if a, b, c are counterclockwise (strictly outside
// if they are clockwise), 0 when the four points are co-circular (or a, b, c
// collinear with d on their line), -1 otherwise.
int incircle(double ax, double ay, double bx, double by, double cx, double cy, double dx,
             double dy);

// The exact parts alone, without the floating-point filter (for tests of
// the filter's decisions).
int orient2dExact(double ax, double ay, double bx, double by, double cx, double cy);
int incircleExact(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                  double dy);

// The exact parts' big-integer evaluation alone, without their quicker
// stages (for tests of those stages).
int orient2dBig(double ax, double ay, double bx, double by, double cx, double cy);
int incircleBig(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                double dy);

// The exact parts' first stage alone: double-double evaluation with a
// proven error bound (double_double_stage.cpp), for coordinates that are
// zero or of magnitude 2^-160 .. 2^160. The exact sign when the bound
// settles it or nothing rounded, else kUndecided (then integer arithmetic
// decides).
constexpr int kUndecided = 2;
int orient2dDoubleDouble(double ax, double ay, double bx, double by, double cx, double cy);
int incircleDoubleDouble(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                         double dy);

// ---- The same tests for points known to suit the filter -----------------
//
// The filter (its error bound is derived in exact_predicates.cpp) holds
// without further checks when every coordinate of the
// points involved has a magnitude of at most 2^239 and, unless zero, of at
// least 2^-187: then every difference of two coordinates is zero or lies
// within 2^-240 .. 2^240 (a nonzero difference is at least the unit in the
// last place of the smaller operand). Inline, for the hot loops of callers
// that have checked this once for a whole set.

inline bool suitsFilter(double largestMagnitude, double smallestNonzeroMagnitude) {
  return largestMagnitude <= 0x1p239 && smallestNonzeroMagnitude >= 0x1p-187;
}

inline int orient2dSuited(double ax, double ay, double bx, double by, double cx, double cy) {
  const double left = (ax - cx) * (by - cy);
  const double right = (ay - cy) * (bx - cx);
  const double det = left - right;
  const double bound = 0x1p-53 * 5 * (std::fabs(left) + std::fabs(right));
  // One test of the magnitude, then the sign without a branch: the sign is
  // as good as random, the filter's verdict nearly always the same.
  if (std::fabs(det) > bound) [[likely]] return (det > 0) - (det < 0);
  // Both products exactly zero (and so the determinant): a nonzero product
  // of differences within the filter's range is a normal double.
  if (left == 0 && right == 0) return 0;
  return orient2dExact(ax, ay, bx, by, cx, cy);
}

inline int incircleSuited(double ax, double ay, double bx, double by, double cx, double cy,
                          double dx, double dy) {
  const double adx = ax - dx, bdx = bx - dx, cdx = cx - dx;
  const double ady = ay - dy, bdy = by - dy, cdy = cy - dy;
  const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
  const double cdxady = cdx * ady, adxcdy = adx * cdy;
  const double adxbdy = adx * bdy, bdxady = bdx * ady;
  const double alift = adx * adx + ady * ady;
  const double blift = bdx * bdx + bdy * bdy;
  const double clift = cdx * cdx + cdy * cdy;
  const double det =
      alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
  // fabs clears the sign bit; a comparison would be compiled to a branch.
  auto magnitude = [](double v) { return std::fabs(v); };
  // First a looser bound that is quicker to get: with m the largest
  // difference, the monomials add up to at most 12 m^4 (1 + 4u), and
  // 150 u m^4 exceeds 11 u times that even after its own three roundings.
  const double m = std::max(std::max(std::max(magnitude(adx), magnitude(ady)),
                                     std::max(magnitude(bdx), magnitude(bdy))),
                            std::max(magnitude(cdx), magnitude(cdy)));
  const double m2 = m * m;
  const double quickBound = 0x1p-53 * 150 * (m2 * m2);
  if (std::fabs(det) > quickBound) [[likely]] return (det > 0) - (det < 0);
  const double permanent = alift * (magnitude(bdxcdy) + magnitude(cdxbdy)) +
                           blift * (magnitude(cdxady) + magnitude(adxcdy)) +
                           clift * (magnitude(adxbdy) + magnitude(bdxady));
  const double bound = 0x1p-53 * 12 * permanent;
  if (std::fabs(det) > bound) return (det > 0) - (det < 0);
  // Every monomial exactly zero: a nonzero one makes the permanent a
  // positive normal double.
  if (permanent == 0) return 0;
  return incircleExact(ax, ay, bx, by, cx, cy, dx, dy);
}

}  // namespace sweeptri

#endif  // OROVELA_EXTENSIONS_TRIANGULATION_EXACT_PREDICATES_H_
