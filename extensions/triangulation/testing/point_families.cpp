#include "testing/point_families.h"

#include <cmath>
#include <random>
#include <stdexcept>

namespace sweeptri::families {
namespace {

constexpr double kPi = 3.141592653589793;

// Uniform in [0, 1): the double nearest to a 64-bit draw over 2^64, kept
// below 1 (the arithmetic of libstdc++'s uniform_real_distribution, so the
// sets the benchmark used before are the same, and written out here so that
// every standard library gives the same numbers).
class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  double unit() {
    const double u = static_cast<double>(engine_()) * 0x1p-64;
    return u < 1 ? u : 0x1.fffffffffffffp-1;
  }
  double uniform(double a, double b) { return unit() * (b - a) + a; }
  std::uint64_t below(std::uint64_t m) { return engine_() % m; }

 private:
  std::mt19937_64 engine_;
};

// cos and sin of t in [-2pi, 2pi] by our own series, so that the points do
// not depend on the platform's libm: reduced by quarter turns to
// |r| <= pi/4, where the series to r^18 is accurate to about 1e-16.
void cosSin(double t, double& c, double& s) {
  const double quarter = kPi / 2;
  const double k = std::round(t / quarter);
  const double r = t - k * quarter;
  const double r2 = r * r;
  double cr = 1, sr = 1, term = 1;
  for (int i = 1; i <= 9; ++i) {
    term = -term * r2 / ((2 * i - 1) * (2 * i));
    cr += term;
  }
  term = 1;
  for (int i = 1; i <= 9; ++i) {
    term = -term * r2 / ((2 * i) * (2 * i + 1));
    sr += term;
  }
  sr *= r;
  switch (static_cast<int>(std::fmod(std::fmod(k, 4) + 4, 4))) {
    case 0: c = cr, s = sr; break;
    case 1: c = -sr, s = cr; break;
    case 2: c = -cr, s = -sr; break;
    default: c = sr, s = -cr; break;
  }
}

void add(Points& p, double x, double y) {
  p.x.push_back(x);
  p.y.push_back(y);
}

std::size_t columnsFor(std::size_t n) {
  std::size_t m = static_cast<std::size_t>(std::sqrt(static_cast<double>(n)));
  while (m * m < n) ++m;
  return m > 0 ? m : 1;
}

// Stratified in [a, b): one draw in each of n equal cells, strictly
// increasing.
std::vector<double> stratified(Random& random, std::size_t n, double a, double b) {
  std::vector<double> v(n);
  for (std::size_t k = 0; k < n; ++k) {
    v[k] = a + (b - a) * ((static_cast<double>(k) + random.unit()) / static_cast<double>(n));
    if (k > 0 && v[k] <= v[k - 1]) v[k] = std::nextafter(v[k - 1], INFINITY);
  }
  return v;
}

Points uniform(std::size_t n, Random& random) {
  Points p;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = random.uniform(0, 1);
    add(p, x, random.uniform(0, 1));
  }
  return p;
}

// Jittered survey lines: 1000 points 2 m apart per line, lines 25 m apart,
// millimetre noise, rotated by 14 degrees at map coordinates, rounded to
// the millimetre.
Points survey(std::size_t n, Random& random) {
  Points p;
  double c, s;
  cosSin(14 * kPi / 180, c, s);
  for (std::size_t i = 0; i < n; ++i) {
    const double along = 2.0 * static_cast<double>(i % 1000) + random.uniform(-0.001, 0.001);
    const double across = 25.0 * static_cast<double>(i / 1000) + random.uniform(-0.001, 0.001);
    add(p, std::round((431250 + c * along - s * across) * 1000) / 1000,
        std::round((4582700 + s * along + c * across) * 1000) / 1000);
  }
  return p;
}

