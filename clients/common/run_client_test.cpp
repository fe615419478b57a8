/*
 * Drives runClient from start to finish against a fake SOAP component and a fake window, with
 * files in the run's own directory. A test sets up FakeRun first, because configure acts on the
 * component when it is created; run() then returns the lines left in TEMPORAL. The log, the window
 * and the directory show what happened on the way: which component calls were made and in what
 * order, which texts were set, and whether end.txt exists. The last test covers commandLineText
 * alone, without a run.
 */
#include "common/run_client.h"

#include <gtest/gtest.h>

#include "common/testing/client_testing.h"

namespace remcalc {
namespace {

using testing::crlf;
using testing::FakeRun;
using testing::FakeSoapClient;
using Lines = std::vector<std::string>;
using enum ArgumentKind;
using enum Direction;

// header1, header2, one vector in, one grid out.
const OperationTable& smallTable() {
  // Static because the operation holds a reference to its table rather than a copy.
  static const OperationTable table{
      .roles = {{"header1", text, in},
                {"header2", text, in},
                {"inVector1", vector, in},
                {"outRows1", real, out},
                {"outCols1", real, out},
                {"outGrid1", vector, out}},
      .inputs = {vectorBlock("inVector1")},
      .calls = {{"OP", {}}},
      .results = {gridBlock("outRows1", "outCols1", "outGrid1",
                            ProductRule::rounded)},
  };
  return table;
}

// The "2" is the vector's element count; its elements 1.5 and -2 follow, one to a line.
const std::string kInput = crlf({"h1", "h2", "2", "1.5", "-2"});

// Fills the output arguments as a reply would. The call of smallTable() lists no arguments, so all
// six roles are passed in table order and 3, 4 and 5 are rows, columns and grid. 1 x 2 gives two
// elements, so a successful run leaves "1", "2", " 0.25 " and " 3 ".
void respondWithGrid(FakeSoapClient& client) {
  client.respond = [](const std::vector<soap::Argument*>& args) {
    *args[3] = 1.0;
    *args[4] = 2.0;
    *args[5] = std::vector<double>{0.25, 3};
  };
}

TEST(RunClient, SuccessfulRunInOrder) {
  FakeRun run;
  run.configure = respondWithGrid;
  run.dir.write("end.txt", "old");
  EXPECT_EQ(run.run(smallTable(), kInput, "\"C:\\svc.wsdl\""),
            (Lines{"1", "2", " 0.25 ", " 3 "}));
  // The order matters: the service description is loaded before the timeout is set, and the call
  // comes last. The quotes of the command line reach mssoapinit unchanged.
  EXPECT_EQ(run.log->operations,
            (Lines{"create MSSOAP.SoapClient",
                   "ClientProperty ServerHTTPRequest=true",
                   "mssoapinit \"C:\\svc.wsdl\"",
                   "ConnectorProperty Timeout=6000000", "call OP"}));
  ASSERT_EQ(run.log->arguments.size(), 6u);
  EXPECT_EQ(std::get<std::string>(run.log->arguments[0]), "h1");
  EXPECT_EQ(std::get<std::string>(run.log->arguments[1]), "h2");
  EXPECT_EQ(std::get<std::vector<double>>(run.log->arguments[2]),
            (std::vector<double>{1.5, -2}));
  // The log shows the arguments as they were sent, so the rows are still 0 here although the
  // response set them to 1.
  EXPECT_EQ(std::get<double>(run.log->arguments[3]), 0.0) << "outputs unset";
  EXPECT_EQ(run.dir.read("end.txt"), "") << "old end.txt replaced by an empty one";
  EXPECT_TRUE(run.window.shown);
}

TEST(RunClient, OldEndFlagIsDeletedBeforeAnythingElse) {
  FakeRun run;
  run.dir.write("end.txt", "");
  // The two checks run inside the run itself, one when the component is created and one during the
  // call. Looking only afterwards could not tell a deleted flag from one that was never removed.
  run.configure = [&](FakeSoapClient& client) {
    EXPECT_FALSE(run.dir.exists("end.txt")) << "still there at creation";
    client.respond = [&](const std::vector<soap::Argument*>&) {
      EXPECT_FALSE(run.dir.exists("end.txt")) << "there during the call";
    };
  };
  run.run(smallTable(), kInput);
  EXPECT_TRUE(run.dir.exists("end.txt"));
}

TEST(RunClient, InitializationFailure) {
  FakeRun run;
  run.failCreate = true;
  run.dir.write("end.txt", "");
  EXPECT_EQ(run.run(smallTable(), kInput),
            (Lines{"error: initialization failed Class not registered"}));
  EXPECT_TRUE(run.dir.exists("end.txt"));
  EXPECT_FALSE(run.window.shown);
  // Creation is the only entry: the run returns before any property is set, the window is shown or
  // TEMPORAL is read.
  EXPECT_EQ(run.log->operations, (Lines{"create MSSOAP.SoapClient"}));
}

TEST(RunClient, FaultReport) {
  FakeRun run;
  run.configure = [](FakeSoapClient& client) {
    client.failure = "Server error \xC3\xA1";
    client.fault[0] = "SOAP-ENV:Server";
    // Each line end character becomes one blank, so "\r\n" leaves two and the report stays a
    // single line.
    client.fault[1] = "division\r\nby zero";
    client.fault[2] = "";
    client.fault[3] = "trace";
  };
  // The failure text is UTF-8, while TEMPORAL is written in the file's code page: the two bytes C3
  // A1 come back as the single byte E1. An empty fault field keeps its label, hence "faultactor="
  // directly before " detail=".
  EXPECT_EQ(run.run(smallTable(), kInput),
            (Lines{"error interno error interno error interno Server error \xE1"
                   " faultcode=SOAP-ENV:Server faultstring=division  by zero"
                   " faultactor= detail=trace"}));
  EXPECT_TRUE(run.dir.exists("end.txt"));
}

TEST(RunClient, FaultReportThatCannotBeComposedIsAnEmptyLine) {
  FakeRun run;
  run.configure = [](FakeSoapClient& client) {
    client.failure = "boom";
    // The report is built from the fault fields in one expression, so a throw from detail()
    // discards the parts already read as well.
    client.detailThrows = true;
  };
  // One empty line, which is not the same as an empty file.
  EXPECT_EQ(run.run(smallTable(), kInput), (Lines{""}));
  EXPECT_TRUE(run.dir.exists("end.txt"));
}

TEST(RunClient, ErrorReplies) {
  // Only the first five characters decide, and case counts: "errorless" is an error reply, while
  // "Error in data", "erro", a leading blank and an empty reply are not. Text that passes as no
  // error is dropped, and the grid is written instead.
  struct Case { std::string reply; Lines lines; } cases[] = {
      {"error", {"error"}},
      {"error: no convergence \xE2\x82\xAC", {"error: no convergence \x80"}},
      {"errorless", {"errorless"}},
      {"Error in data", {"1", "2", " 0.25 ", " 3 "}},
      {"erro", {"1", "2", " 0.25 ", " 3 "}},
      {" error", {"1", "2", " 0.25 ", " 3 "}},
      {"", {"1", "2", " 0.25 ", " 3 "}},
  };
  for (const Case& c : cases) {
    FakeRun run;
    run.configure = [&](FakeSoapClient& client) {
      // The grid is set even for the error replies, which shows that the reply text takes
      // precedence over results that did arrive.
      respondWithGrid(client);
      client.reply = c.reply;
    };
    EXPECT_EQ(run.run(smallTable(), kInput), c.lines) << c.reply;
    EXPECT_TRUE(run.dir.exists("end.txt")) << c.reply;
  }
}

TEST(RunClient, WindowTextsFromTxtFile) {
  // The built-in texts are what the fake window holds until a setter is called. An empty or unread
  // line calls no setter, so they stay. An empty first line still counts as the caption's line, so
  // "Espere" goes to the label, and "Only" is read although no line end follows it.
  struct Case { const char* name; std::optional<std::string> txt;
                std::string caption, label; } cases[] = {
      {"both lines", crlf({"T\xEDtulo", "Espere"}), "T\xC3\xADtulo", "Espere"},
      {"empty first line", crlf({"", "Espere"}), "built-in caption", "Espere"},
      {"one line", "Only", "Only", "built-in label"},
      {"empty file", "", "built-in caption", "built-in label"},
      {"missing file", std::nullopt, "built-in caption", "built-in label"},
  };
  for (const Case& c : cases) {
    FakeRun run;
    if (c.txt) run.dir.write("TXT.txt", *c.txt);
    run.run(smallTable(), kInput);
    EXPECT_EQ(run.window.caption, c.caption) << c.name;
    EXPECT_EQ(run.window.label, c.label) << c.name;
    EXPECT_TRUE(run.window.shown) << c.name;
  }
}

TEST(RunClient, FailuresBeforeTheCallDoNotStopTheRun) {
  FakeRun run;
  run.window.failShow = true;
  run.configure = respondWithGrid;
  // Failures up to this point are only recorded, and the error state is cleared just before the
  // call, so they cannot turn a good reply into a fault report.
  EXPECT_EQ(run.run(smallTable(), crlf({"h1"})), (Lines{"1", "2", " 0.25 ", " 3 "}))
      << "no display and a short TEMPORAL: the call is still made";
  // header2 and the vector had no lines to read and keep their starting values, an empty text and
  // no elements.
  EXPECT_EQ(std::get<std::string>(run.log->arguments[1]), "");
  EXPECT_EQ(std::get<std::vector<double>>(run.log->arguments[2]).size(), 0u);
}

TEST(RunClient, MissingTemporal) {
  FakeRun run;
  run.configure = respondWithGrid;
  // With std::nullopt no TEMPORAL is put in place. The run still creates the file when it writes
  // the results.
  EXPECT_EQ(run.run(smallTable(), std::nullopt),
            (Lines{"1", "2", " 0.25 ", " 3 "}));
  EXPECT_EQ(std::get<std::string>(run.log->arguments[0]), "");
  EXPECT_TRUE(run.dir.exists("end.txt"));
}

TEST(RunClient, UnwritableTemporalStillEndsWithTheFlag) {
  // A directory in TEMPORAL's place can be neither read nor written, even
  // by root: every read fails, the writes fail silently.
  FakeRun run;
  run.configure = respondWithGrid;
  // Made before the run, which gets std::nullopt so that no input file is written at the same
  // path.
  std::filesystem::create_directory(run.dir.path() / "TEMPORAL");
  run.run(smallTable(), std::nullopt);
  EXPECT_EQ(run.log->method, "OP") << "the call is still made";
  EXPECT_TRUE(std::filesystem::is_directory(run.dir.path() / "TEMPORAL"));
  // Creating end.txt is a separate step after the results, so a failed write does not prevent it.
  EXPECT_TRUE(run.dir.exists("end.txt"));
}

// XML 1.0 has no form for control characters other than tab, line feed
// and carriage return: a text holding one fails the call before anything is
// sent, with the input named.
TEST(RunClient, TextsXmlCannotCarryFailTheCallLocally) {
  // The call is never made, so the fake's fault fields are empty, but the report still prints
  // their labels.
  const std::string kNoFault = " faultcode= faultstring= faultactor= detail=";
  // Positions count characters from 1: in "\xE9\x1F" the accented letter is one character,
  // although UTF-8 needs two bytes for it, so the control character is at 2. The explicit length 4
  // keeps the zero byte, which would otherwise end the string. The last case has to pass: a tab is
  // allowed, and XML 1.0 excludes neither 0x7F nor 0x81.
  struct Case { std::string h1, h2; std::optional<std::string> error; } cases[] = {
      {"ab\x01", "h2",
       "The text header1 read from TEMPORAL holds the control character 0x01"
       " at character 3, which a SOAP message cannot carry; the call was not"
       " made"},
      {"h1", "\xE9\x1F", "The text header2 read from TEMPORAL holds the "
       "control character 0x1F at character 2, which a SOAP message cannot "
       "carry; the call was not made"},
      {std::string("nul\0", 4), "h2", "The text header1 read from TEMPORAL "
       "holds the control character 0x00 at character 4, which a SOAP message"
       " cannot carry; the call was not made"},
      {"tab\there", "del\x7F and \x81", std::nullopt},
  };
  for (const Case& c : cases) {
    FakeRun run;
    run.configure = respondWithGrid;
    Lines lines = run.run(smallTable(), crlf({c.h1, c.h2, "1", "5"}));
    if (c.error) {
      EXPECT_EQ(lines, (Lines{"error interno error interno error interno " +
                              *c.error + kNoFault}));
      // An empty method name in the log means that call() was never reached.
      EXPECT_EQ(run.log->method, "") << "nothing is sent";
    } else {
      EXPECT_EQ(lines, (Lines{"1", "2", " 0.25 ", " 3 "}));
    }
    EXPECT_TRUE(run.dir.exists("end.txt"));
  }
}

TEST(CommandLine, ArgumentsJoinedBySingleBlanks) {
  // argv[0], the program name, is left out. A quoted path that was split at its blank is joined
  // again with the quotes intact, and with argc 1 there is nothing to join, so the text is empty.
  const char* argv[] = {"remcalc", "\"C:\\Mis", "servicios\\calc.wsdl\"", "x"};
  EXPECT_EQ(commandLineText(4, argv), "\"C:\\Mis servicios\\calc.wsdl\" x");
  EXPECT_EQ(commandLineText(1, argv), "");
}

}  // namespace
}  // namespace remcalc
