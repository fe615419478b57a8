// sweeptri_bench: the timing program of the sweeptri benchmark.
//
//   sweeptri_bench generate uniform|survey|profiles N FILE
//       writes N points as a binary points file (points_io.h): uniform in
//       the unit square; jittered survey lines (1000 points 2 m apart per
//       line, lines 25 m apart, millimetre noise, map coordinates, rotated
//       by 14 degrees); or straight profile lines (1000 points 1 to 3 m
//       apart per line, lines 25 m apart, rotated by 17 degrees at map
//       coordinates, no noise, so each line is straight up to rounding).
//       Deterministic.
//   sweeptri_bench run sweeptri|cgal FILE [REPEATS]
//       triangulates the points REPEATS times (default 3) and prints
//       "<engine> <n> <triangles> <best seconds> <peak bytes per point>":
//       sweeptri through the embedded host with its inputs already built,
//       or CGAL's Delaunay_triangulation_2 (exact predicates, inexact
//       constructions) inserting the whole range, which sorts spatially.
//       The peak is the growth of the process's maximum resident size over
//       the first run, so each engine and size wants a fresh process.
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "mex_host.h"
#include "points_io.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;

long maxResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

sweeptri::Points generate(const std::string& kind, std::size_t n) {
  std::mt19937_64 random(20261220);
  sweeptri::Points p;
  p.x.reserve(n);
  p.y.reserve(n);
  if (kind == "uniform") {
    std::uniform_real_distribution<double> u(0, 1);
    for (std::size_t i = 0; i < n; ++i) {
      p.x.push_back(u(random));
      p.y.push_back(u(random));
    }
  } else if (kind == "profiles") {
    // Straight profile lines 25 m apart at 17 degrees, points 1 to 3 m
    // apart along each, computed by rotation (straight only up to rounding)
    // at map coordinates.
    std::uniform_real_distribution<double> step(1, 3);
    const double c = std::cos(17 * M_PI / 180), s = std::sin(17 * M_PI / 180);
    const std::size_t perLine = 1000;
    double along = 0;
    for (std::size_t i = 0; i < n; ++i) {
      along = i % perLine == 0 ? step(random) : along + step(random);
      const double across = 25.0 * static_cast<double>(i / perLine);
      p.x.push_back(437000 + c * along - s * across);
      p.y.push_back(4478000 + s * along + c * across);
    }
  } else {
    std::uniform_real_distribution<double> noise(-0.001, 0.001);
    const double c = std::cos(14 * M_PI / 180), s = std::sin(14 * M_PI / 180);
    for (std::size_t i = 0; i < n; ++i) {
      const double along = 2.0 * static_cast<double>(i % 1000) + noise(random);
      const double across = 25.0 * static_cast<double>(i / 1000) + noise(random);
      p.x.push_back(std::round((431250 + c * along - s * across) * 1000) / 1000);
      p.y.push_back(std::round((4582700 + s * along + c * across) * 1000) / 1000);
    }
  }
  return p;
}

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int run(const std::string& engine, const sweeptri::Points& points, int repeats) {
  const std::size_t n = points.x.size();
  double best = INFINITY;
  std::size_t triangles = 0;
  long peakKiB = 0;
  if (engine == "sweeptri") {
    using orovela::mexhost::Array;
    const std::vector<Array> inputs{Array::doubleMatrix(n, 1, points.x),
                                    Array::doubleMatrix(n, 1, points.y)};
    for (int r = 0; r < repeats; ++r) {
      const long before = maxResidentKiB();
      const auto start = std::chrono::steady_clock::now();
      auto result = orovela::mexhost::call("sweeptri", 1, inputs);
      best = std::min(best, seconds(start));
      if (r == 0) peakKiB = maxResidentKiB() - before;
      if (!result.ok()) {
        std::fprintf(stderr, "sweeptri: %s\n", result.error->c_str());
        return 1;
      }
      triangles = result.outputs[0].rows();
    }
  } else if (engine == "cgal") {
    std::vector<Kernel::Point_2> input;
    input.reserve(n);
    for (std::size_t i = 0; i < n; ++i) input.emplace_back(points.x[i], points.y[i]);
    for (int r = 0; r < repeats; ++r) {
      const long before = maxResidentKiB();
      const auto start = std::chrono::steady_clock::now();
      CGAL::Delaunay_triangulation_2<Kernel> dt;
      dt.insert(input.begin(), input.end());
      best = std::min(best, seconds(start));
      if (r == 0) peakKiB = maxResidentKiB() - before;
      triangles = dt.number_of_faces();
    }
  } else {
    std::fprintf(stderr, "unknown engine %s\n", engine.c_str());
    return 2;
  }
  std::printf("%s %zu %zu %.4f %.1f\n", engine.c_str(), n, triangles, best,
              1024.0 * static_cast<double>(peakKiB) / static_cast<double>(n));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 4 && args[0] == "generate") {
    const auto points = generate(args[1], std::stoul(args[2]));
    std::ofstream out(args[3], std::ios::binary);
    out << sweeptri::binaryPoints(points);
    return out ? 0 : 3;
  }
  if ((args.size() == 3 || args.size() == 4) && args[0] == "run") {
    std::ifstream in(args[2], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    sweeptri::Points points;
    std::string error;
    if (!in.good() && !in.eof()) return 3;
    if (!sweeptri::parseBinaryPoints(bytes, points, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 3;
    }
    return run(args[1], points, args.size() == 4 ? std::stoi(args[3]) : 3);
  }
  std::fprintf(stderr,
               "usage: sweeptri_bench generate uniform|survey|profiles N FILE\n"
               "       sweeptri_bench run sweeptri|cgal FILE [REPEATS]\n");
  return 2;
}
