// The rows are the same bit for bit in every build and through every host:
// the example survey points give the Linux build's rows byte for byte
// (tests/sweeptri/survey_rows.txt), and the near-degenerate families give
// rows whose digest is the Linux build's (tests/sweeptri/rows_digests.txt).
// Both files are written from the Linux build by
// tests/sweeptri/make_survey_rows.sh. Run with --module=, the module file
// gives the rows: on Windows the DLL of the host's 32-bit runtime, through
// the test runtime.
//
// With SWEEPTRI_WRITE_ROWS_DIGESTS naming a file, the digests test writes
// that file instead of comparing (make_survey_rows.sh).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "mex_host.h"
#include "points_io.h"
#include "testing/point_families.h"

namespace {

using orovela::mexhost::Array;

// The rows sweeptri gives for the points, as "i j k" lines.
std::string rowsText(const sweeptri::Points& points) {
  const std::size_t n = points.x.size();
  const std::vector<Array> inputs{Array::doubleMatrix(n, 1, points.x),
                                  Array::doubleMatrix(n, 1, points.y)};
  const auto result = orovela::mexhost::call("sweeptri", 1, inputs);
  EXPECT_TRUE(result.ok()) << result.error.value_or("");
  if (!result.ok()) return {};
  return sweeptri::formatRows(result.outputs[0].real(), result.outputs[0].rows());
}

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// FNV-1a, 64 bits, as 16 hex digits.
std::string digestOf(const std::string& text) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  char hex[17];
  for (int i = 15; i >= 0; --i, h >>= 4) hex[i] = "0123456789abcdef"[h & 15];
  hex[16] = '\0';
  return hex;
}

TEST(SweeptriRows, SurveyPointsGiveTheLinuxRows) {
  std::istringstream lines(fileText(SWEEPTRI_SOURCE_DIR "/examples/survey/survey_points.txt"));
  sweeptri::Points points;
  double x, y, height;
  while (lines >> x >> y >> height) {
    points.x.push_back(x);
    points.y.push_back(y);
  }
  ASSERT_GT(points.x.size(), 1000u);
  const std::string expected = fileText(SWEEPTRI_SOURCE_DIR "/tests/sweeptri/survey_rows.txt");
  const std::string rows = rowsText(points);
  ASSERT_FALSE(expected.empty());
  EXPECT_TRUE(rows == expected) << "the survey rows differ from tests/sweeptri/survey_rows.txt";
}

// Families whose points lie on or near common lines and circles, where an
// operation rounded otherwise would change a decision of the sweep.
constexpr const char* kNearDegenerate[] = {
    "near-circles", "cocircular", "jitter-xy", "ns-lines", "tiny-spread",
    "reprojected-grid", "grid-30-rounded", "grid-45-rounded",
};
constexpr std::size_t kFamilyPoints = 2000;
constexpr std::uint64_t kFamilySeed = 7;

TEST(SweeptriRows, NearDegenerateFamiliesGiveTheLinuxRows) {
  std::map<std::string, std::string> digests;
  for (const char* family : kNearDegenerate) {
    digests[family] = digestOf(rowsText(sweeptri::families::generate(family, kFamilyPoints, kFamilySeed)));
  }
  const std::string path = SWEEPTRI_SOURCE_DIR "/tests/sweeptri/rows_digests.txt";
  if (const char* out = std::getenv("SWEEPTRI_WRITE_ROWS_DIGESTS")) {
    std::ofstream file(out, std::ios::binary);
    file << "# family, then the FNV-1a digest of its rows (" << kFamilyPoints
         << " points, seed " << kFamilySeed << "), from the Linux build\n";
    for (const auto& [family, digest] : digests) file << family << ' ' << digest << '\n';
    ASSERT_TRUE(file.good()) << "cannot write " << out;
    return;
  }
  std::istringstream lines(fileText(path));
  std::map<std::string, std::string> expected;
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string family, digest;
    if (line.empty() || line[0] == '#' || !(words >> family >> digest)) continue;
    expected[family] = digest;
  }
  for (const char* family : kNearDegenerate) {
    EXPECT_EQ(digests[family], expected[family]) << family << " (" << path << ")";
  }
}

}  // namespace
