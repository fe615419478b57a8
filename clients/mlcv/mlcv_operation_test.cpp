/*
 * Runs the MLCV table against a fake client and checks the arguments sent and the lines written.
 */
#include "mlcv/mlcv_operation.h"

#include <gtest/gtest.h>

#include "common/testing/client_testing.h"

namespace remcalc {
namespace {

using namespace remcalc::testing;
using Lines = std::vector<std::string>;
using Doubles = std::vector<double>;

TEST(Mlcv, InputsAndSevenResultLines) {
  EXPECT_EQ(checkTable(mlcvOperation()), Lines{});
  FakeRun run;
  run.configure = [](FakeSoapClient& client) {
    client.respond = [](const std::vector<soap::Argument*>& args) {
      // Position i is answered with i / 2, so 6 to 12 give 3 to 6.
      for (std::size_t i = 6; i < 13; ++i) setArgument(args, i, 0.5 * i);
    };
  };
  // Sizes 1, 0, 2 and 1 give {1}, {}, {3, 4} and {5}; the line left over is ignored.
  EXPECT_EQ(run.run(mlcvOperation(), crlf({"h1", "h2", "1", "1", "0", "2",
                                           "3", "4", "1", "5", "surplus"})),
            (Lines{"3", "3.5", "4", "4.5", "5", "5.5", "6"}));
  const auto& a = run.log->arguments;
  EXPECT_EQ(run.log->method, "MLCV");
  EXPECT_EQ(kinds(a), "ttvvvv" "rrrrrrr");
  EXPECT_EQ(elements(a[3]), Doubles{});
  EXPECT_EQ(elements(a[4]), (Doubles{3, 4}));
  EXPECT_EQ(elements(a[5]), Doubles{5});
}

}  // namespace
}  // namespace remcalc
