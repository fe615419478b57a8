// Exact orientation and in-circle tests on doubles.
//
// Both tests return the sign of a determinant of the given coordinates as
// if it were evaluated in exact real arithmetic: for every pair of finite
// doubles, whatever their magnitudes (subnormal to near DBL_MAX, mixed in
// one call). Each first evaluates the determinant in floating point with a
// proven bound on its rounding error and answers from that when the bound
// settles the sign; otherwise it evaluates the determinant exactly in
// integer arithmetic on the doubles' mantissas. The filter is written for
// round-to-nearest double arithmetic without fused multiply-adds (the
// module is built with -ffp-contract=off), so every platform gives the
// same answers.
//
// Non-finite coordinates are outside the contract (the result is some
// sign, never a fault).
#ifndef OROVELA_EXTENSIONS_TRIANGULATION_EXACT_PREDICATES_H_
#define OROVELA_EXTENSIONS_TRIANGULATION_EXACT_PREDICATES_H_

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

}  // namespace sweeptri

#endif  // OROVELA_EXTENSIONS_TRIANGULATION_EXACT_PREDICATES_H_
