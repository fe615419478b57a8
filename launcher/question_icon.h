// The question icon of the dialog, drawn in code.
//
// A blue disc, shaded from top to bottom, with a dark rim and a white
// question mark, as an indexed image: colour indices 1..256 into a 256-row
// colormap. The mark is anti-aliased against the disc; the disc's own edge
// is hard because everything outside it is colour 256, the background,
// which the dialog replaces by the window's colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace helpboot {

struct IndexedIcon {
  static constexpr int kRows = 37;  // height
  static constexpr int kCols = 36;  // width
  static constexpr int kBackground = 256;
  std::vector<double> indices;  // kRows x kCols, column by column
  std::vector<double> colormap;  // 256 x 3, column by column, components 0..1

  int indexAt(int row, int col) const {
    return static_cast<int>(indices[static_cast<std::size_t>(col * kRows + row)]);
  }
};

IndexedIcon drawQuestionIcon();

// The icon as 8-bit RGBA pixels, row by row from the top; the background
// is fully transparent.
std::vector<std::uint8_t> questionIconRgba(const IndexedIcon& icon);

}  // namespace helpboot
