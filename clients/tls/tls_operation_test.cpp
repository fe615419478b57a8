/*
 * Runs the tls table against a fake client and checks both directions: how input lines become call
 * arguments, and how output arguments become result lines. Argument positions follow the order of
 * the table's roles, counted from 0, so 2 and 3 are the input vectors and 4 to 9 the outputs.
 */
#include "tls/tls_operation.h"

#include <gtest/gtest.h>

#include "common/testing/client_testing.h"

namespace remcalc {
namespace {

using namespace remcalc::testing;
using Lines = std::vector<std::string>;
using Doubles = std::vector<double>;

TEST(Tls, TableAndArguments) {
  EXPECT_EQ(checkTable(tlsOperation()), Lines{});
  FakeRun run;
  run.run(tlsOperation(), crlf({"h1", "h2", "3", "1", "2", "3", "2", "4", "5"}));
  EXPECT_EQ(run.log->method, "tls");
  EXPECT_EQ(kinds(run.log->arguments), "ttvvrrvrrv");
  EXPECT_EQ(elements(run.log->arguments[2]), (Doubles{1, 2, 3}));
  EXPECT_EQ(elements(run.log->arguments[3]), (Doubles{4, 5}));
}

TEST(Tls, ZeroCountShiftsTheNextBlock) {
  FakeRun run;
  // The 0 is inVector1's whole block, so the next line, 2, is already inVector2's count.
  run.run(tlsOperation(), crlf({"h1", "h2", "0", "2", "7", "8"}));
  EXPECT_EQ(elements(run.log->arguments[2]), Doubles{});
  EXPECT_EQ(elements(run.log->arguments[3]), (Doubles{7, 8}));
}

// Rows times columns, rounded, sets how many elements are written, and the array's length caps it:
// 2 x 2 asks for 4 but two exist. Halves go to the even number, 2.5 to 2 and 3.5 to 4, while the
// count lines keep 2.5 and 3.5.
TEST(Tls, ResultLayout) {
  struct Case {
    const char* name;
    double rows1, cols1;
    Doubles grid1;
    double rows2, cols2;
    Doubles grid2;
    Lines lines;
  } cases[] = {
      {"2 x 2 and an empty grid", 2, 2, {1, 2, 3, 4}, 0, 0, {},
       {"2", "2", " 1 ", " 2 ", " 3 ", " 4 ", "0", "0"}},
      {"second grid short", 1, 1, {5}, 2, 2, {6, 7},
       {"1", "1", " 5 ", "2", "2", " 6 ", " 7 "}},
      {"2.5 x 1 rounds to 2", 2.5, 1, {1, 2, 3}, 3.5, 1, {1, 2, 3, 4, 5},
       {"2.5", "1", " 1 ", " 2 ", "3.5", "1", " 1 ", " 2 ", " 3 ", " 4 "}},
  };
  for (const Case& c : cases) {
    FakeRun run;
    run.configure = [&](FakeSoapClient& client) {
      client.respond = [&](const std::vector<soap::Argument*>& args) {
        setArgument(args, 4, c.rows1);
        setArgument(args, 5, c.cols1);
        setArgument(args, 6, c.grid1);
        setArgument(args, 7, c.rows2);
        setArgument(args, 8, c.cols2);
        setArgument(args, 9, c.grid2);
      };
    };
    EXPECT_EQ(run.run(tlsOperation(), crlf({"h1", "h2", "1", "1", "1", "1"})),
              c.lines)
        << c.name;
  }
}

}  // namespace
}  // namespace remcalc
