// sweeptri-points: triangulates a points file with the sweeptri module on
// the embedded host and writes the rows, "i j k" per line (1-based point
// numbers in file order), to OUTPUT or standard output.
//
//   sweeptri-points [--binary] [--sorted] INPUT [OUTPUT]
//
// --binary reads INPUT as little-endian doubles x0 y0 x1 y1 ... (see
// points_io.h); otherwise INPUT holds one "x y" pair per line. --sorted
// passes the module's "sorted" promise. Warnings of the module go to
// standard error; an error of the module is printed there and the exit
// status is 1 (2 for a usage error, 3 for a file that cannot be read or
// written).
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "mex_host.h"
#include "points_io.h"

namespace {

int usage() {
  std::cerr << "usage: sweeptri-points [--binary] [--sorted] INPUT [OUTPUT]\n";
  return 2;
}

bool readFile(const std::string& path, std::string& contents) {
  std::FILE* in = sweeptri::openFile(path, "rb");
  if (in == nullptr) return false;
  contents.clear();
  char buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) contents.append(buffer, got);
  const bool ok = std::ferror(in) == 0;
  std::fclose(in);
  return ok;
}

bool writeFile(const std::string& path, const std::string& contents) {
  std::FILE* out = sweeptri::openFile(path, "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(contents.data(), 1, contents.size(), out) == contents.size();
  return std::fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  bool binary = false;
  bool sorted = false;
  std::vector<std::string> paths;
  for (const std::string& arg : sweeptri::programArguments(argc, argv)) {
    if (arg == "--binary") {
      binary = true;
    } else if (arg == "--sorted") {
      sorted = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usage();
    } else {
      paths.push_back(arg);
    }
  }
  if (paths.empty() || paths.size() > 2) return usage();

  std::string contents;
  if (!readFile(paths[0], contents)) {
    std::cerr << "sweeptri-points: cannot read " << paths[0] << "\n";
    return 3;
  }
  sweeptri::Points points;
  std::string error;
  const bool parsed = binary ? sweeptri::parseBinaryPoints(contents, points, error)
                             : sweeptri::parseTextPoints(contents, points, error);
  if (!parsed) {
    std::cerr << "sweeptri-points: " << paths[0] << ": " << error << "\n";
    return 3;
  }
  contents.clear();

  using orovela::mexhost::Array;
  const mwSize n = points.x.size();
  std::vector<Array> inputs;
  inputs.push_back(Array::doubleMatrix(n, 1, points.x));
  inputs.push_back(Array::doubleMatrix(n, 1, points.y));
  if (sorted) inputs.push_back(Array::text("sorted"));
  points = sweeptri::Points{};

  const auto result = orovela::mexhost::call("sweeptri", 1, inputs);
  for (const auto& warning : result.warnings) std::cerr << "Warning: " << warning << "\n";
  if (!result.ok()) {
    std::cerr << "sweeptri-points: " << *result.error << "\n";
    return 1;
  }
  const Array& rows = result.outputs[0];
  const std::string text = sweeptri::formatRows(rows.real(), rows.rows());
  if (paths.size() == 2) {
    if (!writeFile(paths[1], text)) {
      std::cerr << "sweeptri-points: cannot write " << paths[1] << "\n";
      return 3;
    }
  } else {
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (std::fflush(stdout) != 0) return 3;
  }
  return 0;
}
