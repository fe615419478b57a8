// The exact tests against integer arithmetic: small integer configurations
// (exactly degenerate ones included), scaled by powers of two from the
// subnormal range to near the largest double, nearly collinear and nearly
// co-circular points where plain floating point picks the wrong sign, and
// the filter's answers against the exact evaluation alone.
#include "exact_predicates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace sweeptri {
namespace {

// A signed 128-bit integer in two's complement, from two 64-bit halves:
// just the operations the reference determinants need, and portable to
// compilers without a 128-bit type (32-bit targets).
struct Wide {
  std::uint64_t high = 0;
  std::uint64_t low = 0;

  Wide() = default;
  Wide(long long v)  // NOLINT: converts like a built-in integer
      : high(v < 0 ? ~std::uint64_t{0} : 0), low(static_cast<std::uint64_t>(v)) {}

  friend Wide operator+(Wide a, Wide b) {
    Wide r;
    r.low = a.low + b.low;
    r.high = a.high + b.high + (r.low < a.low ? 1 : 0);
    return r;
  }
  friend Wide operator-(Wide a) { return Wide{~a.high, ~a.low} + Wide(1); }
  friend Wide operator-(Wide a, Wide b) { return a + -b; }
  Wide& operator+=(Wide b) { return *this = *this + b; }
  bool negative() const { return (high >> 63) != 0; }
  // Exact as long as the true product fits in 128 bits.
  friend Wide operator*(Wide a, Wide b) {
    const bool flip = a.negative() != b.negative();
    if (a.negative()) a = -a;
    if (b.negative()) b = -b;
    // Both magnitudes fit in 64 bits wherever this is used.
    const std::uint64_t x = a.low, y = b.low;
    const std::uint64_t x0 = x & 0xffffffffu, x1 = x >> 32, y0 = y & 0xffffffffu, y1 = y >> 32;
    const std::uint64_t p00 = x0 * y0, p01 = x0 * y1, p10 = x1 * y0, p11 = x1 * y1;
    const std::uint64_t mid = (p00 >> 32) + (p01 & 0xffffffffu) + (p10 & 0xffffffffu);
    Wide r{p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | (p00 & 0xffffffffu)};
    return flip ? -r : r;
  }

 private:
  Wide(std::uint64_t h, std::uint64_t l) : high(h), low(l) {}
};

double ulpOf(double v) { return std::nextafter(v, INFINITY) - v; }

int signOf(Wide v) { return v.negative() ? -1 : ((v.high | v.low) != 0 ? 1 : 0); }

int orientOfIntegers(const long long p[6]) {
  const Wide acx = p[0] - p[4], bcx = p[2] - p[4], acy = p[1] - p[5], bcy = p[3] - p[5];
  return signOf(acx * bcy - acy * bcx);
}

int incircleOfIntegers(const long long p[8]) {
  Wide d[6];
  for (int i = 0; i < 6; ++i) d[i] = p[i] - p[6 + i % 2];
  Wide det = 0;
  for (int k = 0; k < 3; ++k) {
    const Wide* a = &d[2 * k];
    const Wide* b = &d[2 * ((k + 1) % 3)];
    const Wide* c = &d[2 * ((k + 2) % 3)];
    det += (a[0] * a[0] + a[1] * a[1]) * (b[0] * c[1] - b[1] * c[0]);
  }
  return signOf(det);
}

// Random points on a small lattice, so that collinear and co-circular
// quadruples are frequent, scaled by 2^shift.
TEST(ExactPredicates, AgreeWithIntegerArithmeticAtEveryScale) {
  std::mt19937_64 random(7);
  int degenerate = 0;
  for (int shift : {-1074, -1060, -600, -300, -53, 0, 30, 300, 700, 990}) {
    for (int trial = 0; trial < 4000; ++trial) {
      const long long span = trial % 2 == 0 ? 5 : (1ll << 24);
      long long p[8];
      double v[8];
      for (int i = 0; i < 8; ++i) {
        p[i] = static_cast<long long>(random() % (2 * span + 1)) - span;
        v[i] = std::ldexp(static_cast<double>(p[i]), shift);
      }
      const int o = orientOfIntegers(p);
      const int c = incircleOfIntegers(p);
      degenerate += (o == 0) + (c == 0);
      ASSERT_EQ(orient2d(v[0], v[1], v[2], v[3], v[4], v[5]), o) << shift << " " << trial;
      ASSERT_EQ(orient2dExact(v[0], v[1], v[2], v[3], v[4], v[5]), o) << shift << " " << trial;
      ASSERT_EQ(incircle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), c) << shift << " " << trial;
      ASSERT_EQ(incircleExact(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), c) << shift << " " << trial;
    }
  }
  EXPECT_GT(degenerate, 1000);  // the degenerate answers were tried
}

// Points one unit in the last place apart near a line and a circle, at map
// coordinates: the filter must hand every undecided case on, so its sign
// is the exact one.
TEST(ExactPredicates, FilterAgreesWithExactEvaluationNearDegeneracy) {
  int wrongNaively = 0;
  for (double base : {0.5, 437000.25, 4478000.0, 1e15}) {
    for (int i = 0; i < 64; ++i) {
      for (int j = 0; j < 64; ++j) {
        const double ax = std::nextafter(base, 1e300) + i * ulpOf(base);
        const double ay = base + j * ulpOf(base);
        const double bx = base * 2 + 12, by = base * 2 + 12;
        const double cx = base * 3 + 24, cy = base * 3 + 24;
        const int exact = orient2dExact(ax, ay, bx, by, cx, cy);
        EXPECT_EQ(orient2d(ax, ay, bx, by, cx, cy), exact);
        const double naive = (ax - cx) * (by - cy) - (ay - cy) * (bx - cx);
        wrongNaively += (naive > 0 ? 1 : (naive < 0 ? -1 : 0)) != exact;
      }
    }
    // Four points of the circle of radius 5 about (base, base), one moved.
    for (int i = -32; i <= 32; ++i) {
      const double dx = base + 3 + i * ulpOf(base + 3);
      const double dy = base + 4;
      const int exact = incircleExact(base + 5, base, base, base + 5, base - 5, base, dx, dy);
      EXPECT_EQ(incircle(base + 5, base, base, base + 5, base - 5, base, dx, dy), exact);
    }
  }
  EXPECT_GT(wrongNaively, 0);  // the cases are hard for plain arithmetic
}

