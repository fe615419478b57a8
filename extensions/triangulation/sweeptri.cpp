// Entry of the sweeptri module: T = sweeptri(X, Y) or sweeptri(X, Y, 'sorted').
// Checks the arguments in a fixed order, builds and orders the site table,
// rejects duplicate points, runs the sweep, has its rows checked with exact
// tests and mended where needed (result_check.h), and trims the result to
// the rows written. See README.md for how inputs the interface leaves open
// are treated.
//
// Errors are raised with fail() and reported by the entry once every scope
// of the work is left (module_error.h): a host may leave the call by
// longjmp. A triangulation the host cannot give the memory for is reported
// as "out of memory triangulating <n> points".
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "exact_predicates.h"
#include "mex.h"
#include "module_error.h"
#include "result_check.h"
#include "triangulation.h"

namespace sweeptri {
namespace {

using orovela::extension::fail;

// Site order: ascending y, ties by ascending x; exact comparison.
inline int compareSites(const PointRecord& p, const PointRecord& q) {
  if (p.y < q.y) return -1;
  if (p.y > q.y) return 1;
  if (p.x < q.x) return -1;
  if (p.x > q.x) return 1;
  return 0;
}

// Fills the site table in site order. The sites are first dealt into
// buckets of equal y range (the bucket is monotone in y, so no two sites
// are out of order across buckets) and each bucket is then sorted by the
// exact order; this gives the order of one sort of the whole table at a
// fraction of the comparisons, because a bucket holds a handful of sites.
void fillSortedSites(PointRecord* sites, const double* xs, const double* ys, std::int64_t count,
                     double yLow, double yHigh) {
  const auto buckets = static_cast<std::int32_t>(std::max<std::int64_t>(1, count / 8));
  // A product with the reciprocal, rounded, is as monotone in y as the
  // quotient, and costs no division per site.
  const double scale = static_cast<double>(buckets) / (yHigh - yLow);
  const auto bucketOf = [&](double y) { return bucketIndex((y - yLow) * scale, buckets); };
  // ends[b] holds the start of bucket b while the sites are dealt, and its
  // end afterwards.
  auto* ends = static_cast<std::int64_t*>(
      mxCalloc(static_cast<mwSize>(buckets) + 1, sizeof(std::int64_t)));
  for (std::int64_t i = 0; i < count; ++i) ++ends[bucketOf(ys[i]) + 1];
  for (std::int32_t b = 1; b <= buckets; ++b) ends[b] += ends[b - 1];
  for (std::int64_t i = 0; i < count; ++i) {
    sites[ends[bucketOf(ys[i])]++] = PointRecord{xs[i], ys[i], static_cast<std::int32_t>(i)};
  }
  std::int64_t start = 0;
  for (std::int32_t b = 0; b < buckets; ++b) {
    std::sort(sites + start, sites + ends[b], [](const PointRecord& p, const PointRecord& q) {
      return compareSites(p, q) < 0;
    });
    start = ends[b];
  }
}

bool isThirdArgumentSorted(const mxArray* arg) {
  if (!mxIsChar(arg)) return false;
  char text[7] = {};
  if (mxGetString(arg, text, sizeof text) != 0) return false;
  return std::strcmp(text, "sorted") == 0;
}

// Reads of X and Y are confined to arrays that hold n real doubles each.
bool holdsDoubles(const mxArray* arg) {
#ifndef OROVELA_EXTENSIONS_HOST_MEX_H_
  // A sparse array's data holds only its nonzeros; the embedded host has
  // no sparse arrays.
  if (mxIsSparse(arg)) return false;
#endif
  return mxIsDouble(arg);
}

// Multiplies every site by 2^shift, each product rounded once (exact unless
// it is subnormal); an inexact one sends the rows to the check on the
// coordinates as given.
void scaleSites(SweepState& state, int shift) {
  bool exact = true;
  if (shift >= -1022 && shift <= 1022) {
    const double up = std::ldexp(1.0, shift), down = std::ldexp(1.0, -shift);
    for (std::int64_t i = 0; i < state.siteCount; ++i) {
      PointRecord& site = state.sites[i];
      const double x = site.x, y = site.y;
      site.x = x * up;
      site.y = y * up;
      exact = exact && site.x * down == x && site.y * down == y;
    }
  } else {
    for (std::int64_t i = 0; i < state.siteCount; ++i) {
      PointRecord& site = state.sites[i];
      const double x = site.x, y = site.y;
      site.x = std::ldexp(x, shift);
      site.y = std::ldexp(y, shift);
      exact = exact && std::ldexp(site.x, -shift) == x && std::ldexp(site.y, -shift) == y;
    }
  }
  if (!exact) state.checkFailed = true;
}

void triangulate(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  SweepState state;
  state.collinearWarned = false;

  if (nrhs != 2 && nrhs != 3) fail("Wrong number of input parameters.");
  if (nlhs > 1) fail("Too many output arguments.");
  const std::size_t n = mxGetNumberOfElements(prhs[0]);
  if (n != mxGetNumberOfElements(prhs[1])) fail("X and Y must be the same size.");
  state.presorted = false;
  if (nrhs == 3) {
    if (!isThirdArgumentSorted(prhs[2])) {
      fail("Third input parameter must be the string 'sorted'");
    }
    state.presorted = true;
  }
  if (!holdsDoubles(prhs[0]) || !holdsDoubles(prhs[1])) {
    fail("X and Y must be double arrays.");
  }
  // Indices are 32-bit and the result holds 2n + 100 rows.
  if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 2 - 100)) {
    fail("Too many points.");
  }

