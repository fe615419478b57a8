// The sweeptri module on small point sets, run on the embedded host.
//
// An input that reads as a points file ("x y" lines, as sweeptri-points
// takes them) is triangulated as it is, once plainly and once with the
// "sorted" promise, which such a file may break; any other input is read
// as byte pairs, one point each (x, y from 0 to 255: small integers, on
// which the sweep's floating point decides every configuration that is not
// exactly degenerate). Checked on every call: it ends, an error is one of
// the documented ones, and every row names three different points of the
// set. On the byte-pair sets also:
//   - the call fails exactly when two points are equal;
//   - without the collinear warning the rows are exactly a Delaunay
//     triangulation (the exact checker);
//   - the points sorted by (y, x) and passed with "sorted" give the same
//     rows under the new numbering, and the points scaled by 2^300 the
//     same rows as they are.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "mex_host.h"
#include "points_io.h"
#include "testing/delaunay_check.h"

namespace {

using orovela::mexhost::Array;
using Row = sweeptri::checker::Row;

constexpr std::size_t kMaxPoints = 64;

struct Result {
  bool ok = false;
  std::string error;
  std::vector<std::string> warnings;
  std::vector<Row> rows;  // 0-based
};

Result triangulate(const std::vector<double>& x, const std::vector<double>& y,
                   bool sorted) {
  std::vector<Array> inputs;
  inputs.push_back(Array::doubleMatrix(x.size(), 1, x));
  inputs.push_back(Array::doubleMatrix(y.size(), 1, y));
  if (sorted) inputs.push_back(Array::text("sorted"));
  const auto call = orovela::mexhost::call("sweeptri", 1, inputs);
  Result result;
  result.warnings = call.warnings;
  if (!call.ok()) {
    result.error = *call.error;
    return result;
  }
  result.ok = true;
  const Array& t = call.outputs[0];
  FUZZ_CHECK(t && t.cols() == 3, "the result is not a k x 3 matrix");
  const auto values = t.real();
  const std::size_t k = t.rows();
  FUZZ_CHECK(k <= 2 * x.size() + 100, "%zu rows for %zu points", k, x.size());
  for (std::size_t r = 0; r < k; ++r) {
    Row row;
    for (int c = 0; c < 3; ++c) {
      const double v = values[r + c * k];
      FUZZ_CHECK(v >= 1 && v <= static_cast<double>(x.size()) &&
                     v == std::floor(v),
                 "row %zu names point %g of %zu", r + 1, v, x.size());
      row[c] = static_cast<int>(v) - 1;
    }
    FUZZ_CHECK(row[0] != row[1] && row[1] != row[2] && row[0] != row[2],
               "row %zu is %d %d %d", r + 1, row[0] + 1, row[1] + 1,
               row[2] + 1);
    result.rows.push_back(row);
  }
  return result;
}

void checkDocumentedError(const Result& r) {
  if (r.ok) return;
  FUZZ_CHECK(r.error == "x-y data must be unique" ||
                 r.error == "X and Y must be finite." ||
                 r.error == "Out of memory",
             "unexpected error \"%s\"", r.error.c_str());
}

void checkFile(const sweeptri::Points& points) {
  for (bool sorted : {false, true}) {
    checkDocumentedError(triangulate(points.x, points.y, sorted));
  }
}

void checkBytePairs(const std::uint8_t* data, std::size_t size) {
  const std::size_t n = std::min(size / 2, kMaxPoints);
  std::vector<double> x(n), y(n);
  std::set<std::pair<int, int>> distinct;
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = data[2 * i];
    y[i] = data[2 * i + 1];
    distinct.insert({data[2 * i], data[2 * i + 1]});
  }
  const bool unique = distinct.size() == n;

  const Result plain = triangulate(x, y, false);
  FUZZ_CHECK(plain.ok == unique, "%s for %s points: %s",
             plain.ok ? "a result" : "an error",
             unique ? "distinct" : "repeated", plain.error.c_str());
  if (!plain.ok) {
    FUZZ_CHECK(plain.error == "x-y data must be unique", "error \"%s\"",
               plain.error.c_str());
    return;
  }
  if (plain.warnings.empty()) {
    const std::string failure =
        sweeptri::checker::checkDelaunay(x, y, plain.rows);
    FUZZ_CHECK(failure.empty(), "not a Delaunay triangulation: %s",
               failure.c_str());
  }

  // The same points in site order, with the promise.
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return y[a] != y[b] ? y[a] < y[b] : x[a] < x[b];
  });
  std::vector<double> sx(n), sy(n);
  std::vector<int> newNumber(n);
  for (std::size_t i = 0; i < n; ++i) {
    sx[i] = x[order[i]];
    sy[i] = y[order[i]];
    newNumber[order[i]] = static_cast<int>(i);
  }
  const Result sorted = triangulate(sx, sy, true);
  FUZZ_CHECK(sorted.ok && sorted.rows.size() == plain.rows.size(),
             "sorted input: %zu rows where the input as given has %zu",
             sorted.rows.size(), plain.rows.size());
  for (std::size_t r = 0; r < plain.rows.size(); ++r) {
    const Row& p = plain.rows[r];
    const Row expected{newNumber[p[0]], newNumber[p[1]], newNumber[p[2]]};
    FUZZ_CHECK(sorted.rows[r] == expected,
               "sorted input: row %zu differs from the renumbered row", r + 1);
  }

  // Far beyond the magnitudes the sweep works at, scaled exactly.
  std::vector<double> bx(x), by(y);
  for (std::size_t i = 0; i < n; ++i) {
    bx[i] = std::ldexp(x[i], 300);
    by[i] = std::ldexp(y[i], 300);
  }
  const Result big = triangulate(bx, by, false);
  FUZZ_CHECK(big.ok && big.rows == plain.rows,
             "points scaled by 2^300 give other rows");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  sweeptri::Points points;
  std::string error;
  if (sweeptri::parseTextPoints(bytes, points, error) && !points.x.empty()) {
    if (points.x.size() <= kMaxPoints) checkFile(points);
    return 0;
  }
  checkBytePairs(data, size);
  return 0;
}