// The fixed-width stage against the big-integer evaluation: values whose
// integers on their least common bit reach just below and just past each
// width's limit (two, three and four limbs, then the big integers), with
// exact differences (the last point at the origin) and inexact ones (it at
// a small integer, or as far out as the others), and dense nearly co-circular points at map
// coordinates, some with a far point.
TEST(ExactPredicates, FixedWidthStageAgreesWithBigIntegers) {
  std::mt19937_64 random(11);
  auto near = [&](int topBit) {  // a random 53-bit mantissa just below 2^topBit
    const double m = static_cast<double>((random() >> 11) | (std::uint64_t{1} << 52));
    const double v = std::ldexp(m, topBit - 53);
    return random() % 2 == 0 ? v : -v;
  };
  int signs[3] = {0, 0, 0};
  for (int topBit : {60, 61, 62, 63, 64, 92, 93, 94, 95, 124, 125, 126, 127, 128}) {
    for (int trial = 0; trial < 2000; ++trial) {
      double v[8];
      for (int i = 0; i < 8; ++i) {
        const double small = static_cast<double>(random() % 7) - 3;  // sets the least bit at 2^0
        v[i] = i == trial % 6 ? small : near(topBit);
      }
      if (trial % 3 != 2) {  // else differences up to twice the coordinates
        v[6] = trial % 3 == 0 ? 0 : static_cast<double>(random() % 7) - 3;
        v[7] = trial % 3 == 0 ? 0 : static_cast<double>(random() % 7) - 3;
      }
      const int c = incircleBig(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
      ++signs[c + 1];
      ASSERT_EQ(incircleExact(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), c) << topBit << " " << trial;
      ASSERT_EQ(orient2dExact(v[0], v[1], v[2], v[3], v[6], v[7]),
                orient2dBig(v[0], v[1], v[2], v[3], v[6], v[7]))
          << topBit << " " << trial;
    }
  }
  // Points a few ulps off a circle about a map coordinate, close together
  // (a densely sampled curve), and with one far point whose differences
  // are not exact doubles.
  for (double base : {1.0, 437000.25, 4478000.0}) {
    for (int trial = 0; trial < 3000; ++trial) {
      const double radius = 0.5 * base;
      double v[8];
      for (int i = 0; i < 4; ++i) {
        const double angle = 1e-6 * (i + trial % 5);
        const double jx = static_cast<double>(random() % 5) - 2, jy = static_cast<double>(random() % 5) - 2;
        v[2 * i] = base + radius * std::cos(angle) + jx * ulpOf(base);
        v[2 * i + 1] = base + radius * std::sin(angle) + jy * ulpOf(base);
      }
      if (trial % 7 == 0) v[0] = -3e-7 * base;
      const int c = incircleBig(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
      ++signs[c + 1];
      ASSERT_EQ(incircleExact(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]), c) << base << " " << trial;
      ASSERT_EQ(orient2dExact(v[0], v[1], v[2], v[3], v[4], v[5]), orient2dBig(v[0], v[1], v[2], v[3], v[4], v[5]))
          << base << " " << trial;
    }
  }
  EXPECT_GT(signs[0], 100);  // both strict signs were reached
  EXPECT_GT(signs[2], 100);
}

TEST(ExactPredicates, MixedMagnitudesInOneTest) {
  // 2^-400 against 2^300: the small differences vanish in floating point.
  EXPECT_EQ(orient2d(0, 0, 0x1p-400, 0, 0x1p300, 0x1p-700), 1);
  EXPECT_EQ(orient2d(0, 0, 0x1p-400, 0, 0x1p300, -0x1p-700), -1);
  EXPECT_EQ(orient2d(0, 0, 0x1p-400, 0x1p-400, 0x1p300, 0x1p300), 0);
  // (2^-1074 - 2^1023)(2^-1074 + 2^1023) + 2^2046 = 2^-2148.
  EXPECT_EQ(orient2d(0x1p-1074, 0, 0, 0x1p-1074, 0x1p1023, -0x1p1023), 1);
  EXPECT_EQ(orient2d(0x1p-1074, 0, 0, 0x1p-1074, -0x1p-1074, 0x1p-1073), 0);
  // The unit circle with a point just inside and just outside, and huge.
  EXPECT_EQ(incircle(1, 0, 0, 1, -1, 0, 0, -1), 0);
  EXPECT_EQ(incircle(1, 0, 0, 1, -1, 0, 0, -1 + 0x1p-53), 1);
  EXPECT_EQ(incircle(1, 0, 0, 1, -1, 0, 0, -1 - 0x1p-52), -1);
  EXPECT_EQ(incircle(0x1p1000, 0, 0, 0x1p1000, -0x1p1000, 0, 0, -0x1p1000), 0);
  EXPECT_EQ(incircle(0x1p-1000, 0, 0, 0x1p-1000, -0x1p-1000, 0, 0x1p-1074, 0), 1);
  // Clockwise a, b, c turn the sign.
  EXPECT_EQ(incircle(1, 0, -1, 0, 0, 1, 0, 0), -1);
}

}  // namespace
}  // namespace sweeptri
