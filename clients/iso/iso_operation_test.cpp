/*
 * Runs the table against a fake client and checks both ends: the method and arguments that a given
 * input leads to, and the lines written for a given answer. The numeric positions used here are
 * places in the chosen call's argument list, so they change when that list does.
 */
#include "iso/iso_operation.h"

#include <gtest/gtest.h>

#include "common/testing/client_testing.h"

namespace remcalc {
namespace {

using namespace remcalc::testing;
using Lines = std::vector<std::string>;
using Doubles = std::vector<double>;

// Vector sizes 1 each; the seven value lines 2..8 follow.
Lines isoInput(const std::string& selector) {
  // A vector is its size followed by its elements: "1", "11" is the one-element vector {11}. The
  // 100 is inValue1, and 2 to 8 are meant for inValue2 to inValue8.
  return {"h1", "h2", selector, "1", "11", "1", "12", "1", "13", "1", "14",
          "100", "1", "15", "1", "16", "1", "17", "1", "18",
          "2", "3", "4", "5", "6", "7", "8"};
}

TEST(Iso, SelectorChoosesTheCall) {
  EXPECT_EQ(checkTable(isoOperation()), Lines{});
  struct Case { std::string selector, method, kinds; } cases[] = {
      {"KRIGEADO", "ISO_KRIGEADO",
       "ttvvvvrvvvvrrrrrrr" "iiviiviiviiviiviiviiviiv"},
      {"krigeado", "ISO", "tttvvvvrvvvv" "iiviiviiv"},
      {"KRIGEADO ", "ISO", "tttvvvvrvvvv" "iiviiviiv"},
      {"", "ISO", "tttvvvvrvvvv" "iiviiviiv"},
  };
  for (const Case& c : cases) {
    FakeRun run;
    run.run(isoOperation(), crlf(isoInput(c.selector)));
    EXPECT_EQ(run.log->method, c.method) << c.selector;
    EXPECT_EQ(kinds(run.log->arguments), c.kinds) << c.selector;
    const auto& a = run.log->arguments;
    if (c.method == "ISO") {
      EXPECT_EQ(std::get<std::string>(a[2]), c.selector);
      EXPECT_EQ(std::get<double>(a[7]), 100);
      EXPECT_EQ(elements(a[11]), Doubles{18});
    } else {
      // ISO_KRIGEADO sends no selector, so the vectors and inValue1 sit one position lower than in
      // ISO.
      EXPECT_EQ(std::get<double>(a[6]), 100);
      EXPECT_EQ(elements(a[10]), Doubles{18});
      for (int i = 0; i < 7; ++i) EXPECT_EQ(std::get<double>(a[11 + i]), 2 + i);
    }
  }
}

TEST(Iso, IsoWritesEightGrids) {
  FakeRun run;
  run.configure = [](FakeSoapClient& client) {
    client.respond = [](const std::vector<soap::Argument*>& args) {
      setArgument(args, 12, std::int32_t{2});
      setArgument(args, 13, std::int32_t{2});
      setArgument(args, 14, Doubles{1, 2, 3, 4});
      setArgument(args, 15, std::int32_t{1});
      setArgument(args, 16, std::int32_t{3});
      setArgument(args, 17, Doubles{5, 6});  // one short
    };
  };
  Lines expected = {"2", "2", " 1 ", " 2 ", " 3 ", " 4 ", "1", "3", " 5 ", " 6 "};
  // Grids 3 to 8 get no answer: six grids with two size lines each make the 12 zeros.
  expected.resize(expected.size() + 12, "0");
  EXPECT_EQ(run.run(isoOperation(), crlf(isoInput(""))), expected);
}

TEST(Iso, KrigeadoWritesEveryGrid) {
  FakeRun run;
  run.configure = [](FakeSoapClient& client) {
    client.respond = [](const std::vector<soap::Argument*>& args) {
      for (std::int32_t g = 0; g < 8; ++g) {
        setArgument(args, 18 + 3 * g, std::int32_t{1});
        setArgument(args, 19 + 3 * g, g);
        setArgument(args, 20 + 3 * g, Doubles(8, 0.5 + g));
      }
    };
  };
  Lines expected;
  for (int g = 0; g < 8; ++g) {
    expected.push_back("1");
    expected.push_back(std::to_string(g));
    // The answer holds eight elements per grid, but 1 x g are written: none for g = 0, seven for g
    // = 7.
    expected.insert(expected.end(), g, NumberFormat().printForm(0.5 + g));
  }
  EXPECT_EQ(run.run(isoOperation(), crlf(isoInput("KRIGEADO"))), expected);
}

}  // namespace
}  // namespace remcalc