  state.triangleCount = 0;
  if (n == 0) {
    plhs[0] = mxCreateDoubleMatrix(0, 3, mxREAL);
    return;
  }

  const auto count = static_cast<std::int64_t>(n);
  state.triangleCapacity = 2 * count + 100;
  mxArray* result = mxCreateDoubleMatrix(static_cast<mwSize>(state.triangleCapacity), 3, mxREAL);
  plhs[0] = result;
  double* const rows = mxGetPr(result);
  state.writePosition = rows;

  const double* xs = mxGetPr(prhs[0]);
  const double* ys = mxGetPr(prhs[1]);
  double largest = 0;
  double smallest = std::numeric_limits<double>::infinity();  // least nonzero magnitude
  double yLow = ys[0], yHigh = ys[0];
  for (std::int64_t i = 0; i < count; ++i) {
    // Non-finite coordinates have no place in the plane, and NaN would break
    // the strict order the sort relies on.
    if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) fail("X and Y must be finite.");
    for (const double v : {std::fabs(xs[i]), std::fabs(ys[i])}) {
      largest = std::max(largest, v);
      if (v > 0) smallest = std::min(smallest, v);
    }
    yLow = std::min(yLow, ys[i]);
    yHigh = std::max(yHigh, ys[i]);
  }

  state.sites = static_cast<PointRecord*>(mxCalloc(static_cast<mwSize>(n), sizeof(PointRecord)));
  state.siteCount = count;
  bool ordered = state.presorted;
  if (ordered) {
    for (std::int64_t i = 0; i < count; ++i) {
      state.sites[i] = PointRecord{xs[i], ys[i], static_cast<std::int32_t>(i)};
      // The promise is checked in the same pass; when it is broken the
      // points are ordered as if no promise had been made.
      if (i > 0 && compareSites(state.sites[i - 1], state.sites[i]) > 0) ordered = false;
    }
  }
  if (!ordered) fillSortedSites(state.sites, xs, ys, count, yLow, yHigh);

  for (std::int64_t i = 1; i < count; ++i) {
    if (state.sites[i].y == state.sites[i - 1].y && state.sites[i].x == state.sites[i - 1].x) {
      fail("x-y data must be unique");
    }
  }

  const bool givenSuitFilter = suitsFilter(largest, smallest);
  // The site order, for a repair of the rows: the sweep reuses the table.
  auto* order = static_cast<std::int32_t*>(mxCalloc(static_cast<mwSize>(n), sizeof(std::int32_t)));
  for (std::int64_t i = 0; i < count; ++i) order[i] = state.sites[i].index;

  // The sites are brought to one scale: multiplied by the power of two
  // that puts the largest magnitude in [1, 2), but never so far that the
  // least nonzero magnitude falls below 2^-256; a set spanning more than
  // 2^512 is centred on 1 instead, as far as its largest magnitude allows.
  // The squares of the geometry then neither overflow nor lose precision
  // (as they would near 1e154 and 1e-154), and points multiplied by any
  // power of two give these same sites, so the same sweep and the same
  // rows. The shift is the same function of the exponents for every set,
  // so a set and the set times 2^k differ in it by exactly k. Scaling is
  // exact unless it makes a coordinate subnormal, and then changes no
  // decision of the sweep (comparisons, the parallel test on normalised
  // lines, bucket quotients, all free of scale). Done after the uniqueness
  // check, since coordinates made subnormal may meet. When the scaling is
  // not exact, the rows are checked and repaired on the coordinates as
  // given.
  if (largest > 0) {
    const int high = std::ilogb(largest);
    const int low = std::ilogb(smallest);
    // (>> 1 is the floor of the half, also for negative sums.)
    const int shift = high - low <= 512 ? std::clamp(-high, -256 - low, 256 - high)
                                        : std::min(-((high + low) >> 1), 1022 - high);
    if (shift != 0) scaleSites(state, shift);
    largest = std::ldexp(largest, shift);
    smallest = std::ldexp(smallest, shift);
  }
  state.suitsFilter = suitsFilter(largest, smallest);
  state.rowCheck = true;
  state.rowNeighbours = static_cast<std::int32_t*>(
      mxCalloc(static_cast<mwSize>(3 * state.triangleCapacity), sizeof(std::int32_t)));

  state.xMin = state.sites[0].x;
  state.xMax = state.sites[0].x;
  for (std::int64_t i = 1; i < count; ++i) {
    if (state.sites[i].x < state.xMin) state.xMin = state.sites[i].x;
    if (state.sites[i].x > state.xMax) state.xMax = state.sites[i].x;
  }
  state.yMin = state.sites[0].y;
  state.yMax = state.sites[count - 1].y;

  state.siteIteratorPosition = 0;
  poolInit(state.edgePool);
  state.blockCount = blockCountFor(count);
  state.yExtent = state.yMax - state.yMin;
  state.xExtent = state.xMax - state.xMin;

  runSweep(state);
  // The check and the repair read the points as given, not the sweep's
  // records or its site table: their memory goes back before them.
  releaseSweepRecords(state);
  mxFree(state.sites);
  state.sites = nullptr;

  // Rows that exact tests do not prove Delaunay are repaired.
  const RowVerdict verdict = judgeRows(state, PointsView{xs, ys, count}, rows);
  if (verdict != RowVerdict::kExact) {
    state.triangleCount =
        repairRows(PointsView{xs, ys, count}, order, givenSuitFilter, verdict, rows, state.triangleCapacity,
                   state.triangleCount, state.rowNeighbours, state.suspects);
  }

  // Columns were written triangleCapacity apart; close them up (the ranges
  // may overlap, hence memmove) and shrink the row count.
  const std::int64_t k = state.triangleCount;
  const std::int64_t capacity = state.triangleCapacity;
  if (k != capacity) {
    std::memmove(rows + k, rows + capacity, static_cast<std::size_t>(k) * sizeof(double));
    std::memmove(rows + 2 * k, rows + 2 * capacity, static_cast<std::size_t>(k) * sizeof(double));
  }
  mxSetM(result, static_cast<mwSize>(k));
}

}  // namespace
}  // namespace sweeptri

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  // The text of an out-of-memory report, made before the work begins; it
  // lives until the report is made (module-level state, set by every call).
  static char outOfMemory[64];
  const unsigned long long n = nrhs > 0 ? mxGetNumberOfElements(prhs[0]) : 0;
  std::snprintf(outOfMemory, sizeof outOfMemory, "out of memory triangulating %llu points", n);
  orovela::extension::reportErrors(outOfMemory,
                                   [&] { sweeptri::triangulate(nlhs, plhs, nrhs, prhs); });
}