// Straight profile lines 25 m apart at 17 degrees, points 1 to 3 m apart
// along each, 1000 per line, computed by rotation (straight only up to
// rounding) at map coordinates.
Points profiles(std::size_t n, Random& random) {
  Points p;
  double c, s;
  cosSin(17 * kPi / 180, c, s);
  double along = 0;
  for (std::size_t i = 0; i < n; ++i) {
    along = i % 1000 == 0 ? random.uniform(1, 3) : along + random.uniform(1, 3);
    const double across = 25.0 * static_cast<double>(i / 1000);
    add(p, 437000 + c * along - s * across, 4478000 + s * along + c * across);
  }
  return p;
}

// Ten north-south lines 50 m apart (x exactly equal along a line), points
// 0.5 to 1.5 cm apart along each.
Points northSouthLines(std::size_t n, Random& random) {
  Points p;
  const std::size_t perLine = (n + 9) / 10;
  for (std::size_t line = 0; p.x.size() < n; ++line) {
    double y = 4478000;
    for (std::size_t k = 0; k < perLine && p.x.size() < n; ++k) {
      y += random.uniform(0.005, 0.015);
      add(p, 437000 + 50.0 * static_cast<double>(line), y);
    }
  }
  return p;
}

// Three east-west tracks 500 m apart (y exactly equal along a track),
// points exactly 1 m apart.
Points eastWestTracks(std::size_t n, Random& random) {
  Points p;
  const std::size_t perTrack = (n + 2) / 3;
  for (std::size_t track = 0; p.x.size() < n; ++track) {
    const double start = 437000 + std::round(random.uniform(0, 100));
    for (std::size_t k = 0; k < perTrack && p.x.size() < n; ++k) {
      add(p, start + static_cast<double>(k), 4478000 + 500.0 * static_cast<double>(track));
    }
  }
  return p;
}

// A 5 m map grid (sqrt(n) columns, the last row partly filled).
template <class Place>
Points grid(std::size_t n, Place place) {
  Points p;
  const std::size_t m = columnsFor(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double e = 5.0 * static_cast<double>(i % m), north = 5.0 * static_cast<double>(i / m);
    double x, y;
    place(e, north, x, y);
    add(p, x, y);
  }
  return p;
}

// The grid through a similarity transform (a datum shift: scale, small
// rotation, offset) and back by the inverse transform, in double precision:
// the coordinates come back a few units in the last place off the grid.
Points reprojectedGrid(std::size_t n, Random& random) {
  double c, s;
  cosSin(random.uniform(1e-5, 2e-5), c, s);
  const double scale = 1 + random.uniform(1e-6, 2e-6);
  const double a = scale * c, b = scale * s;
  const double det = a * a + b * b;
  const double ia = a / det, ib = -b / det;
  const double tx = -134.25, ty = 87.5;
  return grid(n, [&](double e, double north, double& x, double& y) {
    const double e0 = 500000 + e, n0 = 4400000 + north;
    const double u = a * e0 - b * n0 + tx, v = b * e0 + a * n0 + ty;
    x = ia * (u - tx) - ib * (v - ty);
    y = ib * (u - tx) + ia * (v - ty);
  });
}

// The map grid with each chosen coordinate moved one unit in the last
// place down, up, or not at all, at random.
Points jitteredGrid(std::size_t n, Random& random, bool onX, bool onY) {
  auto jitter = [&](double v) {
    switch (random.below(3)) {
      case 0: return std::nextafter(v, -INFINITY);
      case 1: return std::nextafter(v, INFINITY);
      default: return v;
    }
  };
  return grid(n, [&](double e, double north, double& x, double& y) {
    x = 437000 + e;
    y = 4478000 + north;
    if (onX) x = jitter(x);
    if (onY) y = jitter(y);
  });
}

