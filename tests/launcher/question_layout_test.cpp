// The dialog's geometry with a fixed font metric: every number below is
// worked out by hand from the layout rules, on a 960 x 768 point screen.
#include "question_layout.h"

#include <gtest/gtest.h>

#include <map>

namespace helpboot {
namespace {

// Labels are measured from a table; wrapping answers with a fixed size and
// remembers the area it was offered.
class FixedMetric : public FontMetric {
 public:
  FixedMetric(std::map<std::string, double> widths, double wrapW, double wrapH)
      : widths_(std::move(widths)), wrapW_(wrapW), wrapH_(wrapH) {}
  double labelWidth(const std::string& label) override { return widths_.at(label); }
  Rect wrap(const std::vector<std::string>&, const Rect& area) override {
    offered = area;
    return {area[0], area[1], wrapW_, wrapH_};
  }
  Rect offered{};

 private:
  std::map<std::string, double> widths_;
  double wrapW_, wrapH_;
};

struct Case {
  const char* name;
  std::vector<std::string> labels;
  std::map<std::string, double> widths;
  double wrapW, wrapH;
  Rect offered;  // area handed to the wrapping
  double btnWidth, figWidth, figHeight;
  std::vector<double> btnX;
  double iconY, msgX, msgY, msgW, msgH;
};

const Case kCases[] = {
    // Three short labels: the widest (36 + 8) beats the 40 minimum; the
    // one-line message is shorter than the icon and centred on it; the
    // window ends narrower than the starting 190.
    {"three_buttons_short_message",
     {"Yes", "No", "Cancel"}, {{"Yes", 18}, {"No", 12}, {"Cancel", 36}}, 18, 12,
     {43, 34, 0.95 * 131, 9}, 44, 188, 78, {21, 72, 123}, 34, 50, 45.5, 131, 14},
    // One button keeps the minimum width and is centred; a message taller
    // than the icon sets the height and the icon is centred on it.
    {"one_button_tall_message",
     {"OK"}, {{"OK", 12}}, 100, 60,
     {43, 34, 0.95 * 104, 9}, 40, 161, 103, {60.5}, 46.5, 50, 34, 104, 62},
    // A label wider than the minimum widens both buttons alike; the wrapped
    // lines are wider than the area offered, so the message widens the window.
    {"two_buttons_wide_label",
     {"A very long label", "No"}, {{"A very long label", 102}, {"No", 12}}, 300, 24,
     {43, 34, 0.95 * 205, 9}, 110, 359, 78, {66, 183}, 34, 50, 39.5, 302, 26},
};

class LayoutTable : public ::testing::TestWithParam<Case> {};

TEST_P(LayoutTable, MatchesHandComputedGeometry) {
  const Case& c = GetParam();
  FixedMetric metric(c.widths, c.wrapW, c.wrapH);
  QuestionLayout l = layoutQuestion(c.labels, {"question"}, 960, 768, metric);

  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(metric.offered[i], c.offered[i]) << i;
  EXPECT_DOUBLE_EQ(l.btnWidth, c.btnWidth);
  EXPECT_DOUBLE_EQ(l.figWidth, c.figWidth);
  EXPECT_DOUBLE_EQ(l.figHeight, c.figHeight);
  ASSERT_EQ(l.btnXOffset.size(), c.btnX.size());
  for (size_t i = 0; i < c.btnX.size(); ++i) EXPECT_DOUBLE_EQ(l.btnXOffset[i], c.btnX[i]) << i;
  EXPECT_DOUBLE_EQ(l.iconYOffset, c.iconY);
  EXPECT_DOUBLE_EQ(l.msgTxtXOffset, c.msgX);
  EXPECT_DOUBLE_EQ(l.msgTxtYOffset, c.msgY);
  EXPECT_DOUBLE_EQ(l.msgTxtWidth, c.msgW);
  EXPECT_DOUBLE_EQ(l.msgTxtHeight, c.msgH);
  // The window keeps the left and bottom of the starting 190 x 50 window
  // until it is centred again with its real size.
  EXPECT_DOUBLE_EQ(l.figPos[0], 385);
  EXPECT_DOUBLE_EQ(l.figPos[1], 2.0 / 3.0 * 718);
  EXPECT_DOUBLE_EQ(l.figPos[2], c.figWidth);
  EXPECT_DOUBLE_EQ(l.figPos[3], c.figHeight);
}

INSTANTIATE_TEST_SUITE_P(Questions, LayoutTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Layout, ProvisionalButtonEdgesBeforeTheMessageIsSized) {
  QuestionLayout l = startLayout(3, 960, 768);
  EXPECT_DOUBLE_EQ(l.iconYOffset, 6);
  fitButtons(l, {18, 12, 36});
  ASSERT_EQ(l.btnXOffset.size(), 3u);
  EXPECT_DOUBLE_EQ(l.figWidth, 217);
  EXPECT_DOUBLE_EQ(l.btnXOffset[0], 43);
  EXPECT_DOUBLE_EQ(l.btnXOffset[1], 104.5);
  EXPECT_DOUBLE_EQ(l.btnXOffset[2], 166);
}

TEST(Layout, CentringUsesTheRealSize) {
  Rect r = centred({385, 478, 188, 78}, 960, 768);
  EXPECT_DOUBLE_EQ(r[0], 386);
  EXPECT_DOUBLE_EQ(r[1], 460);
  EXPECT_DOUBLE_EQ(r[2], 188);
  EXPECT_DOUBLE_EQ(r[3], 78);
}

TEST(Layout, RefusesButtonCountsOutsideOneToThree) {
  EXPECT_THROW(startLayout(0, 960, 768), std::invalid_argument);
  EXPECT_THROW(startLayout(4, 960, 768), std::invalid_argument);
}

}  // namespace
}  // namespace helpboot
