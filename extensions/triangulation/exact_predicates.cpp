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
// Exact evaluation: each coordinate is m 2^e with an integer m of at most
// 53 bits. All coordinates of one test are written as integers times
// 2^e0, with e0 the least exponent among them, and the determinant is
// evaluated in sign-magnitude big integers of 32-bit limbs. The widest case
// (coordinates from 2^-1074 to 2^1023, degree four) needs about 8 500 bits.
#include "exact_predicates.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

}  // namespace

int orient2dExact(double ax, double ay, double bx, double by, double cx, double cy) {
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