// The map grid rotated by `degrees` about its first point; rounded to the
// millimetre when asked.
Points rotatedGrid(std::size_t n, double degrees, bool rounded) {
  double c, s;
  cosSin(degrees * kPi / 180, c, s);
  return grid(n, [&](double e, double north, double& x, double& y) {
    x = 437000 + (c * e - s * north);
    y = 4478000 + (s * e + c * north);
    if (rounded) {
      x = std::round(x * 1000) / 1000;
      y = std::round(y * 1000) / 1000;
    }
  });
}

// Two concentric circles of radii 1 and 1 + 1e-9 about the origin, half
// the points on each, evenly spaced from a random start angle.
Points nearCircles(std::size_t n, Random& random) {
  Points p;
  for (int circle = 0; circle < 2; ++circle) {
    const std::size_t m = circle == 0 ? (n + 1) / 2 : n / 2;
    const double radius = circle == 0 ? 1.0 : 1.0 + 1e-9;
    const double start = random.unit();
    for (std::size_t k = 0; k < m; ++k) {
      double c, s;
      cosSin(2 * kPi * ((static_cast<double>(k) + start) / static_cast<double>(m)) - kPi, c, s);
      add(p, radius * c, radius * s);
    }
  }
  return p;
}

// Exactly co-circular points: the 4 * 3^9 = 78732 integer points on the
// circle of radius R = 5 * 13 * 17 * 29 * 37 * 41 * 53 * 61 * 73 (about
// 1.1e13) about an integer centre, as products of Gaussian integers;
// as many such circles side by side as n needs, the last one holding a
// random subset.
Points cocircular(std::size_t n, Random& random) {
  struct Gaussian {
    std::int64_t re, im;
  };
  const Gaussian primes[] = {{2, 1}, {3, 2}, {4, 1}, {5, 2}, {6, 1}, {5, 4}, {7, 2}, {6, 5}, {8, 3}};
  std::vector<Gaussian> circle{{1, 0}};
  for (const Gaussian& q : primes) {
    // pi^2, pi * conj(pi) = p, conj(pi)^2
    const Gaussian factors[] = {{q.re * q.re - q.im * q.im, 2 * q.re * q.im},
                                {q.re * q.re + q.im * q.im, 0},
                                {q.re * q.re - q.im * q.im, -2 * q.re * q.im}};
    std::vector<Gaussian> next;
    for (const Gaussian& z : circle) {
      for (const Gaussian& f : factors) next.push_back({z.re * f.re - z.im * f.im, z.re * f.im + z.im * f.re});
    }
    circle.swap(next);
  }
  std::vector<Gaussian> points;
  for (const Gaussian& z : circle) {
    points.push_back(z);
    points.push_back({-z.im, z.re});
    points.push_back({-z.re, -z.im});
    points.push_back({z.im, -z.re});
  }
  const std::int64_t radius = 5LL * 13 * 17 * 29 * 37 * 41 * 53 * 61 * 73;
  Points p;
  for (std::int64_t centre = 0; p.x.size() < n; centre += 3 * radius) {
    const std::size_t take = std::min(points.size(), n - p.x.size());
    // The first `take` of a random shuffle.
    for (std::size_t k = 0; k < take; ++k) {
      std::swap(points[k], points[k + random.below(points.size() - k)]);
      add(p, static_cast<double>(centre + points[k].re), static_cast<double>(points[k].im));
    }
  }
  return p;
}

// y = curvature * x^2 over x in [-1, 1), x stratified at random.
Points curve(std::size_t n, Random& random, double curvature) {
  Points p;
  for (double x : stratified(random, n, -1, 1)) add(p, x, curvature * x * x);
  return p;
}

// y = x^2 over [-1, 1), and a few points strictly inside, above the curve.
Points parabola(std::size_t n, Random& random) {
  const std::size_t inside = std::min<std::size_t>(16, n / 10);
  Points p = curve(n - inside, random, 1);
  for (std::size_t k = 0; k < inside; ++k) {
    const double x = random.uniform(-0.5, 0.5);
    add(p, x, random.uniform(x * x + 0.05, 0.9));
  }
  return p;
}

