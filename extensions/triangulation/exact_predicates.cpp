// Orientation and in-circle signs: a floating-point filter with a proven
// error bound, and exact integer evaluation when the filter cannot decide.
//
// Error bound of the filter. With u = 2^-53 (the unit roundoff of round to
// nearest), every operation returns op(x, y)(1 + e) with |e| <= u as long
// as no product underflows or overflows. The computed determinant is then
// the sum of its exact monomials, each multiplied by at most k such factors
// (k = 4 for the orientation: two differences, one product, one difference;
// k = 11 for the in-circle determinant: four differences, the square, the
// lift sum, the 2 x 2 product and difference, the product with the lift and
// two sums). The same evaluation on absolute values gives a permanent P'
// that is at least the sum of the monomials' absolute values times
// (1 - u)^k. So the error is at most P' ((1 + u)^k - 1) / (1 - u)^k, below
// (k + 1) u P' even after rounding that product; a computed determinant
// larger than that in magnitude has the exact determinant's sign.
//
// The relative error model needs every nonzero product to stay a normal
// double. Differences are exact when they round to a subnormal or zero, so
// it is enough that every nonzero difference lies within 2^-240 .. 2^240:
// products of up to four of them, and the 2 x 2 cancellations multiplied by
// a lift, then stay between 2^-1012 and 2^962. Any other input goes to the
// exact evaluation.
//
// Exact evaluation: first the determinant in double-double arithmetic
// with a proven error bound (double_double_stage.cpp), which settles
// nearly all nearly degenerate points of dense curves, fine grids and map
// coordinates; then two integer stages.
//
// Integer stage, fixed width: the determinant in fixed-width integers
// of two, three or four 32-bit limbs per difference, the narrowest that
// holds it. When the differences to the last point are exact doubles
// (their rounding error, found by Knuth's two-sum, is zero: so it is for
// points near one another), they are written as integers on their least
// common bit; otherwise the coordinates are, and subtracted as integers.
// With every difference below 2^(32 L - 2) for L limbs, the in-circle
// determinant's lifts and minors stay below 2^(64 L - 3) and its sum below
// 2^(128 L - 4). Nearly degenerate points whose coordinates span at most
// about 125 bits that the double-double stage leaves undecided are
// settled there, without the big integers.
//
// Integer stage, big integers: each coordinate is m 2^e with an integer
// m of at most 53 bits. All coordinates of one test are written as integers times
// 2^e0, with e0 the least exponent among them, and the determinant is
// evaluated in sign-magnitude big integers of 32-bit limbs. The widest case
// (coordinates from 2^-1074 to 2^1023, degree four) needs about 8 500 bits.
#include "exact_predicates.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>
#include <cstring>

#include "error_free.h"

