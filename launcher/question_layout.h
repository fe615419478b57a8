// Geometry of the question dialog.
//
// The dialog is laid out in points in two passes: the buttons first (their
// common width comes from the widest label), then the message (its size
// comes from wrapping the question into the space left beside the icon).
// Everything here is plain arithmetic over numbers the caller measured, so
// the whole layout can be checked against a fixed font metric; the dialog
// itself supplies measurements from the real font through the runtime.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace helpboot {

// [left bottom width height], in points.
using Rect = std::array<double, 4>;

// The fixed quantities of the layout.
struct LayoutConstants {
  static constexpr double kStartFigWidth = 190;
  static constexpr double kStartFigHeight = 50;
  static constexpr double kDefOffset = 7;
  static constexpr double kIconWidth = 36;
  static constexpr double kIconHeight = 37;
  static constexpr double kIconXOffset = kDefOffset;
  static constexpr double kDefBtnWidth = 40;
  static constexpr double kBtnHeight = 20;
  static constexpr double kBtnYOffset = kDefOffset;
};

// Every derived quantity of the layout. After `fitButtons` the message
// fields describe the area offered to the wrapping; after `fitMessage` they
// describe where the wrapped message goes, and `btnXOffset` holds the final
// left edges.
struct QuestionLayout {
  int numButtons = 0;
  double screenWidth = 0, screenHeight = 0;  // screen size in points
  double figWidth = LayoutConstants::kStartFigWidth;
  double figHeight = LayoutConstants::kStartFigHeight;
  Rect figPos{};
  double btnWidth = LayoutConstants::kDefBtnWidth;
  std::vector<double> btnXOffset;  // one per button
  double iconYOffset = 0;
  double msgTxtXOffset = 0, msgTxtYOffset = 0;
  double msgTxtWidth = 0, msgTxtHeight = 0;

  // Rectangle of button i (0-based) in points.
  Rect buttonRect(int i) const;
  // Rectangle of the icon axes in points.
  Rect iconRect() const;
};

// Starts a layout for `numButtons` (1..3) buttons on a screen of the given
// size in points: the starting 190 x 50 window centred horizontally and at
// two thirds of the free height.
QuestionLayout startLayout(int numButtons, double screenWidth,
                           double screenHeight);

// Given the measured text widths of the button labels (the `Extent` width of
// each label, one per button), fixes the common button width, widens the
// window to hold the buttons beside the icon, places the buttons
// provisionally and sets the message area offered to the wrapping.
void fitButtons(QuestionLayout& layout, const std::vector<double>& labelWidths);

// The position given to the scratch control the question is wrapped in.
Rect wrapArea(const QuestionLayout& layout);

// Given the position the wrapped lines need ([x y w h], points), sizes the
// message, sets the final window size and button left edges, and keeps the
// window's left and bottom from the start.
void fitMessage(QuestionLayout& layout, const Rect& newMsgTxtPos);

// `pos` moved so that the window is centred horizontally and sits at two
// thirds of the free height of the screen; the size is kept.
Rect centred(const Rect& pos, double screenWidth, double screenHeight);

// What the layout needs from the font the dialog is drawn in.
class FontMetric {
 public:
  virtual ~FontMetric() = default;
  // Width of `label` on a push button, as the control's `Extent` reports it.
  virtual double labelWidth(const std::string& label) = 0;
  // Wraps `lines` into a control at `area`; returns the position the
  // wrapped lines need ([x y w h]).
  virtual Rect wrap(const std::vector<std::string>& lines, const Rect& area) = 0;
};

// The whole layout in one go, for callers that measure through a
// `FontMetric`.
QuestionLayout layoutQuestion(const std::vector<std::string>& labels,
                              const std::vector<std::string>& question,
                              double screenWidth, double screenHeight,
                              FontMetric& metric);

}  // namespace helpboot
