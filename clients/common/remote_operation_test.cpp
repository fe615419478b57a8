/*
 * Checks operation tables, the lines a result layout writes and the argument list a call gets, all
 * without a client run or a service. The tests build small tables, put values straight into a
 * RemoteOperation through value(), as a reply would, and compare the lines written or the pointers
 * handed out. An operation keeps a reference to its table, so the table is declared first and has
 * to outlive it.
 */
#include "common/remote_operation.h"

#include <gtest/gtest.h>

#include <limits>

#include "common/testing/client_testing.h"

namespace remcalc {
namespace {

using enum ArgumentKind;
using enum Direction;

OperationTable gridTable(ProductRule rule) {
  // The count kind has to follow the rule: checkTable reports real counts under the integer rule
  // as a fault.
  ArgumentKind count = rule == ProductRule::integer ? integer : real;
  return {
      .roles = {{"header1", text, in}, {"header2", text, in},
                {"rows", count, out}, {"cols", count, out},
                {"grid", vector, out}, {"value", real, out}},
      .inputs = {},
      .calls = {{"OP", {}}},
      .results = {gridBlock("rows", "cols", "grid", rule),
                  numberLine("value")},
  };
}

// Writes the result layout to a TEMPORAL of its own and returns its lines. The inner block ends
// the writer's life before the file is read back.
std::vector<std::string> written(const RemoteOperation& operation) {
  testing::TempDir dir;
  ErrorState errors;
  {
    LineWriter out(dir.path() / "TEMPORAL", errors);
    operation.writeResults(out, NumberFormat('.'));
  }
  return testing::lines(dir.read("TEMPORAL"));
}

TEST(CheckTable, FindsFaults) {
  EXPECT_TRUE(checkTable(gridTable(ProductRule::rounded)).empty());

  // Five faults: real rows under the integer rule, a vector block aimed at the real "value", the
  // unknown roles "missing" and "nowhere", and a call list whose only call has a condition. A
  // condition that returns true still does not count as a default.
  OperationTable bad = gridTable(ProductRule::integer);
  bad.roles[2].kind = real;                      // integer rule, double rows
  bad.inputs = {vectorBlock("value"), valueLine("missing")};
  bad.calls = {{"OP", {"header1", "nowhere"}, [](const RemoteOperation&) {
                  return true;
                }}};
  EXPECT_EQ(checkTable(bad).size(), 5u);
}

TEST(WriteResults, GridBlocks) {
  using Lines = std::vector<std::string>;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The last "0" in each case is the untouched "value" role, so the number line after the grid is
  // still written. Rounding takes halves to even: 2.5 x 1 writes 2 of the 3 elements.
  struct Case {
    const char* name;
    ProductRule rule;
    // Held as arguments rather than doubles, so that a case can supply an integer count or a text
    // in place of a number.
    soap::Argument rows, cols;
    std::vector<double> grid;
    Lines lines;
  } cases[] = {
      {"2 x 3 over 6", ProductRule::rounded, 2.0, 3.0, {1, -2, 3.5, 4, 5, 6},
       {"2", "3", " 1 ", "-2 ", " 3.5 ", " 4 ", " 5 ", " 6 ", "0"}},
      {"0 x 5", ProductRule::rounded, 0.0, 5.0, {1}, {"0", "5", "0"}},
      {"negative", ProductRule::floored, -1.0, 3.0, {1}, {"-1", "3", "0"}},
      {"short vector", ProductRule::rounded, 2.0, 2.0, {7, 8},
       {"2", "2", " 7 ", " 8 ", "0"}},
      {"long vector", ProductRule::rounded, 1.0, 1.0, {7, 8}, {"1", "1", " 7 ", "0"}},
      {"2.5 rounded", ProductRule::rounded, 2.5, 1.0, {1, 2, 3},
       {"2.5", "1", " 1 ", " 2 ", "0"}},
      {"3.5 floored", ProductRule::floored, 3.5, 1.0, {1, 2, 3, 4},
       {"3.5", "1", " 1 ", " 2 ", " 3 ", "0"}},
      {"integer counts", ProductRule::integer, std::int32_t{1},
       std::int32_t{3}, {1, 2, 3}, {"1", "3", " 1 ", " 2 ", " 3 ", "0"}},
      {"NaN count", ProductRule::rounded, nan, 1.0, {1}, {"NaN", "1", "0"}},
      {"beyond 32 bits", ProductRule::rounded, 1e300, 1.0, {1},
       {"1E+300", "1", "0"}},
      {"count replaced by a text", ProductRule::rounded, std::string("x"),
       1.0, {1}, {"NaN", "1", "0"}},
  };
  for (Case& c : cases) {
    OperationTable table = gridTable(c.rule);
    RemoteOperation operation(table);
    operation.value("rows") = c.rows;
    operation.value("cols") = c.cols;
    operation.value("grid") = c.grid;
    EXPECT_EQ(written(operation), c.lines) << c.name;
  }
}

TEST(WriteResults, CountedVector) {
  using Lines = std::vector<std::string>;
  OperationTable table{
      .roles = {{"header1", text, in}, {"header2", text, in},
                {"vector", vector, out}, {"value", real, out}},
      .inputs = {},
      .calls = {{"OP", {}}},
      .results = {numberLine("value"), countedVector("vector")},
  };
  // RemoteOperation requires a sound table, so the test stops here if the table has faults.
  ASSERT_TRUE(checkTable(table).empty());
  // In each case the first "0" is the number line of "value"; the line after it is the element
  // count.
  struct Case {
    const char* name;
    soap::Argument vector;
    Lines lines;
  } cases[] = {
      {"three elements", std::vector<double>{1, -2.5, 1e20},
       {"0", "3", " 1 ", "-2.5 ", " 1E+20 "}},
      {"empty", std::vector<double>{}, {"0", "0"}},
      {"replaced by a number", 4.0, {"0", "0"}},
  };
  for (Case& c : cases) {
    RemoteOperation operation(table);
    operation.value("vector") = c.vector;
    EXPECT_EQ(written(operation), c.lines) << c.name;
  }
  // "value" is a real, and a counted vector needs a vector role: one fault.
  table.results = {countedVector("value")};
  EXPECT_EQ(checkTable(table).size(), 1u);
}

TEST(RemoteOperation, ArgumentListIsTheTableOrCallList) {
  OperationTable table = gridTable(ProductRule::rounded);
  RemoteOperation all(table);
  std::vector<soap::Argument*> args = all.argumentList();
  ASSERT_EQ(args.size(), 6u);
  // Addresses are compared, not contents: a reply has to land in the operation's own values
  // through these pointers.
  EXPECT_EQ(args[2], &all.value("rows"));
  EXPECT_EQ(args[5], &all.value("value"));

  // The operation `all` refers to this same table, so it is not used after the change.
  table.calls = {{"SOME", {"value", "header1"}}};
  RemoteOperation some(table);
  args = some.argumentList();
  ASSERT_EQ(args.size(), 2u);
  // The call's order wins over the table's: "value" is the last role but the first argument.
  EXPECT_EQ(args[0], &some.value("value"));
  EXPECT_EQ(some.methodName(), "SOME");
}

}  // namespace
}  // namespace remcalc
