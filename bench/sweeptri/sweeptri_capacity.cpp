// sweeptri_capacity N [MODULE_FILE]: triangulates N uniform points in this
// process (through the module file when one is named: on Windows the DLL of
// the host's 32-bit runtime, in the test runtime) and prints "N ok ROWS" or
// "N failed: MESSAGE". capacity.sh finds the largest N a process holds.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mex_host.h"
#include "testing/point_families.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: sweeptri_capacity N [MODULE_FILE]\n");
    return 2;
  }
  const std::size_t n = std::strtoull(argv[1], nullptr, 10);
  std::string error;
  if (argc == 3 && !orovela::mexhost::loadModule("sweeptri", argv[2], error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  orovela::mexhost::CallResult result;
  {
    // The points as the host holds them: X and Y, n doubles each.
    std::vector<orovela::mexhost::Array> inputs;
    {
      const sweeptri::Points points = sweeptri::families::generate("uniform", n, 1);
      inputs.push_back(orovela::mexhost::Array::doubleMatrix(n, 1, points.x));
      inputs.push_back(orovela::mexhost::Array::doubleMatrix(n, 1, points.y));
    }
    result = orovela::mexhost::call("sweeptri", 1, inputs);
  }
  if (!result.ok()) {
    std::printf("%zu failed: %s\n", n, result.error->c_str());
    return 1;
  }
  std::printf("%zu ok %zu\n", n, static_cast<std::size_t>(result.outputs[0].rows()));
  return 0;
}
