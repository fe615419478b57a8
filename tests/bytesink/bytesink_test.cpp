// bytesink run by the embedded host: the writes, the checks in their order,
// the system's messages, names in any script, and no file left open when
// the host abandons a call. Platform cases (a short write, Windows paths)
// are in bytesink_posix_test.cpp and bytesink_windows_test.cpp.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "bytesink_fixture.h"
#include "mex_host.h"

namespace bytesink_test {
namespace {

TEST_F(BytesinkTest, AppendsAcrossCalls) {
  CallResult first = sink(1, {Array::text(file_), bytes({10, 20, 30})});
  CallResult second = sink(1, {Array::text(file_), bytes({1, 2, 3, 4, 5})});
  ASSERT_TRUE(first.ok()) << *first.error;
  ASSERT_TRUE(second.ok()) << *second.error;
  EXPECT_EQ(count(first), 3);
  EXPECT_EQ(count(second), 5);
  EXPECT_EQ(fileBytes(), (std::vector<std::uint8_t>{10, 20, 30, 1, 2, 3, 4, 5}));
  EXPECT_TRUE(first.warnings.empty());
}

TEST_F(BytesinkTest, WritesColumnByColumn) {
  const std::uint8_t storage[] = {1, 3, 2, 4};  // [1 2; 3 4]
  CallResult result =
      sink(1, {Array::text(file_), Array::uint8Matrix(2, 2, storage)});
  ASSERT_TRUE(result.ok()) << *result.error;
  EXPECT_EQ(count(result), 4);
  EXPECT_EQ(fileBytes(), (std::vector<std::uint8_t>{1, 3, 2, 4}));
}

TEST_F(BytesinkTest, EmptyArrayCreatesAnEmptyFile) {
  CallResult result = sink(1, {Array::text(file_), Array::uint8Matrix(0, 0)});
  ASSERT_TRUE(result.ok()) << *result.error;
  EXPECT_EQ(count(result), 0);
  EXPECT_TRUE(result.warnings.empty());
  ASSERT_TRUE(fs::exists(file_));
  EXPECT_EQ(fs::file_size(file_), 0u);
}

TEST_F(BytesinkTest, CountIsProducedWithNoOutputRequested) {
  CallResult result = sink(0, {Array::text(file_), bytes({7, 7})});
  ASSERT_TRUE(result.ok()) << *result.error;
  EXPECT_EQ(count(result), 2);
}

TEST_F(BytesinkTest, ChecksRunInOrderAndOpenNothing) {
  struct Case {
    const char* what;
    int nlhs;
    std::vector<Array> inputs;
    const char* message;
  };
  const Array number = Array::scalar(1);
  const Array data = Array::uint8Matrix(1, 1);
  Array file = Array::text(file_);
  const std::vector<Case> cases = {
      {"no inputs", 0, {}, "Too few input arguments"},
      {"one numeric input", 0, {number}, "Too few input arguments"},
      {"one name", 1, {file}, "Too few input arguments"},
      {"three inputs", 0, {file, data, data}, "Too many input arguments"},
      {"three numbers", 2, {number, number, number}, "Too many input arguments"},
      {"two outputs", 2, {file, data}, "Too many output arguments"},
      {"two outputs, bad classes", 2, {number, number}, "Too many output arguments"},
      {"numeric name", 1, {number, data}, "FILENAME must be a string"},
      {"uint8 name", 1, {Array::uint8Matrix(1, 3), data}, "FILENAME must be a string"},
      {"bad classes", 1, {number, number}, "FILENAME must be a string"},
      {"double data", 1, {file, number}, "Class of data array must be uint8"},
      {"char data", 1, {file, Array::text("ab")}, "Class of data array must be uint8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CallResult result = orovela::mexhost::call("bytesink", c.nlhs, c.inputs);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(*result.error, c.message);
    EXPECT_TRUE(result.outputs.empty());
  }
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(BytesinkTest, UnopenableFileIsAnErrorWithTheSystemMessage) {
  const std::string missing = (dir_ / "missing" / "x.bin").string();
  CallResult result = sink(1, {Array::text(missing), bytes({1})});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(*result.error, std::strerror(ENOENT));
  EXPECT_TRUE(result.outputs.empty());


  // Non-ASCII names get the same message, for the directory they name.
  const std::string missingEuro =
      utf8Name(dir_ / utf8Path("\xe2\x82\xac\xe2\x82\xac") / "x.bin");
  CallResult euro = sink(1, {Array::text(missingEuro), bytes({1})});
  ASSERT_FALSE(euro.ok());
  EXPECT_EQ(*euro.error, std::strerror(ENOENT));
}

// Names whose UTF-8 form takes more than two bytes per character (three per
// euro sign) open the file they name, also in directories with such names;
// every character here is in Windows-1252 too, the code page a Windows
// module is handed its text in. Characters outside every code page are
// POSIX's (bytesink_posix_test.cpp).
TEST_F(BytesinkTest, NonAsciiNamesOpenTheFileTheyName) {
  expectEachNameOpensItsFile({
      "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac",  // five euro signs
      "A\xc3\xb1o/Topograf\xc3\xad" "a/datos.bin",
  });
}

// The host runs out of memory at each of the module's two requests: the name
// buffer (nothing is opened) and the count's array (the file is open and has
// received the bytes; it must still be closed on the way out).
TEST_F(BytesinkTest, OutOfMemoryReportsLeaveNoFileOpen) {
  const fs::path previous = fs::current_path();
  fs::current_path(dir_);
  struct Case {
    const char* what;
    std::size_t limit;
    bool fileMade;
  };
  const Case cases[] = {
      {"name buffer", 2, false},  // "o" needs 3 bytes
      {"count array", 7, true},   // the 1 x 1 double needs 8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    orovela::mexhost::CallOptions options;
    options.allocationLimit = c.limit;
    const OpenFileProbe probe;
    CallResult result = orovela::mexhost::call(
        "bytesink", 1, {Array::text("o"), bytes({5, 6})}, options);
    EXPECT_EQ(fs::exists("o"), c.fileMade);
    if (c.fileMade) probe.expectClosed("o");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(*result.error, orovela::mexhost::kOutOfMemoryMessage);
    fs::remove("o");
  }
  fs::current_path(previous);
}

}  // namespace
}  // namespace bytesink_test
