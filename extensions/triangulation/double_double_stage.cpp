// The exact tests' first stage: the determinants in double-double
// arithmetic (each value an unevaluated sum of two doubles) with a proven
// bound on the error, for the nearly degenerate points that the filter
// leaves undecided: dense curves, fine grids, map coordinates. Most of
// them have determinants of 2^-50 to 2^-65 times their permanents, far
// above the bound of about 2^-99 times the permanent here, and far below
// the filter's 2^-49.
//
// Error-free transformations (error_free.h): twoSum and twoProduct give a
// sum or product exactly as s + t (|t| <= u |s|), u = 2^-53, while nothing
// underflows or overflows. Every other operation returns op(x, y)(1 + e),
// |e| <= u.
//
// Range. Every coordinate is zero or of magnitude 2^-160 .. 2^160, else
// the stage declines. A nonzero coordinate is then a multiple of 2^-212,
// and every value computed here is a sum and product of at most four of
// them, or the rounding of one (rounding keeps a multiple of 2^-q one for
// q <= 1074): a multiple of 2^-848, so every nonzero value, the bounds'
// included (2^-106 times a nonzero permanent), is a normal double and the
// relative error model holds. At the top, values stay below 2^650, and the
// split (a multiplication by 2^27 + 1) of values below 2^330 cannot
// overflow.
//
// Differences. Each difference of a point's and the last point's
// coordinates is an exact pair h + l (the sum above; l is zero when the
// difference is an exact double, as it is for nearby points by Sterbenz).
//
// The 2 x 2 determinant. With q = (h_qx + l_qx), ... the determinant
// M = qx ry - qy rx is
//   s1 - s2 + (e1 - e2) + (X1 - X2) + (Y1 - Y2),
// with s1 + e1 = h_qx h_ry exactly (and s2 + e2 for qy rx),
// X1 = h_qx l_ry + l_qx h_ry, Y1 = l_qx l_ry. Let Q = |s1| + |s2|; then
// |e1| + |e2| <= u Q, |X1| + |X2| <= 2u Q and |Y1| + |Y2| <= u^2 Q to first
// order. Computed: mh + t = s1 - s2 exactly (|t| <= u Q), x1 = fl(X1) with
// error 4u^2 |s1| (the roundings of its two products of at most u |s1|
// and of their sum), Y dropped, and ml = ((t + (e1 - e2)) + (x1 - x2)),
// whose four additions of terms of magnitudes uQ, 2uQ, 2uQ and 4uQ add
// 9u^2 Q. So
//   |M - (mh + ml)| <= 14 u^2 Q, |ml| <= 4u Q.
// The higher-order terms omitted here and below are factors (1 + u)^j with
// j < 40 in all, below 1 + 2^-47.
//
// Error bound, orientation: the 2 x 2 determinant, with a bound from the
// computed values. Each rounding above errs by at most u times the
// magnitude of its result, and |Y1| <= u |h_qx l_ry| <= u (1 + u) times
// its computed product. So with R the sum of the magnitudes of the ten
// rounded values (the four products and two sums of x1 and x2, the four
// additions of ml) and R' that sum computed in floating point,
//   |M - (mh + ml)| <= (2 + u) u R <= (2 + u) u R' / (1 - u)^9 < 3u R'.
// The result D = fl(mh + ml) has the sign of mh + ml (rounding is monotone
// and keeps zero), and |mh + ml| >= |D| / (1 + u): |D| > 4u R' settles the
// sign, and so does R' = 0 (nothing rounded, and a zero product of a
// tail means a zero Y: mh + ml is the determinant, as for two equal
// points).
//
// Error bound, in-circle. The determinant is the sum over (p, q, r) =
// (a, b, c), (b, c, a), (c, a, b) of L M, with M the minor q x r (see
// "The 2 x 2 determinant": error 14 u^2 Q, |ml| <= 4u Q) and the lift
// L = px^2 + py^2 of the differences to the last point, each square
// h^2 + 2 h l + l^2:
//   sx + fx = h_px^2 exactly (and sy + fy), S = sx + sy,
//   Lh + w = sx + sy exactly (|w| <= u S),
//   g = 2 fl(h_px l_px + h_py l_py) (|g| <= 2u S, error 4u^2 S), l^2
//   dropped (u^2 S), Ll = w + ((fx + fy) + g) (terms uS, uS, 2uS: three
//   additions add 8u^2 S), so |L - (Lh + Ll)| <= 13 u^2 S, |Ll| <= 4u S.
// The term: P0 + E0 = Lh mh exactly, c = fl(Lh ml + Ll mh) with
//   L M - (Lh mh + Lh ml + Ll mh) = Lh dM + Ll ml + (Ll dM + dL m),
// at most (14 + 16 + 13) u^2 S Q, and c's three roundings of terms of
// 4u S Q each add 16 u^2 S Q: 59 u^2 S Q per term, |c| <= 8u S Q. The sum:
// P0_a + P0_b + P0_c = B + t1 + t2 exactly (two sums), and the eight small
// parts t1, t2, E0 (three), c (three), of total magnitude 11u sum(S Q),
// are added in floating point: seven additions, at most 7u times that
// total. The determinant differs from B + low by at most
//   (59 + 77) u^2 sum(S Q) = 136 u^2 sum(S Q),
// and with sum(S Q) <= fl(sum(Lh fl(Q))) (1 + 6u), |D| > 144 u^2 times the
// computed permanent settles the sign of D = fl(B + low).
//
// When nothing rounded (every tail, every product's and sum's error term
// zero, as for points on a lattice of small integers times a power of
// two), the evaluation is exact: each M is mh, each L is Lh, the terms are
// the P0, and the determinant is B, whose sign is returned even when the
// bound does not settle it (exactly co-circular or collinear points).
#include <cmath>

