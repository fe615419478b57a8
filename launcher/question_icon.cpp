#include "question_icon.h"

#include <algorithm>
#include <cmath>

namespace helpboot {

namespace {

// Colours 1..240 are 15 disc shades times 16 levels of mark coverage; 241
// is the rim; 242..255 are unused; 256 is the background.
constexpr int kShades = 15;
constexpr int kCoverage = 16;
constexpr int kRim = kShades * kCoverage + 1;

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
  if (angle >= from && angle <= to &&
      std::abs(std::hypot(x - hx, y - hy) - r) <= half)
    return true;
  const double sx = hx + r * std::cos(to), sy = hy - r * std::sin(to);
  if (std::hypot(x - sx, y - sy) <= half) return true;  // rounded start
  // The neck down to the stem, and the stem.
  const double ex = hx + r * std::cos(from), ey = hy - r * std::sin(from);
  if (segmentDistance(x, y, ex, ey, cx, 21.0) <= half) return true;
  if (segmentDistance(x, y, cx, 21.0, cx, 23.0) <= half) return true;
  return std::hypot(x - cx, y - 29.0) <= 2.5;  // the dot
}

}  // namespace

IndexedIcon drawQuestionIcon() {
  using I = IndexedIcon;
  IndexedIcon icon;
  icon.indices.resize(I::kRows * I::kCols);
  for (int row = 0; row < I::kRows; ++row) {
    for (int col = 0; col < I::kCols; ++col) {
      const double d = std::hypot(col + 0.5 - cx, row + 0.5 - cy);
      int index;
      if (d > discRadius) {
        index = I::kBackground;
      } else if (d > discRadius - 1.2) {
        index = kRim;
      } else {
        int hits = 0;
        for (int i = 0; i < 4; ++i)
          for (int j = 0; j < 4; ++j)
            hits += onMark(col + (i + 0.5) / 4, row + (j + 0.5) / 4);
        const int coverage = std::min(kCoverage - 1, hits * (kCoverage - 1) / 16);
        const int shade = std::min(kShades - 1, row * kShades / I::kRows);
        index = 1 + shade * kCoverage + coverage;
      }
      icon.indices[static_cast<size_t>(col * I::kRows + row)] = index;
    }
  }

  icon.colormap.assign(256 * 3, 0.0);
  auto put = [&](int index, double r, double g, double b) {
    icon.colormap[static_cast<size_t>(index - 1)] = r;
    icon.colormap[static_cast<size_t>(256 + index - 1)] = g;
    icon.colormap[static_cast<size_t>(512 + index - 1)] = b;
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
  put(I::kBackground, 0.8, 0.8, 0.8);
  return icon;
}

std::vector<std::uint8_t> questionIconRgba(const IndexedIcon& icon) {
  using I = IndexedIcon;
  std::vector<std::uint8_t> rgba;
  rgba.reserve(I::kRows * I::kCols * 4);
  for (int row = 0; row < I::kRows; ++row) {
    for (int col = 0; col < I::kCols; ++col) {
      const int k = icon.indexAt(row, col) - 1;
      for (int c = 0; c < 3; ++c)
        rgba.push_back(static_cast<std::uint8_t>(
            std::lround(255 * icon.colormap[static_cast<size_t>(c * 256 + k)])));
      rgba.push_back(k + 1 == I::kBackground ? 0 : 255);
    }
  }
  return rgba;
}

}  // namespace helpboot
