/*
 * Runs the VOLUMENES table against a fake client: first from input lines to arguments, then from
 * output arguments to result lines. The input numbers are all distinct, so a swapped or skipped
 * role shows up as a wrong value. Arguments are addressed by position from 0, with the outputs
 * starting at 24.
 */
#include "volumenes/volumenes_operation.h"

#include <gtest/gtest.h>

#include "common/testing/client_testing.h"

namespace remcalc {
namespace {

using namespace remcalc::testing;
using Lines = std::vector<std::string>;
using Doubles = std::vector<double>;

TEST(Volumenes, InputsInCallOrderWithAnEmptyVector) {
  EXPECT_EQ(checkTable(volumenesOperation()), Lines{});
  // Vector sizes 2, 0, 1, 1, 1, 1, 1, 1: 32 lines.
  Lines input = {"h1", "h2", "101",                   // inValue1
                 "2", "11", "12", "0", "1", "31",     // inVector1..3
                 "102", "1", "41", "1", "51",         // inValue2, inVector4..5
                 "103", "104", "105", "106", "107", "108",
                 "1", "61", "1", "71", "1", "81",     // inVector6..8
                 "109", "110", "111", "112", "113", "114"};
  // 2 headers, 14 single values, 8 vector counts and 8 elements make 32.
  ASSERT_EQ(input.size(), 32u);
  FakeRun run;
  run.run(volumenesOperation(), crlf(input));
  EXPECT_EQ(run.log->method, "VOLUMENES");
  const auto& a = run.log->arguments;
  EXPECT_EQ(kinds(a), "ttrvvvrvvrrrrrrvvvrrrrrr" "rrrvrrvrrvrrvrrv");
  Doubles ins;
  // Skips the two headers and flattens the other 22 inputs; a number comes from the variant
  // directly, a vector through elements.
  for (std::size_t i = 2; i < 24; ++i) {
    if (a[i].index() == 1) ins.push_back(std::get<double>(a[i]));
    for (double e : elements(a[i])) ins.push_back(e);
  }
  EXPECT_EQ(ins, (Doubles{101, 11, 12, 31, 102, 41, 51, 103, 104, 105, 106,
                          107, 108, 61, 71, 81, 109, 110, 111, 112, 113, 114}));
  EXPECT_EQ(elements(a[4]), Doubles{}) << "inVector2 without elements";
}

TEST(Volumenes, ResultLayout) {
  FakeRun unset;
  // Outputs the call leaves unset print as zero: outValue1 and two counts for each of five grids,
  // 11 lines.
  EXPECT_EQ(unset.run(volumenesOperation(), crlf({"h1", "h2"})),
            (Lines{"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}));

  FakeRun run;
  run.configure = [](FakeSoapClient& client) {
    client.respond = [](const std::vector<soap::Argument*>& args) {
      setArgument(args, 24, 0.5);
      setArgument(args, 25, 2.0);
      setArgument(args, 26, 3.0);
      setArgument(args, 27, Doubles{1, 2, 3, 4, 5, 6});
      setArgument(args, 28, 2.5);  // floored: 2
      setArgument(args, 29, 1.0);
      setArgument(args, 30, Doubles{7, 8, 9});
      setArgument(args, 31, 3.5);  // floored: 3
      setArgument(args, 32, 1.0);
      setArgument(args, 33, Doubles{1, 2, 3, 4});
      // Position 39 is outGrid5, whose counts at 37 and 38 stay 0, so 0 x 0 elements are written.
      setArgument(args, 39, Doubles{5});  // no counts: not written
    };
  };
  EXPECT_EQ(run.run(volumenesOperation(), crlf({"h1", "h2"})),
            (Lines{"0.5", "2", "3", " 1 ", " 2 ", " 3 ", " 4 ", " 5 ", " 6 ",
                   "2.5", "1", " 7 ", " 8 ", "3.5", "1", " 1 ", " 2 ", " 3 ",
                   "0", "0", "0", "0"}));
}

}  // namespace
}  // namespace remcalc
