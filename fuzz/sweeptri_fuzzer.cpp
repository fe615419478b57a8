// The sweeptri module on small point sets, run on the embedded host.
//
// An input that reads as a points file ("x y" lines, as sweeptri-points
// takes them) gives its points as they are. Any other input gives points
// from its bytes after the first, which picks how:
//   0  byte pairs: x, y from 0 to 255;
//   1  little-endian doubles, x then y, any values at all;
//   2  four bytes a point: signed x, y and offsets of them times 2^-30
//      (nearly collinear and nearly co-circular sets);
//   3  byte pairs turned by an angle the second byte picks (rotated grids).
// Up to 64 points. Checked on every set:
//   - an error exactly for a coordinate that is not finite, else exactly
//     for two equal points, with the documented message;
//   - otherwise the rows are exactly a Delaunay triangulation (the exact
//     checker), warning or not;
//   - the same points passed with "sorted" give the same result, whether
//     the promise holds or not, and the points sorted by (y, x) with
//     "sorted" give the same rows under the new numbering;
//   - byte-pair sets scaled by 2^300 give the same rows.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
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

struct PointSet {
  std::vector<double> x, y;
  bool scalable = false;  // exact and far from the range's ends
};

PointSet pointsFromBytes(const std::uint8_t* data, std::size_t size) {
  PointSet set;
  if (size == 0) return set;
  const unsigned mode = data[0] % 4;
  const std::uint8_t* p = data + 1;
  std::size_t left = size - 1;
  auto add = [&](double x, double y) {
    set.x.push_back(x);
    set.y.push_back(y);
  };
  switch (mode) {
    case 0:
      set.scalable = true;
      for (; left >= 2 && set.x.size() < kMaxPoints; p += 2, left -= 2) {
        add(p[0], p[1]);
      }
      break;
    case 1:
      for (; left >= 16 && set.x.size() < kMaxPoints; p += 16, left -= 16) {
        double x, y;
        std::memcpy(&x, p, 8);
        std::memcpy(&y, p + 8, 8);
        add(x, y);
      }
      break;
    case 2:
      set.scalable = true;
      for (; left >= 4 && set.x.size() < kMaxPoints; p += 4, left -= 4) {
        const auto s = [&](int k) { return static_cast<double>(static_cast<std::int8_t>(p[k])); };
        add(s(0) + std::ldexp(s(2), -30), s(1) + std::ldexp(s(3), -30));
      }
      break;
    case 3: {
      set.scalable = true;
      if (left == 0) break;
      const double angle = p[0] * (3.14159265358979323846 / 128);
      const double c = std::cos(angle), sn = std::sin(angle);
      ++p;
      --left;
      for (; left >= 2 && set.x.size() < kMaxPoints; p += 2, left -= 2) {
        add(p[0] * c - p[1] * sn, p[0] * sn + p[1] * c);
      }
      break;
    }
  }
  return set;
}

const char* expectedError(const PointSet& set) {
  for (std::size_t i = 0; i < set.x.size(); ++i) {
    if (!std::isfinite(set.x[i]) || !std::isfinite(set.y[i])) {
      return "X and Y must be finite.";
    }
  }
  std::vector<std::pair<double, double>> points;
  for (std::size_t i = 0; i < set.x.size(); ++i) {
    points.push_back({set.x[i], set.y[i]});
  }
  std::sort(points.begin(), points.end());
  for (std::size_t i = 1; i < points.size(); ++i) {
    if (points[i] == points[i - 1]) return "x-y data must be unique";
  }
  return nullptr;
}

bool sameResult(const Result& a, const Result& b) {
  return a.ok == b.ok && a.error == b.error && a.rows == b.rows;
}

void checkSet(const PointSet& set) {
  const std::vector<double>& x = set.x;
  const std::vector<double>& y = set.y;
  const std::size_t n = x.size();
  const char* error = expectedError(set);
  const Result plain = triangulate(x, y, false);
  if (error != nullptr) {
    FUZZ_CHECK(!plain.ok && plain.error == error, "\"%s\" where \"%s\" is due",
               plain.ok ? "a result" : plain.error.c_str(), error);
  } else {
    FUZZ_CHECK(plain.ok, "an error for distinct finite points: %s",
               plain.error.c_str());
    const std::string failure =
        sweeptri::checker::checkDelaunay(x, y, plain.rows);
    FUZZ_CHECK(failure.empty(), "not a Delaunay triangulation: %s",
               failure.c_str());
  }

  // The promise, kept or broken, changes nothing.
  FUZZ_CHECK(sameResult(triangulate(x, y, true), plain),
             "\"sorted\" on the points as given changes the result");
  if (!plain.ok) return;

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
  if (!set.scalable) return;
  std::vector<double> bx(x), by(y);
  for (std::size_t i = 0; i < n; ++i) {
    bx[i] = std::ldexp(x[i], 300);
    by[i] = std::ldexp(y[i], 300);
  }
  FUZZ_CHECK(sameResult(triangulate(bx, by, false), plain),
             "points scaled by 2^300 give other rows");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  sweeptri::Points points;
  std::string error;
  PointSet set;
  if (sweeptri::parseTextPoints(bytes, points, error) && !points.x.empty()) {
    if (points.x.size() > kMaxPoints) return 0;
    set.x = std::move(points.x);
    set.y = std::move(points.y);
  } else {
    set = pointsFromBytes(data, size);
  }
  checkSet(set);
  return 0;
}
