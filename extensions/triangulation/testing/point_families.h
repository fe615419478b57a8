// Point families for tests and benchmarks of the sweeptri module: the
// inputs that are hard for a sweepline triangulation (long or crowded beach
// lines, nearly parallel bisectors, nearly or exactly co-circular points)
// next to uniform points and realistic survey sets.
//
//   sweeptri::Points p = sweeptri::families::generate("ns-lines", 100000, 7);
//
// Every family gives exactly n distinct finite points for any n >= 0, the
// same points for the same (name, n, seed) on every platform (the random
// numbers are drawn with std::mt19937_64 and turned into doubles by our own
// arithmetic, not by the library's distributions). The points come in the
// order they were made, not sorted.
#ifndef OROVELA_EXTENSIONS_TRIANGULATION_TESTING_POINT_FAMILIES_H_
#define OROVELA_EXTENSIONS_TRIANGULATION_TESTING_POINT_FAMILIES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "points_io.h"

namespace sweeptri::families {

struct Family {
  const char* name;
  const char* description;
};

// Every family, in a fixed order.
const std::vector<Family>& all();

// The points of family `name`; throws std::invalid_argument for a name
// that is not in all().
Points generate(const std::string& name, std::size_t n, std::uint64_t seed);

}  // namespace sweeptri::families

#endif  // OROVELA_EXTENSIONS_TRIANGULATION_TESTING_POINT_FAMILIES_H_