namespace sweeptri {
namespace {

constexpr double kSmallest = 0x1p-240;
constexpr double kLargest = 0x1p240;

inline bool filterable(double d) {
  const double a = std::fabs(d);
  return d == 0 || (a >= kSmallest && a <= kLargest);
}

// ---- Big integers -------------------------------------------------------

// Widest value: about 2 100 bits per coordinate, four factors and a few
// carries: 8 500 bits.
constexpr int kLimbs = 272;

struct Big {
  int size = 0;  // limbs in use; the top one nonzero (size 0 is zero)
  bool negative = false;
  std::uint32_t limb[kLimbs];
};

void trim(Big& a) {
  while (a.size > 0 && a.limb[a.size - 1] == 0) --a.size;
  if (a.size == 0) a.negative = false;
}

int compareMagnitude(const Big& a, const Big& b) {
  if (a.size != b.size) return a.size < b.size ? -1 : 1;
  for (int i = a.size - 1; i >= 0; --i) {
    if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
  }
  return 0;
}

// r = |a| + |b|. r may be a or b.
void addMagnitude(const Big& a, const Big& b, Big& r) {
  const Big& big = a.size >= b.size ? a : b;
  const Big& small = a.size >= b.size ? b : a;
  const int bigSize = big.size, smallSize = small.size;
  std::uint64_t carry = 0;
  int i = 0;
  for (; i < smallSize; ++i) {
    const std::uint64_t s = std::uint64_t{big.limb[i]} + small.limb[i] + carry;
    r.limb[i] = static_cast<std::uint32_t>(s);
    carry = s >> 32;
  }
  for (; i < bigSize; ++i) {
    const std::uint64_t s = std::uint64_t{big.limb[i]} + carry;
    r.limb[i] = static_cast<std::uint32_t>(s);
    carry = s >> 32;
  }
  r.size = bigSize;
  if (carry != 0) r.limb[r.size++] = static_cast<std::uint32_t>(carry);
}

// r = |a| - |b|. REQUIRES: |a| >= |b|. r may be a or b.
void subtractMagnitude(const Big& a, const Big& b, Big& r) {
  const int aSize = a.size, bSize = b.size;
  std::int64_t borrow = 0;
  int i = 0;
  for (; i < bSize; ++i) {
    std::int64_t d = std::int64_t{a.limb[i]} - b.limb[i] - borrow;
    borrow = d < 0;
    if (d < 0) d += std::int64_t{1} << 32;
    r.limb[i] = static_cast<std::uint32_t>(d);
  }
  for (; i < aSize; ++i) {
    std::int64_t d = std::int64_t{a.limb[i]} - borrow;
    borrow = d < 0;
    if (d < 0) d += std::int64_t{1} << 32;
    r.limb[i] = static_cast<std::uint32_t>(d);
  }
  r.size = aSize;
  trim(r);
}

// r = a + (negateB ? -b : b). r may alias a or b.
void addSigned(const Big& a, const Big& b, bool negateB, Big& r) {
  const bool aNegative = a.negative;
  const bool bNegative = b.negative != negateB && b.size != 0;
  if (aNegative == bNegative) {
    addMagnitude(a, b, r);
    r.negative = aNegative;
  } else if (compareMagnitude(a, b) >= 0) {
    subtractMagnitude(a, b, r);
    r.negative = aNegative;
  } else {
    subtractMagnitude(b, a, r);
    r.negative = bNegative;
  }
  trim(r);
}

// r = a * b. r must not alias a or b.
void multiply(const Big& a, const Big& b, Big& r) {
  if (a.size == 0 || b.size == 0) {
    r.size = 0;
    r.negative = false;
    return;
  }
  const int size = a.size + b.size;
  std::fill(r.limb, r.limb + size, 0u);
  for (int i = 0; i < a.size; ++i) {
    std::uint64_t carry = 0;
    const std::uint64_t ai = a.limb[i];
    for (int j = 0; j < b.size; ++j) {
      const std::uint64_t t = ai * b.limb[j] + r.limb[i + j] + carry;
      r.limb[i + j] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    r.limb[i + b.size] = static_cast<std::uint32_t>(carry);
  }
  r.size = size;
  r.negative = a.negative != b.negative;
  trim(r);
}

// A double as mantissa * 2^exponent, the mantissa odd (or zero).
struct Split {
  std::uint64_t mantissa;
  int exponent;
  bool negative;
};

Split split(double v) {
  if (v == 0) return {0, 0, false};
  // Outside the contract; any sign will do, but no undefined conversion.
  if (!std::isfinite(v)) return {1, 0, std::signbit(v)};
  int e = 0;
  const double f = std::frexp(std::fabs(v), &e);  // f in [0.5, 1)
  auto m = static_cast<std::uint64_t>(std::ldexp(f, 53));
  int exponent = e - 53;
  const int zeros = __builtin_ctzll(m);
  m >>= zeros;
  exponent += zeros;
  return {m, exponent, v < 0};
}

// a = s * 2^(s.exponent - base). REQUIRES: s.exponent >= base.
void load(const Split& s, int base, Big& a) {
  a.size = 0;
  a.negative = s.negative;
  if (s.mantissa == 0) {
    a.negative = false;
    return;
  }
  const int shift = s.exponent - base;
  const int whole = shift / 32, bits = shift % 32;
  std::fill(a.limb, a.limb + whole, 0u);
  // The mantissa has at most 53 bits, so after a shift of under 32 it fits
  // in three limbs.
  const std::uint64_t low = s.mantissa << bits;
  const std::uint64_t high = bits == 0 ? 0 : s.mantissa >> (64 - bits);
  a.limb[whole] = static_cast<std::uint32_t>(low);
  a.limb[whole + 1] = static_cast<std::uint32_t>(low >> 32);
  a.limb[whole + 2] = static_cast<std::uint32_t>(high);
  a.size = whole + 3;
  trim(a);
}

int signOf(const Big& a) { return a.size == 0 ? 0 : (a.negative ? -1 : 1); }

// Loads count coordinates as integers on their least common exponent.
void loadAll(const double* values, int count, Big* out) {
  Split parts[8];
  int base = 0;
  bool any = false;
  for (int i = 0; i < count; ++i) {
    parts[i] = split(values[i]);
    if (parts[i].mantissa != 0) {
      base = any ? std::min(base, parts[i].exponent) : parts[i].exponent;
      any = true;
    }
  }
  for (int i = 0; i < count; ++i) load(parts[i], base, out[i]);
}

// r = ab * cd - ef * gh.
void crossOf(const Big& ab, const Big& cd, const Big& ef, const Big& gh, Big& r) {
  Big p, q;
  multiply(ab, cd, p);
  multiply(ef, gh, q);
  addSigned(p, q, true, r);
}


// ---- Fixed-width integers -------------------------------------------------

// A signed integer of N 32-bit limbs, two's complement, least limb first.
template <int N>
struct Fixed {
  std::uint32_t limb[N];
};

template <int N>
bool isNegative(const Fixed<N>& a) {
  return (a.limb[N - 1] >> 31) != 0;
}

template <int N>
Fixed<N> negated(const Fixed<N>& a) {
  Fixed<N> r;
  std::uint64_t carry = 1;
  for (int i = 0; i < N; ++i) {
    const std::uint64_t t = std::uint64_t{static_cast<std::uint32_t>(~a.limb[i])} + carry;
    r.limb[i] = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
  return r;
}

// a + b, or a - b with subtract. The callers keep every value far inside
// the range, so nothing wraps.
template <int N>
Fixed<N> sum(const Fixed<N>& a, const Fixed<N>& b, bool subtract) {
  Fixed<N> r;
  std::uint64_t carry = subtract ? 1 : 0;
  for (int i = 0; i < N; ++i) {
    const std::uint32_t bi = subtract ? ~b.limb[i] : b.limb[i];
    const std::uint64_t t = std::uint64_t{a.limb[i]} + bi + carry;
    r.limb[i] = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
  return r;
}

// The exact product, in M + N limbs. The magnitude of a negative value is
// its negation read as unsigned (also for the most negative value).
template <int M, int N>
Fixed<M + N> product(const Fixed<M>& a, const Fixed<N>& b) {
  const Fixed<M> ma = isNegative(a) ? negated(a) : a;
  const Fixed<N> mb = isNegative(b) ? negated(b) : b;
  Fixed<M + N> r{};
  for (int i = 0; i < M; ++i) {
    std::uint64_t carry = 0;
    const std::uint64_t ai = ma.limb[i];
    for (int j = 0; j < N; ++j) {
      const std::uint64_t t = ai * mb.limb[j] + r.limb[i + j] + carry;
      r.limb[i + j] = static_cast<std::uint32_t>(t);
      carry = t >> 32;
    }
    r.limb[i + N] = static_cast<std::uint32_t>(carry);
  }
  return isNegative(a) != isNegative(b) ? negated(r) : r;
}

template <int N>
int signOf(const Fixed<N>& a) {
  if (isNegative(a)) return -1;
  for (int i = 0; i < N; ++i) {
    if (a.limb[i] != 0) return 1;
  }
  return 0;
}

// a - b when the floating-point difference is exact (its two-sum error is
// zero; false on overflow too).
inline bool exactDifference(double a, double b, double& d) {
  const Pair difference = twoSum(a, -b);
  d = difference.hi;
  return difference.lo == 0;
}

// A double as an odd mantissa (or zero) times 2^low; its magnitude is
// below 2^top.
struct Bits {
  std::uint64_t mantissa;
  int low;
  int top;
  bool negative;
};

inline Bits bitsOf(double v) {
  std::uint64_t raw;
  std::memcpy(&raw, &v, sizeof raw);
  const int field = static_cast<int>((raw >> 52) & 0x7ff);
  std::uint64_t m = raw & ((std::uint64_t{1} << 52) - 1);
  int e = -1074;
  if (field != 0) {
    m |= std::uint64_t{1} << 52;
    e = field - 1075;
  }
  if (m == 0) return {0, 0, 0, false};
  const int zeros = __builtin_ctzll(m);
  return {m >> zeros, e + zeros, e + 64 - __builtin_clzll(m), (raw >> 63) != 0};
}

// The least bit of the nonzero values, and how many bits they span from
// it (0 when all are zero).
template <int count>
int spanOf(const Bits (&b)[count], int& least) {
  least = INT32_MAX;
  int top = INT32_MIN;
  for (int i = 0; i < count; ++i) {
    if (b[i].mantissa == 0) continue;
    least = std::min(least, b[i].low);
    top = std::max(top, b[i].top);
  }
  return least == INT32_MAX ? 0 : top - least;
}

// b as an integer on the least bit `least`. REQUIRES: it fits in L limbs
// with its sign.
template <int L>
Fixed<L> fixedOf(const Bits& b, int least) {
  Fixed<L> r{};
  if (b.mantissa == 0) return r;
  const int shift = b.low - least;
  const int word = shift / 32, bit = shift % 32;
  const std::uint64_t low = b.mantissa << bit;
  const std::uint64_t high = bit == 0 ? 0 : b.mantissa >> (64 - bit);
  const std::uint32_t parts[3] = {static_cast<std::uint32_t>(low), static_cast<std::uint32_t>(low >> 32),
                                  static_cast<std::uint32_t>(high)};
  for (int k = 0; k < 3 && word + k < L; ++k) r.limb[word + k] = parts[k];
  return b.negative ? negated(r) : r;
}

// The orientation determinant of the differences a - c, b - c (x, y).
template <int L>
int orientOf(const Fixed<L> (&d)[4]) {
  return signOf(sum(product(d[0], d[3]), product(d[1], d[2]), true));
}

// The in-circle determinant of the differences adx, ady, bdx, bdy, cdx,
// cdy: lift(p) * (q x r) for (p, q, r) = (a, b, c), (b, c, a), (c, a, b).
// With every difference below 2^(32 L - 2) in magnitude, the lifts and
// minors stay below 2^(64 L - 3) and the sum below 2^(128 L - 4).
template <int L>
int incircleOf(const Fixed<L> (&d)[6]) {
  Fixed<4 * L> det{};
  for (int k = 0; k < 3; ++k) {
    const Fixed<L>* p = &d[2 * k];
    const Fixed<L>* q = &d[2 * ((k + 1) % 3)];
    const Fixed<L>* r = &d[2 * ((k + 2) % 3)];
    const Fixed<2 * L> lift = sum(product(p[0], p[0]), product(p[1], p[1]), false);
    const Fixed<2 * L> minor = sum(product(q[0], r[1]), product(q[1], r[0]), true);
    det = sum(det, product(lift, minor), false);
  }
  return signOf(det);
}

// The differences (count = 2 pairs of them, then the last point's two
// coordinates, which they are taken from) as integers of L limbs: from the
// differences themselves when they are exact doubles, else from the
// coordinates, subtracted as integers.
template <int L, int pairs>
void fixedDifferences(const Bits (&b)[2 * pairs + 2], int least, bool exact, Fixed<L> (&diff)[2 * pairs]) {
  if (exact) {
    for (int i = 0; i < 2 * pairs; ++i) diff[i] = fixedOf<L>(b[i], least);
    return;
  }
  const Fixed<L> lastX = fixedOf<L>(b[2 * pairs], least);
  const Fixed<L> lastY = fixedOf<L>(b[2 * pairs + 1], least);
  for (int i = 0; i < 2 * pairs; ++i) diff[i] = sum(fixedOf<L>(b[i], least), i % 2 == 0 ? lastX : lastY, true);
}

// The determinant's sign (by kernel, L the limbs per difference) from the
// narrowest integers that hold it: two, three or four limbs, chosen so that
// every difference stays below 2^(32 L - 2) (exact differences spanning at
// most 32 L - 2 bits, or coordinates spanning at most 32 L - 3); 2 when even
// four do not (kUndecided).
template <int pairs, class Kernel2, class Kernel3, class Kernel4>
int fixedSign(const double (&v)[2 * pairs + 2], Kernel2 k2, Kernel3 k3, Kernel4 k4) {
  double d[2 * pairs];
  bool exact = true;
  for (int i = 0; i < 2 * pairs; ++i) exact = exactDifference(v[i], v[2 * pairs + i % 2], d[i]) && exact;
  Bits b[2 * pairs + 2];
  int least = 0, span = 0;
  if (exact) {
    Bits e[2 * pairs];
    for (int i = 0; i < 2 * pairs; ++i) b[i] = e[i] = bitsOf(d[i]);
    span = spanOf(e, least) - 1;  // differences may use one bit more than coordinates
  } else {
    for (int i = 0; i < 2 * pairs + 2; ++i) b[i] = bitsOf(v[i]);
    span = spanOf(b, least);
  }
  if (span <= 32 * 2 - 3) {
    Fixed<2> diff[2 * pairs];
    fixedDifferences<2, pairs>(b, least, exact, diff);
    return k2(diff);
  }
  if (span <= 32 * 3 - 3) {
    Fixed<3> diff[2 * pairs];
    fixedDifferences<3, pairs>(b, least, exact, diff);
    return k3(diff);
  }
  if (span <= 32 * 4 - 3) {
    Fixed<4> diff[2 * pairs];
    fixedDifferences<4, pairs>(b, least, exact, diff);
    return k4(diff);
  }
  return kUndecided;
}

int orient2dFixed(double ax, double ay, double bx, double by, double cx, double cy) {
  const double v[6] = {ax, ay, bx, by, cx, cy};
  return fixedSign<2>(v, orientOf<2>, orientOf<3>, orientOf<4>);
}

int incircleFixed(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                  double dy) {
  const double v[8] = {ax, ay, bx, by, cx, cy, dx, dy};
  return fixedSign<3>(v, incircleOf<2>, incircleOf<3>, incircleOf<4>);
}

}  // namespace

int orient2dExact(double ax, double ay, double bx, double by, double cx, double cy) {
  const int quick = orient2dDoubleDouble(ax, ay, bx, by, cx, cy);
  if (quick != kUndecided) return quick;
  const int fixed = orient2dFixed(ax, ay, bx, by, cx, cy);
  return fixed != kUndecided ? fixed : orient2dBig(ax, ay, bx, by, cx, cy);
}

int orient2dBig(double ax, double ay, double bx, double by, double cx, double cy) {
  const double values[6] = {ax, ay, bx, by, cx, cy};
  Big v[6];
  loadAll(values, 6, v);
  Big acx, bcy, acy, bcx, det;
  addSigned(v[0], v[4], true, acx);
  addSigned(v[3], v[5], true, bcy);
  addSigned(v[1], v[5], true, acy);
  addSigned(v[2], v[4], true, bcx);
  crossOf(acx, bcy, acy, bcx, det);
  return signOf(det);
}

int incircleExact(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                  double dy) {
  const int quick = incircleDoubleDouble(ax, ay, bx, by, cx, cy, dx, dy);
  if (quick != kUndecided) return quick;
  const int fixed = incircleFixed(ax, ay, bx, by, cx, cy, dx, dy);
  return fixed != kUndecided ? fixed : incircleBig(ax, ay, bx, by, cx, cy, dx, dy);
}

int incircleBig(double ax, double ay, double bx, double by, double cx, double cy, double dx,
                double dy) {
  const double values[8] = {ax, ay, bx, by, cx, cy, dx, dy};
  Big v[8];
  loadAll(values, 8, v);
  Big d[6];  // adx, ady, bdx, bdy, cdx, cdy
  for (int i = 0; i < 6; ++i) addSigned(v[i], v[6 + i % 2], true, d[i]);

  Big square, lift, minor, term, det;
  // lift(p) * (q x r) for (p, q, r) = (a, b, c), (b, c, a), (c, a, b).
  for (int k = 0; k < 3; ++k) {
    const Big& px = d[2 * k];
    const Big& py = d[2 * k + 1];
    const Big& qx = d[2 * ((k + 1) % 3)];
    const Big& qy = d[2 * ((k + 1) % 3) + 1];
    const Big& rx = d[2 * ((k + 2) % 3)];
    const Big& ry = d[2 * ((k + 2) % 3) + 1];
    multiply(px, px, square);
    multiply(py, py, lift);
    addSigned(lift, square, false, lift);
    crossOf(qx, ry, qy, rx, minor);
    multiply(lift, minor, term);
    addSigned(det, term, false, det);
  }
  return signOf(det);
}

int orient2d(double ax, double ay, double bx, double by, double cx, double cy) {
  if (filterable(ax - cx) && filterable(bx - cx) && filterable(ay - cy) && filterable(by - cy)) {
    return orient2dSuited(ax, ay, bx, by, cx, cy);
  }
  return orient2dExact(ax, ay, bx, by, cx, cy);
}

int incircle(double ax, double ay, double bx, double by, double cx, double cy, double dx,
             double dy) {
  if (filterable(ax - dx) && filterable(bx - dx) && filterable(cx - dx) && filterable(ay - dy) &&
      filterable(by - dy) && filterable(cy - dy)) {
    return incircleSuited(ax, ay, bx, by, cx, cy, dx, dy);
  }
  return incircleExact(ax, ay, bx, by, cx, cy, dx, dy);
}

}  // namespace sweeptri
