// The table of callable functions, callback texts and the main loop.

#include <gtest/gtest.h>

#include "runtime.h"

namespace rt {
namespace {

// Checks count limits, the passing of inputs and outputs, callback parsing and the exit status by
// registering small functions and looking at what reaches them. The FunctionTable tests call a
// local table directly. The callback tests go through the active table, which Recorder sets and
// clears, while mainhg activates the table it is given. Error texts are compared in full in
// several tests, so a change of wording in functions.cpp has to be made here as well.
std::vector<Value> none(int, const std::vector<Value>&) { return {}; }

TEST(FunctionTable, DeclaredCountsAreCheckedOutputsFirstWithTheHostsTexts) {
  FunctionTable t;
  t.registerFunction("helpboot", 0, 0, none);
  t.registerFunction("questdlgBrenta", 6, 1, none);
  // -1 lifts both limits, which is why the case with 9 outputs and 20 inputs goes through.
  t.registerFunction("badgewin", -1, -1, none);
  struct Case {
    const char* name;
    int nout;
    std::size_t nin;
    const char* message;  // nullptr: the call goes through
  } cases[] = {
      {"helpboot", 1, 0,
       "Run-time Error: File: helpboot Line: 1 Column: 1 The function "
       "\"helpboot\" was called with more than the declared number of "
       "outputs (0)."},
      {"helpboot", 0, 1,
       "Run-time Error: File: helpboot Line: 1 Column: 1 The function "
       "\"helpboot\" was called with more than the declared number of "
       "inputs (0)."},
      // Both exceeded: the outputs are reported.
      {"helpboot", 2, 3,
       "Run-time Error: File: helpboot Line: 1 Column: 1 The function "
       "\"helpboot\" was called with more than the declared number of "
       "outputs (0)."},
      {"questdlgBrenta", 2, 0,
       "Run-time Error: File: questdlgBrenta Line: 1 Column: 1 The function "
       "\"questdlgBrenta\" was called with more than the declared number of "
       "outputs (1)."},
      {"questdlgBrenta", 1, 7,
       "Run-time Error: File: questdlgBrenta Line: 1 Column: 1 The function "
       "\"questdlgBrenta\" was called with more than the declared number of "
       "inputs (6)."},
      {"questdlgBrenta", 1, 6, nullptr},
      {"helpboot", 0, 0, nullptr},
      {"badgewin", 9, 20, nullptr},
      {"nosuch", 0, 0, "Undefined function or variable 'nosuch'."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " nout=" + std::to_string(c.nout) +
                 " nin=" + std::to_string(c.nin));
    // Only the number of inputs matters to the check, so they all hold the same text.
    std::vector<Value> in(c.nin, Value("x"));
    if (c.message) {
      try {
        t.callFunction(c.name, c.nout, in);
        ADD_FAILURE() << "no error";
      } catch (const RuntimeError& e) {
        EXPECT_EQ(e.what(), std::string(c.message));
      }
    } else {
      EXPECT_NO_THROW(t.callFunction(c.name, c.nout, in));
    }
  }
}

TEST(FunctionTable, PassesInputsAndCountsAndDropsExtraOutputs) {
  FunctionTable t;
  // Starts at a value the call does not pass, so a function that was never run would show.
  int seenNout = -1;
  std::vector<Value> seenIn;
  t.registerFunction("f", -1, -1, [&](int nout, const std::vector<Value>& in) {
    seenNout = nout;
    seenIn = in;
    return std::vector<Value>{Value(1.0), Value(2.0), Value(3.0)};
  });
  // The function returns three values and two are asked for, so the third has to be dropped.
  auto out = t.callFunction("f", 2, {Value("a"), Value(4.0)});
  EXPECT_EQ(seenNout, 2);
  ASSERT_EQ(seenIn.size(), 2u);
  EXPECT_EQ(seenIn[0], Value("a"));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1], Value(2.0));
  // nout 0 still gives the first output (the host's "ans").
  EXPECT_EQ(t.callFunction("f", 0, {}).size(), 1u);
}

