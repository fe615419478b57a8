// Points files of the sweeptri-points front end, and its output rows.
//
// Text form: one point per line, "x y" (two numbers separated by blanks or
// tabs; CR LF or LF line ends; blank lines are skipped). Binary form: no
// header, little-endian IEEE 754 doubles x0 y0 x1 y1 ..., so the file size
// is a multiple of 16 bytes.
#ifndef OROVELA_EXTENSIONS_TRIANGULATION_POINTS_IO_H_
#define OROVELA_EXTENSIONS_TRIANGULATION_POINTS_IO_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sweeptri {

struct Points {
  std::vector<double> x;
  std::vector<double> y;
};

// Parse the text form. On a malformed line returns false and sets error to
// a message naming the line (counted from 1).
bool parseTextPoints(std::string_view text, Points& points, std::string& error);
// Parse the binary form; false (with error) when the size is not a
// multiple of 16.
bool parseBinaryPoints(std::string_view bytes, Points& points, std::string& error);
std::string binaryPoints(const Points& points);

// The rows of a k x 3 result stored column by column, as "i j k" lines.
std::string formatRows(std::span<const double> columnMajor, std::size_t rows);

}  // namespace sweeptri

#endif  // OROVELA_EXTENSIONS_TRIANGULATION_POINTS_IO_H_
