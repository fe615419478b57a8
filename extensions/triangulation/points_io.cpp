/*
 * Converts point sets between two parallel coordinate arrays and their text or binary encodings,
 * and prints index rows as text. Both parsers empty the output first, then grow x and y together,
 * so the two arrays keep equal lengths. When a text line is refused, the points of the lines
 * before it stay in the output, so the returned flag decides whether they count; error is written
 * only on failure.
 */
#include "points_io.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace sweeptri {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

const char* skipBlanks(const char* p, const char* end) {
  while (p != end && isBlank(*p)) ++p;
  return p;
}

// One number at p (leading blanks skipped); null when there is none.
const char* readNumber(const char* p, const char* end, double& value) {
  p = skipBlanks(p, end);
  // from_chars takes no leading plus, but a sign of its own: after a plus
  // only the unsigned number may follow ("+-4" is no number).
  if (p != end && *p == '+') {
    ++p;
    if (p != end && *p == '-') return nullptr;
  }
  const auto [next, ec] = std::from_chars(p, end, value);
  // A number whose magnitude a double cannot hold comes back as result_out_of_range, so it is
  // refused too.
  if (ec != std::errc() || next == p) return nullptr;
  // The number must end at a blank or at the line's end: "1,2" stops at the comma and fails here.
  if (next != end && !isBlank(*next)) return nullptr;
  return next;
}

double fromLittleEndian(const char* bytes) {
  std::uint64_t bits = 0;
  // Shifts build the value from the top byte down, whatever the host's byte order; the unsigned
  // cast keeps bytes from 0x80 up from sign-extending over the bits already gathered.
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(bytes[i]);
  return std::bit_cast<double>(bits);
}

void toLittleEndian(double value, char* bytes) {
  std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i, bits >>= 8) bytes[i] = static_cast<char>(bits & 0xff);
}

}  // namespace

bool parseTextPoints(std::string_view text, Points& points, std::string& error) {
  points = Points{};
  const char* p = text.data();
  const char* const end = p + text.size();
  std::size_t line = 0;
  while (p != end) {
    ++line;
    const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', end - p));
    if (lineEnd == nullptr) lineEnd = end;
    if (skipBlanks(p, lineEnd) != lineEnd) {
      double x, y;
      const char* q = readNumber(p, lineEnd, x);
      if (q != nullptr) q = readNumber(q, lineEnd, y);
      if (q == nullptr || skipBlanks(q, lineEnd) != lineEnd) {
        error = "line " + std::to_string(line) + ": expected two numbers \"x y\"";
        return false;
      }
      points.x.push_back(x);
      points.y.push_back(y);
    }
    // The last line may lack its line feed; stepping past end would then miss the loop's stop
    // test.
    p = lineEnd == end ? end : lineEnd + 1;
  }
  return true;
}

bool parseBinaryPoints(std::string_view bytes, Points& points, std::string& error) {
  points = Points{};
  if (bytes.size() % 16 != 0) {
    error = "binary points file size " + std::to_string(bytes.size()) +
            " is not a multiple of 16 bytes";
    return false;
  }
  const std::size_t n = bytes.size() / 16;
  points.x.resize(n);
  points.y.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    points.x[i] = fromLittleEndian(bytes.data() + 16 * i);
    points.y[i] = fromLittleEndian(bytes.data() + 16 * i + 8);
  }
  return true;
}

std::string binaryPoints(const Points& points) {
  std::string out(16 * points.x.size(), '\0');
  for (std::size_t i = 0; i < points.x.size(); ++i) {
    toLittleEndian(points.x[i], out.data() + 16 * i);
    toLittleEndian(points.y[i], out.data() + 16 * i + 8);
  }
  return out;
}

std::string formatRows(std::span<const double> columnMajor, std::size_t rows) {
  std::string out;
  out.reserve(rows * 24);
  // A 64-bit integer takes at most 20 characters with its sign, so to_chars has room and ec goes
  // unread.
  char buffer[32];
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < 3; ++c) {
      // Column c of row r sits at r + c * rows: with 2 rows, the last number of row 1 is element
      // 5. The cast drops any fraction.
      const auto value = static_cast<long long>(columnMajor[r + c * rows]);
      const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
      out.append(buffer, end);
      out.push_back(c == 2 ? '\n' : ' ');
    }
  }
  return out;
}

}  // namespace sweeptri