// Records every call made through the table.
struct Recorder {
  // The table lives inside the recorder, so it lasts as long as it is the active one.
  FunctionTable table;
  std::vector<std::pair<std::string, std::vector<Value>>> calls;
  // The registered functions capture this, so they write to the object that was constructed, and
  // it has to stay where it is. The name is captured by value because the loop's string is gone
  // when they run.
  Recorder() {
    for (const char* n : {"questdlgBrenta", "show", "one"}) {
      std::string name = n;
      // One output is allowed because a call nested in an argument list asks for one; the 1.0
      // returned below is what the outer call then receives.
      table.registerFunction(name, -1, 1,
                             [this, name](int, const std::vector<Value>& in) {
                               calls.emplace_back(name, in);
                               return std::vector<Value>{Value(1.0)};
                             });
    }
    setActiveTable(&table);
  }
  // Clears the pointer before the table is destroyed, so the next test falls back to the default
  // table.
  ~Recorder() { setActiveTable(nullptr); }
};

TEST(CallbackText, CommandFormGivesTheWordsAsTexts) {
  Recorder r;
  // The semicolon ends the statement and is not part of the word.
  evalCallback("questdlgBrenta #FigKeyPressFcn;");
  ASSERT_EQ(r.calls.size(), 1u);
  EXPECT_EQ(r.calls[0].first, "questdlgBrenta");
  ASSERT_EQ(r.calls[0].second.size(), 1u);
  EXPECT_EQ(r.calls[0].second[0], Value("#FigKeyPressFcn"));
}

TEST(CallbackText, CallFormEvaluatesNestedCallsTextsAndNumbers) {
  Recorder r;
  // Covers both separators, semicolon and line feed, and the doubled quote inside a text.
  evalCallback("show(one, 'it''s', -2.5); show()\nshow");
  // The calls are one, then show with three arguments, then show twice without any.
  ASSERT_EQ(r.calls.size(), 4u);
  EXPECT_EQ(r.calls[0].first, "one");  // argument evaluated first
  EXPECT_EQ(r.calls[1].second,
            (std::vector<Value>{Value(1.0), Value("it's"), Value(-2.5)}));
  EXPECT_TRUE(r.calls[2].second.empty());
  EXPECT_TRUE(r.calls[3].second.empty());
}

TEST(CallbackText, MalformedOrUnknownIsARuntimeError) {
  // Makes show a known name, so the first three texts fail for their syntax and not for an
  // undefined function.
  Recorder r;
  // In order: a missing argument, a text left open, a missing comma, a name in neither table, and
  // a statement that does not start with a name.
  for (const char* bad : {"show(", "show('x)", "show(1 2)", "nosuch(1)", "3"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(evalCallback(bad), RuntimeError);
  }
}

TEST(Mainhg, WordsBecomeTextInputsAndErrorsEndTheRunNonZero) {
  FunctionTable t;
  std::vector<Value> got;
  t.registerFunction("entry", -1, 0, [&](int, const std::vector<Value>& in) {
    got = in;
    return std::vector<Value>{};
  });
  t.registerFunction("strict", 0, 0, none);
  // The return type is written out because the body only calls error and has no return statement
  // to deduce it from.
  t.registerFunction("fails", 0, 0, [](int, const std::vector<Value>&) -> std::vector<Value> {
    error("Too few arguments for QUESTDLG");
  });
  const char* argv[] = {"prog", "a b", "c"};
  // With argc 3 the program name is skipped and two inputs remain; "a b" arrives as one text.
  EXPECT_EQ(mainhg(3, argv, "entry", t), 0);
  EXPECT_EQ(got, (std::vector<Value>{Value("a b"), Value("c")}));

  ::testing::internal::CaptureStderr();
  // argc 2 passes one word to a function that accepts none, so the count check throws before it
  // runs.
  EXPECT_EQ(mainhg(2, argv, "strict", t), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Run-time Error: File: strict Line: 1 Column: 1 The function "
            "\"strict\" was called with more than the declared number of "
            "inputs (0).\n");

  ::testing::internal::CaptureStderr();
  // argc 1 passes no words, so the count check lets the call through and the message comes from
  // the function itself.
  EXPECT_EQ(mainhg(1, argv, "fails", t), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Too few arguments for QUESTDLG\n");
}

TEST(Warning, PrintsAndGoesOn) {
  ::testing::internal::CaptureStderr();
  // warning returns normally; the prefix and the line feed in the expected text are added by it.
  warning("Default string does not match any button string name.");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Warning: Default string does not match any button string name.\n");
}

}  // namespace
}  // namespace rt
