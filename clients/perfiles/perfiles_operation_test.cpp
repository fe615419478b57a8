/*
 * Checks the PERFILES table with a fake client: first how input lines become arguments, then how
 * answered grids become output lines.
 */
#include "perfiles/perfiles_operation.h"

#include <gtest/gtest.h>

#include "common/testing/client_testing.h"

namespace remcalc {
namespace {

using namespace remcalc::testing;
using Lines = std::vector<std::string>;
using Doubles = std::vector<double>;

TEST(Perfiles, InputsWithAnEmptyFifthVectorAndSurplusLines) {
  EXPECT_EQ(checkTable(perfilesOperation()), Lines{});
  FakeRun run;
  run.run(perfilesOperation(),
          crlf({"h1", "h2", "1", "1", "1", "2", "1", "3", "1", "4", "0",
                "50",  // inValue1, right after the empty inVector5
                "1", "6", "1", "7", "1", "8", "1", "9", "61", "62", "63", "64",
                "65", "surplus", "lines"}));
  const auto& a = run.log->arguments;
  EXPECT_EQ(run.log->method, "PERFILES");
  EXPECT_EQ(kinds(a), "ttvvvvvrvvvvrrrrr" "rrvrrvrrvrrv");
  // Size 0 takes no element line, so the 50 that follows must land in inValue1; taking one line
  // too many would shift the values after it.
  EXPECT_EQ(elements(a[6]), Doubles{});
  EXPECT_EQ(std::get<double>(a[7]), 50);
  EXPECT_EQ(elements(a[11]), Doubles{9});
  EXPECT_EQ(std::get<double>(a[12]), 61);
  // Position 16 is the last input; the surplus lines reach no argument.
  EXPECT_EQ(std::get<double>(a[16]), 65);
}

TEST(Perfiles, ResultLayout) {
  FakeRun run;
  run.configure = [](FakeSoapClient& client) {
    client.respond = [](const std::vector<soap::Argument*>& args) {
      setArgument(args, 17, 2.0);
      setArgument(args, 18, 3.0);
      setArgument(args, 19, Doubles{1, 2, 3, 4, 5, 6, 7});  // one too many
      setArgument(args, 20, 3.5);  // rounded: 4, not 3
      setArgument(args, 21, 1.0);
      setArgument(args, 22, Doubles{-1, -2, -3, -4, -5});
      setArgument(args, 23, 2.5);  // rounded: 2
      setArgument(args, 24, 1.0);
      setArgument(args, 25, Doubles{8, 9, 10});
    };
  };
  // The input ends after the headers, yet the call is made. Grid 1 writes 2 x 3 = 6 of its 7
  // elements, grid 2 writes 4 of 5 and grid 3 writes 2 of 3; grid 4 has no answer and gives two
  // zeros. Elements have a sign place and a trailing blank, sizes have neither.
  EXPECT_EQ(run.run(perfilesOperation(), crlf({"h1", "h2"})),
            (Lines{"2", "3", " 1 ", " 2 ", " 3 ", " 4 ", " 5 ", " 6 ", "3.5",
                   "1", "-1 ", "-2 ", "-3 ", "-4 ", "2.5", "1", " 8 ", " 9 ", "0",
                   "0"}));
}

}  // namespace
}  // namespace remcalc
