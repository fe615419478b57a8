/*
 * Runs the GOTA table through a FakeRun to check how the lines of TEMPORAL become call arguments
 * and how the outputs are laid out as lines afterwards.
 */
#include "gota/gota_operation.h"

#include <gtest/gtest.h>

#include "common/testing/client_testing.h"

namespace remcalc {
namespace {

using namespace remcalc::testing;
using Lines = std::vector<std::string>;
using Doubles = std::vector<double>;

TEST(Gota, InputsWithAnEmptyFifthVector) {
  EXPECT_EQ(checkTable(gotaOperation()), Lines{});
  FakeRun run;
  // After h1 and h2 each vector is a count followed by its elements: 2, 1, 2 gives {1, 2}, and the
  // fifth count, 0, gives an empty vector. The next line, 61, is then the first number; the
  // surplus line changes nothing.
  run.run(gotaOperation(), crlf({"h1", "h2", "2", "1", "2", "1", "3", "1",
                                 "4", "1", "5", "0", "61", "62", "63", "64",
                                 "65", "66", "surplus"}));
  const auto& a = run.log->arguments;
  EXPECT_EQ(run.log->method, "GOTA");
  EXPECT_EQ(kinds(a), "ttvvvvvrrrrrr" "rrvrrv");
  EXPECT_EQ(elements(a[2]), (Doubles{1, 2}));
  EXPECT_EQ(elements(a[6]), Doubles{});
  EXPECT_EQ(std::get<double>(a[7]), 61);
  EXPECT_EQ(std::get<double>(a[12]), 66);
}

// Each grid is written as its two sizes, unrounded, then at most rows x columns elements. 2 x 3
// asks for six but only five exist, so five appear; 1 x 0 gives none. Halves round to the even
// number, so 3.5 gives 4 rows and 2.5 gives 2.
TEST(Gota, ResultLayout) {
  struct Case {
    const char* name;
    double rows1, cols1;
    Doubles grid1;
    double rows2, cols2;
    Lines lines;
  } cases[] = {
      {"2 x 3 one short, then 1 x 0", 2, 3, {1, 2, 3, 4, 5}, 1, 0,
       {"2", "3", " 1 ", " 2 ", " 3 ", " 4 ", " 5 ", "1", "0"}},
      {"3.5 x 1 rounds to 4, 2.5 x 1 to 2", 3.5, 1, {1, 2, 3, 4, 5}, 2.5, 1,
       {"3.5", "1", " 1 ", " 2 ", " 3 ", " 4 ", "2.5", "1", " 9 ", " 9 "}},
  };
  for (const Case& c : cases) {
    FakeRun run;
    run.configure = [&](FakeSoapClient& client) {
      client.respond = [&](const std::vector<soap::Argument*>& args) {
        // Positions 13 to 18 are the outputs, after the 13 inputs.
        setArgument(args, 13, c.rows1);
        setArgument(args, 14, c.cols1);
        setArgument(args, 15, c.grid1);
        setArgument(args, 16, c.rows2);
        setArgument(args, 17, c.cols2);
        setArgument(args, 18, Doubles{9, 9, 9});
      };
    };
    EXPECT_EQ(run.run(gotaOperation(), crlf({"h1", "h2"})), c.lines) << c.name;
  }
}

}  // namespace
}  // namespace remcalc