// Distinct points on the lattice of units in the last place around
// (1e6, 1e6) (2^-33, about 1.2e-10), drawn from a square of about 2 sqrt(n)
// units a side: spread over 1e-7 for 10^5 points.
Points tinySpread(std::size_t n, Random& random) {
  const std::size_t side = 2 * columnsFor(n);
  std::vector<bool> taken(side * side);
  Points p;
  const double ulp = 0x1p-33;
  while (p.x.size() < n) {
    const std::size_t cell = random.below(side * side);
    if (taken[cell]) continue;
    taken[cell] = true;
    const double i = static_cast<double>(cell % side) - static_cast<double>(side / 2);
    const double j = static_cast<double>(cell / side) - static_cast<double>(side / 2);
    add(p, 1e6 + i * ulp, 1e6 + j * ulp);
  }
  return p;
}

const std::vector<Family> kFamilies = {
    {"uniform", "uniform in the unit square"},
    {"survey", "jittered survey lines at map coordinates, millimetre rounding"},
    {"profiles", "straight profile lines computed by rotation at map coordinates"},
    {"ns-lines", "ten dense north-south lines, 1 cm along, 50 m apart"},
    {"ew-tracks", "three east-west tracks, 1 m along, 500 m apart"},
    {"reprojected-grid", "5 m grid after a transform round trip (ulp jitter)"},
    {"jitter-x", "5 m grid, 1-ulp jitter on x"},
    {"jitter-y", "5 m grid, 1-ulp jitter on y"},
    {"jitter-xy", "5 m grid, 1-ulp jitter on x and y"},
    {"near-circles", "two concentric circles, radii 1 and 1 + 1e-9"},
    {"cocircular", "exactly co-circular integer points, 78732 per circle"},
    {"convex-curve", "y = 0.01 x^2"},
    {"concave-curve", "y = -0.01 x^2"},
    {"parabola", "y = x^2 with a few points inside"},
    {"tiny-spread", "ulp-lattice points around (1e6, 1e6)"},
    {"grid-30", "5 m grid rotated by 30 degrees, unrounded"},
    {"grid-30-rounded", "5 m grid rotated by 30 degrees, rounded to 1 mm"},
    {"grid-45", "5 m grid rotated by 45 degrees, unrounded"},
    {"grid-45-rounded", "5 m grid rotated by 45 degrees, rounded to 1 mm"},
};

}  // namespace

const std::vector<Family>& all() { return kFamilies; }

Points generate(const std::string& name, std::size_t n, std::uint64_t seed) {
  Random random(seed);
  if (name == "uniform") return uniform(n, random);
  if (name == "survey") return survey(n, random);
  if (name == "profiles") return profiles(n, random);
  if (name == "ns-lines") return northSouthLines(n, random);
  if (name == "ew-tracks") return eastWestTracks(n, random);
  if (name == "reprojected-grid") return reprojectedGrid(n, random);
  if (name == "jitter-x") return jitteredGrid(n, random, true, false);
  if (name == "jitter-y") return jitteredGrid(n, random, false, true);
  if (name == "jitter-xy") return jitteredGrid(n, random, true, true);
  if (name == "near-circles") return nearCircles(n, random);
  if (name == "cocircular") return cocircular(n, random);
  if (name == "convex-curve") return curve(n, random, 0.01);
  if (name == "concave-curve") return curve(n, random, -0.01);
  if (name == "parabola") return parabola(n, random);
  if (name == "tiny-spread") return tinySpread(n, random);
  if (name == "grid-30") return rotatedGrid(n, 30, false);
  if (name == "grid-30-rounded") return rotatedGrid(n, 30, true);
  if (name == "grid-45") return rotatedGrid(n, 45, false);
  if (name == "grid-45-rounded") return rotatedGrid(n, 45, true);
  throw std::invalid_argument("unknown point family " + name);
}

}  // namespace sweeptri::families
