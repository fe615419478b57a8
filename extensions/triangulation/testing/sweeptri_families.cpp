// sweeptri_families: writes the points of one family (point_families.h).
//
//   sweeptri_families NAME N SEED [FILE]   binary points (points_io.h) to
//                                          FILE or standard output
//   sweeptri_families --text NAME N SEED [FILE]   "x y" lines, 17 digits
//   sweeptri_families --list               the families, one a line
//
// Exit status 0; 2 for a usage error or an unknown family; 3 when the
// output cannot be written.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "points_io.h"
#include "testing/point_families.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: sweeptri_families [--text] NAME N SEED [FILE]\n"
               "       sweeptri_families --list\n");
  return 2;
}

std::string textPoints(const sweeptri::Points& points) {
  std::string out;
  char line[64];
  for (std::size_t i = 0; i < points.x.size(); ++i) {
    std::snprintf(line, sizeof line, "%.17g %.17g\n", points.x[i], points.y[i]);
    out += line;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--list") {
    for (const auto& family : sweeptri::families::all()) {
      std::printf("%-18s %s\n", family.name, family.description);
    }
    return 0;
  }
  const bool text = !args.empty() && args[0] == "--text";
  if (text) args.erase(args.begin());
  if (args.size() != 3 && args.size() != 4) return usage();
  sweeptri::Points points;
  try {
    points = sweeptri::families::generate(args[0], std::stoull(args[1]), std::stoull(args[2]));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "sweeptri_families: %s\n", error.what());
    return usage();
  }
  const std::string bytes = text ? textPoints(points) : sweeptri::binaryPoints(points);
  std::FILE* out = args.size() == 4 ? std::fopen(args[3].c_str(), "wb") : stdout;
  if (out == nullptr) return 3;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  const bool closed = (out == stdout ? std::fflush(out) : std::fclose(out)) == 0;
  return written && closed ? 0 : 3;
}
