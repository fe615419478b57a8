// The exact tests against integer arithmetic: small integer configurations
// (exactly degenerate ones included), scaled by powers of two from the
// subnormal range to near the largest double, nearly collinear and nearly
// co-circular points where plain floating point picks the wrong sign, the
// filter's answers against the exact evaluation alone, and the exact
// evaluation's quicker stages against its big integers.
#include "exact_predicates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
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

// The double-double stage against the big integers, by kind of nearly
// degenerate input: wherever it answers it must be right, it must answer
// at least `least` of the cases (so that a stage that always hands on
// fails), and at most `most` (it declines coordinates outside its range,
// and exact zeros whose evaluation rounded). Each kind makes four points
// for the in-circle test; the orientation test takes the first three.
struct StageKind {
  const char* name;
  std::function<void(std::mt19937_64&, double (&)[8])> make;
  double least, most;              // settled share of the in-circle tests
  double orientLeast, orientMost;  // and of the orientation tests
  double zerosLeast = 0;           // exactly co-circular share, where it matters
};

TEST(ExactPredicates, DoubleDoubleStageAgreesWithBigIntegersAndSettlesNearDegeneracy) {
  auto unit = [](std::mt19937_64& r) { return static_cast<double>(r() >> 11) * 0x1p-53; };
  auto jitter = [](std::mt19937_64& r, double v, int ulps) {
    const int k = static_cast<int>(r() % (2 * ulps + 1)) - ulps;
    return v + k * ulpOf(v);
  };
  // Four points of a circle about map coordinates, on an arc as short as a
  // dense curve's neighbours or around the whole circle, rounded.
  auto onCircle = [&](std::mt19937_64& r, double (&v)[8], double arc, double scale) {
    const double cx = 437000.25 * scale, cy = 4478000.5 * scale, radius = 3.75 * scale;
    const double start = 6.2 * unit(r);
    for (int i = 0; i < 4; ++i) {
      const double angle = start + arc * unit(r);
      v[2 * i] = cx + radius * std::cos(angle);
      v[2 * i + 1] = cy + radius * std::sin(angle);
    }
  };
  // Euclid's Pythagorean triples about 2^41: points exactly on the circle
  // of radius m^2 + n^2 about the origin, whose products round.
  auto pythagorean = [](std::mt19937_64& r, double (&v)[8]) {
    const double m = static_cast<double>((r() % (1 << 19)) + (1 << 20));
    const double n = static_cast<double>(r() % (1 << 19) + 1);
    const double a = m * m - n * n, b = 2 * m * n;
    const double points[8][2] = {{a, b}, {b, a}, {-a, b}, {-b, a}, {-a, -b}, {-b, -a}, {a, -b}, {b, -a}};
    for (int i = 0; i < 4; ++i) {
      const auto& p = points[(r() % 2) + 2 * i];
      v[2 * i] = p[0];
      v[2 * i + 1] = p[1];
    }
  };
  // a = (P, Q) and b = 2a with P, Q of 52 bits, c = ((P + j) 2^-60,
  // Q 2^-60) near the origin: the differences have tails of full width,
  // the determinant is -j Q 2^-60 (a few units of 2^-8, or zero), and the
  // roundings of the products of heads and tails are of that order too:
  // as close as the orientation stage comes to its bound.
  auto tightTriple = [](std::mt19937_64& r, double (&v)[8]) {
    const double p = static_cast<double>((r() >> 12) | (std::uint64_t{1} << 51));
    const double q = static_cast<double>((r() >> 12) | (std::uint64_t{1} << 51));
    const double j = static_cast<double>(static_cast<int>(r() % 17) - 8);
    const double out[8] = {p, q, 2 * p, 2 * q, (p + j) * 0x1p-60, q * 0x1p-60, 0, 0};
    for (int i = 0; i < 8; ++i) v[i] = out[i];
  };
  const StageKind kinds[] = {
      {"short arc, rounded", [&](auto& r, auto& v) { onCircle(r, v, 1e-4, 1); }, 0.99, 1, 0.99, 1},
      {"whole circle, rounded", [&](auto& r, auto& v) { onCircle(r, v, 6.28, 1); }, 0.99, 1, 0.99, 1},
      {"5 m grid cell, ulp-perturbed",
       [&](auto& r, auto& v) {
         const double x0 = 437000 + 5.0 * (r() % 100), y0 = 4478000 + 5.0 * (r() % 100);
         const double corners[4][2] = {{x0, y0}, {x0 + 5, y0}, {x0 + 5, y0 + 5}, {x0, y0 + 5}};
         for (int i = 0; i < 4; ++i) {
           v[2 * i] = jitter(r, corners[i][0], 2);
           v[2 * i + 1] = jitter(r, corners[i][1], 2);
         }
       },
       0.99, 1, 0.99, 1},
      // Often exactly co-circular or collinear, and nothing rounds.
      {"ulp lattice about 1e6",
       [](auto& r, auto& v) {
         for (double& c : v) c = 1e6 + static_cast<double>(static_cast<int>(r() % 9) - 4) * 0x1p-33;
       },
       1, 1, 1, 1, 0.05},
      // Neighbours on y = 0.01 x^2 with a point at the far end: the
      // differences to it are not exact doubles.
      {"dense curve, far point",
       [&](auto& r, auto& v) {
         for (int i = 0; i < 4; ++i) {
           const double x = i == 0 ? -1 + 1e-6 * unit(r) : 1 - 1e-6 * (i + unit(r));
           v[2 * i] = x;
           v[2 * i + 1] = 0.01 * x * x;
         }
       },
       0.99, 1, 0.99, 1},
      // Magnitudes at both ends of the range in one test.
      {"range edges, mixed",
       [&](auto& r, auto& v) {
         onCircle(r, v, 1e-4, 0x1p137);
         v[2 * (r() % 4) + r() % 2] = std::ldexp(1 + unit(r), -160);
       },
       0.99, 1, 0.99, 1},
      {"range edges, largest", [&](auto& r, auto& v) { onCircle(r, v, 1e-4, 0x1p137); }, 0.99, 1, 0.99, 1},
      {"range edges, smallest", [&](auto& r, auto& v) { onCircle(r, v, 1e-4, 0x1p-178); }, 0.99, 1, 0.99, 1},
      {"beyond the range, large",
       [&](auto& r, auto& v) {
         onCircle(r, v, 1e-4, 0x1p136);
         v[r() % 6] = 0x1p160 * (1 + 0x1p-52);
       },
       0, 0, 0, 0},
      {"beyond the range, small",
       [&](auto& r, auto& v) {
         onCircle(r, v, 1e-4, 1);
         v[r() % 6] = r() % 2 == 0 ? 0x1p-160 * (1 - 0x1p-53) : 0x1p-1070;
       },
       0, 0, 0, 0},
      // Exactly co-circular with rounded products: left to the integers.
      // (Three of the points are not nearly collinear.)
      {"exactly co-circular, rounding", pythagorean, 0, 0, 1, 1, 1},
      {"determinants of a few units", tightTriple, 0, 1, 0, 1},
      // Points a few ulps off y = x, c and d farther out: the tails of the
      // differences decide many of the signs.
      {"near a line, tails decide",
       [&](auto& r, auto& v) {
         for (int i = 0; i < 4; ++i) {
           const double t = i >= 2 ? 1 + unit(r) : 0.05 + 0.45 * unit(r);
           v[2 * i] = t;
           v[2 * i + 1] = jitter(r, t, 2);
         }
       },
       0.9, 1, 0.9, 1},
  };
  std::mt19937_64 random(13);
  for (const StageKind& kind : kinds) {
    int settled = 0, orientSettled = 0, zeros = 0;
    const int trials = 3000;
    for (int trial = 0; trial < trials; ++trial) {
      double v[8];
      kind.make(random, v);
      const int exact = incircleBig(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
      const int stage = incircleDoubleDouble(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
      zeros += exact == 0;
      if (stage != kUndecided) {
        ++settled;
        ASSERT_EQ(stage, exact) << kind.name << " " << trial;
      }
      const int turn = orient2dDoubleDouble(v[0], v[1], v[2], v[3], v[4], v[5]);
      if (turn != kUndecided) {
        ++orientSettled;
        ASSERT_EQ(turn, orient2dBig(v[0], v[1], v[2], v[3], v[4], v[5])) << kind.name << " " << trial;
      }
    }
    EXPECT_GE(settled, kind.least * trials) << kind.name;
    EXPECT_LE(settled, kind.most * trials) << kind.name;
    EXPECT_GE(orientSettled, kind.orientLeast * trials) << kind.name;
    EXPECT_LE(orientSettled, kind.orientMost * trials) << kind.name;
    EXPECT_GE(zeros, kind.zerosLeast * trials) << kind.name;
  }
}

// Two equal points make the orientation zero, also when their differences
// to the third are not exact doubles (a degenerate hull's corners), and
// exactly collinear points on a lattice are settled; collinear points whose
// differences round are left to the integers.
TEST(ExactPredicates, DoubleDoubleOrientationOfDegenerateTriples) {
  EXPECT_EQ(orient2dDoubleDouble(-0.99999978017437885, 0.009999995603488061, -0.99999978017437885,
                                 0.009999995603488061, -0.6249947605084597, 0.0039061845066302695),
            0);
  EXPECT_EQ(orient2dDoubleDouble(1e6, 1e6, 1e6 + 0x1p-33, 1e6 + 0x1p-32, 1e6 + 0x1p-32, 1e6 + 0x1p-31), 0);
  EXPECT_EQ(orient2dDoubleDouble(1e6, 1e6, 1e6 + 0x1p-33, 1e6 + 0x1p-32, 1e6 + 0x1p-32, 1e6 + 0x1p-31 + 0x1p-32), 1);
  // On the line y = x, with differences that are not exact doubles: the
  // rounded parts cancel only in exact arithmetic.
  EXPECT_EQ(orient2dDoubleDouble(0.1, 0.1, 0.3, 0.3, 1.75, 1.75), kUndecided);
  EXPECT_EQ(orient2dExact(0.1, 0.1, 0.3, 0.3, 1.75, 1.75), 0);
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
