/*
 * Computes the question window's geometry in points, in passes that hand one QuestionLayout along.
 * startLayout validates the button count and must run first. fitButtons then sets the common
 * button width, which both wrapArea and fitMessage depend on, and fitMessage replaces the
 * provisional sizes and edges with the final ones. layoutQuestion runs this sequence, taking its
 * measurements from the FontMetric.
 */
#include "question_layout.h"

#include <algorithm>
#include <stdexcept>

namespace helpboot {

namespace {
using C = LayoutConstants;
}

// Throws std::out_of_range for an index without a button, and for any index before fitButtons has
// filled the edges.
Rect QuestionLayout::buttonRect(int i) const {
  return {btnXOffset.at(static_cast<size_t>(i)), C::kBtnYOffset, btnWidth,
          C::kBtnHeight};
}

Rect QuestionLayout::iconRect() const {
  return {C::kIconXOffset, iconYOffset, C::kIconWidth, C::kIconHeight};
}

QuestionLayout startLayout(int numButtons, double screenWidth,
                           double screenHeight) {
  // The switches on numButtons below treat anything but 1 or 2 as three buttons, so other counts
  // must be stopped here.
  if (numButtons < 1 || numButtons > 3)
    throw std::invalid_argument("a question has one to three buttons");
  QuestionLayout l;
  l.numButtons = numButtons;
  l.screenWidth = screenWidth;
  l.screenHeight = screenHeight;
  l.figPos = centred({0, 0, l.figWidth, l.figHeight}, screenWidth, screenHeight);
  l.iconYOffset = l.figHeight - C::kDefOffset - C::kIconHeight;
  return l;
}

void fitButtons(QuestionLayout& l, const std::vector<double>& labelWidths) {
  l.btnWidth = C::kDefBtnWidth;
  // A label without a measured width leaves the minimum of 40 in force; surplus widths are
  // ignored.
  for (int i = 0; i < l.numButtons && i < static_cast<int>(labelWidths.size()); ++i)
    l.btnWidth = std::max(l.btnWidth, labelWidths[static_cast<size_t>(i)] + 8);

  l.msgTxtXOffset = C::kIconXOffset + C::kIconWidth;
  // Three 40-point buttons need 43 + 3 * (40 + 14) = 205, so the starting 190 grows to 205.
  l.figWidth = std::max(
      l.figWidth, l.msgTxtXOffset + l.numButtons * (l.btnWidth + 2 * C::kDefOffset));
  l.figPos[2] = l.figWidth;

  // Provisional edges; the final ones follow once the message is sized.
  const double first = l.msgTxtXOffset;
  const double last = l.figWidth - C::kDefOffset - l.btnWidth;
  switch (l.numButtons) {
    case 1: l.btnXOffset = {(l.figWidth - l.btnWidth) / 2}; break;
    case 2: l.btnXOffset = {first, last}; break;
    default: l.btnXOffset = {first, (first + last) / 2, last}; break;
  }

  l.msgTxtYOffset = C::kDefOffset + C::kBtnYOffset + C::kBtnHeight;
  l.msgTxtWidth = l.figWidth - C::kDefOffset - l.msgTxtXOffset - C::kIconWidth;
  l.msgTxtHeight = l.figHeight - C::kDefOffset - l.msgTxtYOffset;
}

Rect wrapArea(const QuestionLayout& l) {
  return {l.msgTxtXOffset, l.msgTxtYOffset, 0.95 * l.msgTxtWidth, l.msgTxtHeight};
}

void fitMessage(QuestionLayout& l, const Rect& newMsgTxtPos) {
  // The text never gets narrower than the area fitButtons offered, even when the wrapped lines
  // need less.
  l.msgTxtWidth = std::max(l.msgTxtWidth, newMsgTxtPos[2] + 2);
  l.msgTxtHeight = newMsgTxtPos[3] + 2;
  // One gap more than in fitButtons: 50 instead of 43. The figure width below must be computed
  // after this.
  l.msgTxtXOffset = C::kIconXOffset + C::kIconWidth + C::kDefOffset;

  // From here the starting width is no longer a lower bound.
  l.figWidth = std::max(l.numButtons * (l.btnWidth + C::kDefOffset) + C::kDefOffset,
                        l.msgTxtXOffset + l.msgTxtWidth + C::kDefOffset);

  // The taller of icon and message sits one gap above the buttons and sets the window height; the
  // other is centred on it. A 15-point message gives icon bottom 34, text bottom 45 and height 78.
  if (C::kIconHeight > l.msgTxtHeight) {
    l.iconYOffset = C::kBtnYOffset + C::kBtnHeight + C::kDefOffset;
    l.msgTxtYOffset = l.iconYOffset + (C::kIconHeight - l.msgTxtHeight) / 2;
    l.figHeight = l.iconYOffset + C::kIconHeight + C::kDefOffset;
  } else {
    l.msgTxtYOffset = C::kBtnYOffset + C::kBtnHeight + C::kDefOffset;
    l.iconYOffset = l.msgTxtYOffset + (l.msgTxtHeight - C::kIconHeight) / 2;
    l.figHeight = l.msgTxtYOffset + l.msgTxtHeight + C::kDefOffset;
  }

  switch (l.numButtons) {
    case 1: l.btnXOffset = {(l.figWidth - l.btnWidth) / 2}; break;
    case 2:
      l.btnXOffset = {(l.figWidth - C::kDefOffset) / 2 - l.btnWidth,
                      (l.figWidth + C::kDefOffset) / 2};
      break;
    default: {
      const double m = (l.figWidth - l.btnWidth) / 2;
      // The middle button is centred and its neighbours stand one gap away: width 176 with
      // 40-point buttons gives 21, 68 and 115.
      l.btnXOffset = {m - C::kDefOffset - l.btnWidth, m, m + l.btnWidth + C::kDefOffset};
      break;
    }
  }

  l.figPos[2] = l.figWidth;
  l.figPos[3] = l.figHeight;
}

Rect centred(const Rect& pos, double screenWidth, double screenHeight) {
  return {(screenWidth - pos[2]) / 2, 2.0 / 3.0 * (screenHeight - pos[3]), pos[2],
          pos[3]};
}

QuestionLayout layoutQuestion(const std::vector<std::string>& labels,
                              const std::vector<std::string>& question,
                              double screenWidth, double screenHeight,
                              FontMetric& metric) {
  QuestionLayout l =
      startLayout(static_cast<int>(labels.size()), screenWidth, screenHeight);
  std::vector<double> widths;
  for (const auto& label : labels) widths.push_back(metric.labelWidth(label));
  fitButtons(l, widths);
  fitMessage(l, metric.wrap(question, wrapArea(l)));
  return l;
}

}  // namespace helpboot
