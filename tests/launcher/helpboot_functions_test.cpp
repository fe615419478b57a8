// The callable entries of the chooser without any window: the argument
// checks of helpboot and questdlgBrenta in their order, and the trimming of
// the values read from TEMPORAL.
#include <gtest/gtest.h>

#include <string>

#include "helpboot_flow.h"
#include "questdlg_brenta.h"
#include "runtime.h"

namespace helpboot {
namespace {

using rt::Value;

std::string runtimeErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const rt::RuntimeError& e) {
    return e.what();
  }
  return "(no error)";
}

std::string declared(const std::string& name, const std::string& what, int n) {
  return "Run-time Error: File: " + name + " Line: 1 Column: 1 The function \"" + name +
         "\" was called with more than the declared number of " + what + " (" +
         std::to_string(n) + ").";
}

struct CallCase {
  const char* name;
  const char* function;
  int nout;
  int nin;
  std::string message;
};

class CallChecks : public ::testing::TestWithParam<CallCase> {};

TEST_P(CallChecks, RefusesBeforeDoingAnything) {
  const CallCase& c = GetParam();
  rt::FunctionTable table;
  registerHelpbootFunctions(table);
  std::vector<Value> in(static_cast<size_t>(c.nin), Value("x"));
  EXPECT_EQ(runtimeErrorOf([&] { table.callFunction(c.function, c.nout, in); }), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    ByName, CallChecks,
    ::testing::Values(
        CallCase{"helpboot_outputs", "helpboot", 1, 0, declared("helpboot", "outputs", 0)},
        CallCase{"helpboot_inputs", "helpboot", 0, 1, declared("helpboot", "inputs", 0)},
        CallCase{"helpboot_outputs_first", "helpboot", 1, 2, declared("helpboot", "outputs", 0)},
        CallCase{"questdlg_outputs", "questdlgBrenta", 2, 1,
                 declared("questdlgBrenta", "outputs", 1)},
        CallCase{"questdlg_inputs", "questdlgBrenta", 1, 7,
                 declared("questdlgBrenta", "inputs", 6)},
        CallCase{"questdlg_outputs_first", "questdlgBrenta", 2, 7,
                 declared("questdlgBrenta", "outputs", 1)},
        CallCase{"questdlg_no_input", "questdlgBrenta", 1, 0, "Too few arguments for QUESTDLG"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Questdlg, DirectCallWithTwoOutputsIsRefusedAfterTheKeyPressCheck) {
  EXPECT_EQ(runtimeErrorOf([] { questdlgBrenta(2, {Value("Sure?")}); }),
            "Wrong number of output arguments for QUESTDLG");
  // The key-press call is recognised before the output count, in a cell or
  // as text, and returns nothing when no window is current.
  EXPECT_TRUE(questdlgBrenta(2, {Value("#FigKeyPressFcn")}).empty());
  EXPECT_TRUE(
      questdlgBrenta(0, {Value::cellColumn({Value("#FigKeyPressFcn"), Value("x")})}).empty());
}

TEST(Trim, DropsOnlyWhatTrails) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"D:\\\r", "D:\\"},
      {"\"C:\\Apps\\Orovela\"  \t\r", "\"C:\\Apps\\Orovela\""},
      {"  lead and  inner \v\f", "  lead and  inner"},
      {std::string("zeros\0\0", 7), "zeros"},
      {std::string("in\0side", 7), std::string("in\0side", 7)},
      {" \t\r\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    const Value v = trimTrailing(Value(c.in));
    ASSERT_TRUE(v.isText());
    EXPECT_EQ(v.text(), c.out) << rt::describe(Value(c.in));
  }
  // The end-of-file value of a missing line is not a text and stays.
  EXPECT_EQ(trimTrailing(Value(-1)), Value(-1));
}

}  // namespace
}  // namespace helpboot
