// bytesink run by the embedded host: the writes, the checks in their order
// and the system's messages, and a short write made real by a file size
// limit in a child process.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mex_host.h"

namespace {

namespace fs = std::filesystem;
using orovela::mexhost::Array;
using orovela::mexhost::CallResult;

class BytesinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "bytesink-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    file_ = (dir_ / "out.bin").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  static CallResult sink(int nlhs, std::initializer_list<Array> inputs) {
    return orovela::mexhost::call("bytesink", nlhs, inputs);
  }
  static Array bytes(std::vector<std::uint8_t> values) {
    return Array::uint8Matrix(1, values.size(), values);
  }
  std::vector<std::uint8_t> fileBytes() const {
    std::ifstream in(file_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static double count(const CallResult& result) {
    EXPECT_EQ(result.outputs.size(), 1u);
    const Array& out = result.outputs.at(0);
    EXPECT_TRUE(out);
    EXPECT_EQ(out.arrayClass(), orovela::mexhost::ArrayClass::kDouble);
    EXPECT_EQ(out.rows(), 1u);
    EXPECT_EQ(out.cols(), 1u);
    return out.real()[0];
  }

  fs::path dir_;
  std::string file_;
};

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

  // A name longer than its buffer (three UTF-8 bytes per character) is not
  // copied at all: the empty name does not open, nothing is written anywhere.
  CallResult tooLong = sink(1, {Array::text("\xe2\x82\xac\xe2\x82\xac"), bytes({1})});
  ASSERT_FALSE(tooLong.ok());
  EXPECT_EQ(*tooLong.error, std::strerror(ENOENT));
}

std::size_t openDescriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// The host runs out of memory at each of the module's two requests: the name
// buffer (nothing is opened) and the count's array (the file is open and has
// received the bytes; it must still be closed).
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
    fs::remove("o");
    orovela::mexhost::CallOptions options;
    options.allocationLimit = c.limit;
    const std::size_t before = openDescriptors();
    CallResult result = orovela::mexhost::call(
        "bytesink", 1, {Array::text("o"), bytes({5, 6})}, options);
    EXPECT_EQ(openDescriptors(), before);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(*result.error, orovela::mexhost::kOutOfMemoryMessage);
    EXPECT_EQ(fs::exists("o"), c.fileMade);
  }
  fs::current_path(previous);
}

// The child writes 3000 bytes under a 1024-byte file size limit with SIGXFSZ
// ignored, and sends back the count and the warning through a pipe.
TEST_F(BytesinkTest, ShortWriteReturnsTheBytesWrittenAndWarns) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1024, 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    std::vector<std::uint8_t> values(3000);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = i % 256;
    CallResult result = sink(1, {Array::text(file_), bytes(values)});
    std::string report;
    if (!result.ok()) {
      report = "error " + *result.error;
    } else {
      report = std::to_string(static_cast<long>(result.outputs[0].real()[0]));
      for (const std::string& warning : result.warnings) report += "|" + warning;
    }
    ssize_t sent = write(fds[1], report.data(), report.size());
    _exit(sent == static_cast<ssize_t>(report.size()) ? 0 : 3);
  }
  close(fds[1]);
  std::string report;
  char buf[256];
  for (ssize_t got; (got = read(fds[0], buf, sizeof buf)) > 0;) report.append(buf, got);
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  EXPECT_EQ(report, "1024|" + std::string(std::strerror(EFBIG)));
  std::vector<std::uint8_t> written = fileBytes();
  ASSERT_EQ(written.size(), 1024u);
  for (std::size_t i = 0; i < written.size(); ++i) ASSERT_EQ(written[i], i % 256);
}

}  // namespace
