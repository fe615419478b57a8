// The fixture of the bytesink tests: a private directory per test, the
// module called through the embedded host, and the file's bytes.
#ifndef OROVELA_TESTS_BYTESINK_BYTESINK_FIXTURE_H_
#define OROVELA_TESTS_BYTESINK_BYTESINK_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "mex_host.h"

namespace bytesink_test {

namespace fs = std::filesystem;
using orovela::mexhost::Array;
using orovela::mexhost::CallResult;

// A path from UTF-8 text, and back: the host's text is UTF-8 on every
// platform, whatever the file system's own encoding.
inline fs::path utf8Path(std::string_view utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string utf8Name(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Whether a call left a file open, the platform's way
// (bytesink_<platform>_test.cpp): made before the call, asked after it.
class OpenFileProbe {
 public:
  OpenFileProbe();
  void expectClosed(const fs::path& file) const;

 private:
  std::size_t before_;
};

class BytesinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    dir_ = fs::temp_directory_path() /
           ("bytesink-" + std::to_string(random()) + "-" + std::to_string(random()));
    ASSERT_TRUE(fs::create_directory(dir_));
    file_ = utf8Name(dir_ / "out.bin");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  static CallResult sink(int nlhs, std::initializer_list<Array> inputs) {
    return orovela::mexhost::call("bytesink", nlhs, inputs);
  }
  static Array bytes(std::vector<std::uint8_t> values) {
    return Array::uint8Matrix(1, values.size(), values);
  }
  // Each name (UTF-8, relative to dir_, its directories made first) opens
  // the file it names, and a second call appends to it.
  void expectEachNameOpensItsFile(std::initializer_list<const char*> names) const {
    for (const char* name : names) {
      SCOPED_TRACE(name);
      const fs::path path = (dir_ / utf8Path(name)).make_preferred();
      fs::create_directories(path.parent_path());
      CallResult first = sink(1, {Array::text(utf8Name(path)), bytes({1, 2})});
      CallResult second = sink(1, {Array::text(utf8Name(path)), bytes({3})});
      ASSERT_TRUE(first.ok()) << *first.error;
      ASSERT_TRUE(second.ok()) << *second.error;
      EXPECT_EQ(count(first), 2);
      EXPECT_EQ(fileBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
    }
  }
  static std::vector<std::uint8_t> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::vector<std::uint8_t> fileBytes() const { return fileBytes(utf8Path(file_)); }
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
  std::string file_;  // UTF-8, as the module is given it
};

}  // namespace bytesink_test

#endif  // OROVELA_TESTS_BYTESINK_BYTESINK_FIXTURE_H_