#include "error_free.h"
#include "exact_predicates.h"

namespace sweeptri {
namespace {

// Zero, or of magnitude 2^-160 .. 2^160 (see "Range").
template <int count>
bool inRange(const double (&v)[count]) {
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    const double a = std::fabs(v[i]);
    ok = ok & (a <= 0x1p160) & ((a >= 0x1p-160) | (a == 0));
  }
  return ok;
}

int signOf(double v) { return (v > 0) - (v < 0); }

// A difference as an exact pair, with the halves of its leading part.
struct Difference {
  Pair value;
  Pair halves;
};

inline Difference differenceOf(double a, double b) {
  const Pair d = twoSum(a, -b);
  return {d, halves(d.hi)};
}

// The determinant q x r = qx ry - qy rx, as mh + ml (see "The 2 x 2
// determinant"), with Q, the error terms whose vanishing makes mh exact,
// and R (see "Error bound, orientation").
struct Minor {
  Pair value;
  double magnitude;  // Q = fl(|s1| + |s2|)
  double rounding;   // |e1| + |e2| + |t|, zero when mh is the determinant
  double roundoff;   // R
};

inline Minor minorOf(const Difference& qx, const Difference& qy, const Difference& rx,
                     const Difference& ry) {
  const Pair s1 = twoProduct(qx.value.hi, qx.halves, ry.value.hi, ry.halves);
  const Pair s2 = twoProduct(qy.value.hi, qy.halves, rx.value.hi, rx.halves);
  const double a1 = qx.value.hi * ry.value.lo, b1 = qx.value.lo * ry.value.hi;
  const double a2 = qy.value.hi * rx.value.lo, b2 = qy.value.lo * rx.value.hi;
  const double x1 = a1 + b1, x2 = a2 + b2;
  const Pair m = twoSum(s1.hi, -s2.hi);
  const double de = s1.lo - s2.lo, dx = x1 - x2;
  const double lt = m.lo + de;
  const double low = lt + dx;
  auto magnitude = [](double v) { return std::fabs(v); };
  return {{m.hi, low},
          magnitude(s1.hi) + magnitude(s2.hi),
          magnitude(s1.lo) + magnitude(s2.lo) + magnitude(m.lo),
          ((magnitude(a1) + magnitude(b1)) + (magnitude(a2) + magnitude(b2))) +
              ((magnitude(x1) + magnitude(x2)) + ((magnitude(de) + magnitude(dx)) + (magnitude(lt) + magnitude(low))))};
}

}  // namespace

int orient2dDoubleDouble(double ax, double ay, double bx, double by, double cx, double cy) {
  // Two equal points: zero, which the bound cannot see when their
  // differences to the third have tails (callers meet this at the corners
  // of degenerate hulls).
  if (ax == bx && ay == by) return 0;
  const double v[6] = {ax, ay, bx, by, cx, cy};
  if (!inRange(v)) return kUndecided;
  const Difference acx = differenceOf(ax, cx), acy = differenceOf(ay, cy);
  const Difference bcx = differenceOf(bx, cx), bcy = differenceOf(by, cy);
  const Minor m = minorOf(acx, acy, bcx, bcy);
  const double det = m.value.hi + m.value.lo;
  const double bound = 0x1p-51 * m.roundoff;
  if (std::fabs(det) > bound || bound == 0) return signOf(det);
  return kUndecided;
}

int incircleDoubleDouble(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                         double dy) {
  const double v[8] = {ax, ay, bx, by, cx, cy, dx, dy};
  if (!inRange(v)) return kUndecided;
  Difference d[6];  // adx, ady, bdx, bdy, cdx, cdy
  for (int i = 0; i < 6; ++i) d[i] = differenceOf(v[i], v[6 + i % 2]);

  double head[3], small[3], permanent = 0, rounding = 0;
  for (int k = 0; k < 3; ++k) {
    const Difference* p = &d[2 * k];
    const Difference* q = &d[2 * ((k + 1) % 3)];
    const Difference* r = &d[2 * ((k + 2) % 3)];
    const Minor m = minorOf(q[0], q[1], r[0], r[1]);
    const Pair sx = twoProduct(p[0].value.hi, p[0].halves, p[0].value.hi, p[0].halves);
    const Pair sy = twoProduct(p[1].value.hi, p[1].halves, p[1].value.hi, p[1].halves);
    const double g = 2 * (p[0].value.hi * p[0].value.lo + p[1].value.hi * p[1].value.lo);
    const Pair lift = twoSum(sx.hi, sy.hi);
    const double liftLow = lift.lo + ((sx.lo + sy.lo) + g);
    const Pair term = twoProduct(lift.hi, halves(lift.hi), m.value.hi, halves(m.value.hi));
    head[k] = term.hi;
    small[k] = term.lo + (lift.hi * m.value.lo + liftLow * m.value.hi);
    permanent += lift.hi * m.magnitude;
    rounding += m.rounding + std::fabs(sx.lo) + std::fabs(sy.lo) + std::fabs(lift.lo) + std::fabs(term.lo) +
                std::fabs(p[0].value.lo) + std::fabs(p[1].value.lo);
  }
  const Pair ab = twoSum(head[0], head[1]);
  const Pair sum = twoSum(ab.hi, head[2]);
  const double low = (ab.lo + sum.lo) + ((small[0] + small[1]) + small[2]);
  const double det = sum.hi + low;
  if (std::fabs(det) > 0x1p-106 * 144 * permanent) return signOf(det);
  if (rounding + std::fabs(ab.lo) + std::fabs(sum.lo) == 0) return signOf(sum.hi);
  return kUndecided;
}

}  // namespace sweeptri
