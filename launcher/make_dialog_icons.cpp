// make_dialog_icons OUTPUT.mat
//
// Draws the question icon the dialog shows and writes it, with its
// colormap, as "questIconData" (37 x 36 colour indices 1..256) and
// "questIconMap" (256 x 3, components in 0..1) to a MAT v5 file.
//
// The icon is a blue disc, shaded from top to bottom, with a dark rim and a
// white question mark. The mark is anti-aliased against the disc; the disc's
// own edge is hard because its outside is colour 256, which the dialog
// replaces by the window's colour. Colours 1..240 are disc shades (15) times
// mark coverage (16 levels), 241 is the rim, 256 the background.
#include <matio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRows = 37;  // icon height
constexpr int kCols = 36;  // icon width
constexpr int kShades = 15;
constexpr int kCoverage = 16;
constexpr int kRim = kShades * kCoverage + 1;
constexpr int kBackground = 256;

constexpr double kPi = 3.14159265358979323846;
constexpr double cx = 18.0, cy = 18.5, discRadius = 17.0;

double segmentDistance(double px, double py, double ax, double ay, double bx,
                       double by) {
  const double dx = bx - ax, dy = by - ay;
  double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// True when (x, y), in image coordinates (y downwards), lies on the mark.
bool onMark(double x, double y) {
  const double half = 2.4;
  // The hook: an arc from the left, over the top, down to the right.
  const double hx = cx, hy = 13.0, r = 6.0;
  const double from = -70.0 * kPi / 180, to = 160.0 * kPi / 180;
  const double angle = std::atan2(-(y - hy), x - hx);  // y upwards
  const double ex = hx + r * std::cos(from), ey = hy - r * std::sin(from);
  if (angle >= from && angle <= to) {
    if (std::abs(std::hypot(x - hx, y - hy) - r) <= half) return true;
  }
  const double sx = hx + r * std::cos(to), sy = hy - r * std::sin(to);
  if (std::hypot(x - sx, y - sy) <= half) return true;
  // The neck down to the stem, and the stem.
  if (segmentDistance(x, y, ex, ey, cx, 21.0) <= half) return true;
  if (segmentDistance(x, y, cx, 21.0, cx, 23.0) <= half) return true;
  // The dot.
  return std::hypot(x - cx, y - 29.0) <= 2.5;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_dialog_icons OUTPUT.mat\n");
    return 2;
  }

  std::vector<double> data(kRows * kCols);  // column by column
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kCols; ++col) {
      const double x = col + 0.5, y = row + 0.5;
      const double d = std::hypot(x - cx, y - cy);
      int index;
      if (d > discRadius) {
        index = kBackground;
      } else if (d > discRadius - 1.2) {
        index = kRim;
      } else {
        int hits = 0;
        for (int i = 0; i < 4; ++i)
          for (int j = 0; j < 4; ++j)
            hits += onMark(col + (i + 0.5) / 4, row + (j + 0.5) / 4);
        const int coverage = std::min(kCoverage - 1, hits * (kCoverage - 1) / 16);
        const int shade = std::min(kShades - 1, row * kShades / kRows);
        index = 1 + shade * kCoverage + coverage;
      }
      data[static_cast<size_t>(col * kRows + row)] = index;
    }
  }

  std::vector<double> map(256 * 3);  // 256 x 3, column by column
  auto put = [&](int index, double r, double g, double b) {
    map[static_cast<size_t>(index - 1)] = r;
    map[static_cast<size_t>(256 + index - 1)] = g;
    map[static_cast<size_t>(512 + index - 1)] = b;
  };
  for (int s = 0; s < kShades; ++s) {
    // From a light blue at the top to a deeper blue at the bottom.
    const double t = static_cast<double>(s) / (kShades - 1);
    const double r = 0.30 - 0.22 * t, g = 0.55 - 0.30 * t, b = 0.95 - 0.25 * t;
    for (int c = 0; c < kCoverage; ++c) {
      const double w = static_cast<double>(c) / (kCoverage - 1);
      put(1 + s * kCoverage + c, r + (1 - r) * w, g + (1 - g) * w, b + (1 - b) * w);
    }
  }
  put(kRim, 0.04, 0.14, 0.45);
  for (int i = kRim + 1; i < kBackground; ++i) put(i, 0, 0, 0);
  put(kBackground, 0.8, 0.8, 0.8);

  mat_t* mat = Mat_CreateVer(argv[1], nullptr, MAT_FT_MAT5);
  if (mat == nullptr) {
    std::fprintf(stderr, "make_dialog_icons: cannot create %s\n", argv[1]);
    return 1;
  }
  size_t iconDims[2] = {kRows, kCols};
  size_t mapDims[2] = {256, 3};
  matvar_t* icon = Mat_VarCreate("questIconData", MAT_C_DOUBLE, MAT_T_DOUBLE, 2,
                                 iconDims, data.data(), MAT_F_DONT_COPY_DATA);
  matvar_t* cmap = Mat_VarCreate("questIconMap", MAT_C_DOUBLE, MAT_T_DOUBLE, 2,
                                 mapDims, map.data(), MAT_F_DONT_COPY_DATA);
  int failed = icon == nullptr || cmap == nullptr ||
               Mat_VarWrite(mat, icon, MAT_COMPRESSION_NONE) != 0 ||
               Mat_VarWrite(mat, cmap, MAT_COMPRESSION_NONE) != 0;
  Mat_VarFree(icon);
  Mat_VarFree(cmap);
  Mat_Close(mat);
  if (failed) {
    std::fprintf(stderr, "make_dialog_icons: cannot write %s\n", argv[1]);
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
