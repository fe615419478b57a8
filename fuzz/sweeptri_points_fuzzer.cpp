// The sweeptri-points input reader: the input is a points file, read in
// both forms. Beyond not crashing:
//   - a text file that parses has one point per line that is not blank,
//     each number the value strtod gives for the whole blank-separated
//     word (so no word is read as a number strtod would not read whole);
//   - a binary file parses exactly when its size is a multiple of 16, and
//     writing the points back gives the file's bytes.
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "points_io.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool sameNumber(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The blank-separated words of each line that is not blank.
std::vector<std::vector<std::string>> wordsByLine(std::string_view text) {
  std::vector<std::vector<std::string>> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    std::vector<std::string> words;
    std::size_t i = begin;
    while (i < end) {
      while (i < end && isBlank(text[i])) ++i;
      std::size_t j = i;
      while (j < end && !isBlank(text[j])) ++j;
      if (j > i) words.emplace_back(text.substr(i, j - i));
      i = j;
    }
    if (!words.empty()) lines.push_back(std::move(words));
    begin = end + 1;
  }
  return lines;
}

void checkText(std::string_view text) {
  sweeptri::Points points;
  std::string error;
  if (!sweeptri::parseTextPoints(text, points, error)) {
    FUZZ_CHECK(!error.empty(), "a refused file without a message");
    return;
  }
  const auto lines = wordsByLine(text);
  FUZZ_CHECK(points.x.size() == lines.size() &&
                 points.y.size() == lines.size(),
             "%zu points from %zu lines that are not blank", points.x.size(),
             lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    FUZZ_CHECK(lines[i].size() == 2, "point %zu from %zu words", i + 1,
               lines[i].size());
    const double read[2] = {points.x[i], points.y[i]};
    for (int k = 0; k < 2; ++k) {
      const std::string& word = lines[i][k];
      char* end = nullptr;
      errno = 0;
      const double expected = std::strtod(word.c_str(), &end);
      FUZZ_CHECK(end == word.c_str() + word.size() && word.find('\0') == std::string::npos,
                 "point %zu: \"%s\" is read as a number", i + 1, word.c_str());
      FUZZ_CHECK(sameNumber(read[k], expected),
                 "point %zu: \"%s\" read as %.17g, strtod gives %.17g", i + 1,
                 word.c_str(), read[k], expected);
    }
  }
}

void checkBinary(std::string_view bytes) {
  sweeptri::Points points;
  std::string error;
  const bool parsed = sweeptri::parseBinaryPoints(bytes, points, error);
  FUZZ_CHECK(parsed == (bytes.size() % 16 == 0),
             "a file of %zu bytes %s", bytes.size(),
             parsed ? "parses" : "is refused");
  if (!parsed) return;
  FUZZ_CHECK(points.x.size() == bytes.size() / 16 &&
                 sweeptri::binaryPoints(points) == bytes,
             "writing the points back changes the file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  checkText(bytes);
  checkBinary(bytes);
  return 0;
}
