// sweeptri_bench: the timing program of the sweeptri benchmark.
//
//   sweeptri_bench generate FAMILY N FILE
//       writes N points of a family of testing/point_families.h (seed
//       20261220) as a binary points file (points_io.h).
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
#include <string>
#include <vector>

#include "mex_host.h"
#include "points_io.h"
#include "testing/point_families.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;

constexpr std::uint64_t kSeed = 20261220;

long maxResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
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
    const auto points = sweeptri::families::generate(args[1], std::stoul(args[2]), kSeed);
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
               "usage: sweeptri_bench generate FAMILY N FILE\n"
               "       sweeptri_bench run sweeptri|cgal FILE [REPEATS]\n");
  return 2;
}
