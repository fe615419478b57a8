// bytesink on Windows: paths as the host writes them (drive letter,
// backslashes, non-ASCII directories), a name given in the system's code
// page, and the open-file probe of the fixture.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bytesink_fixture.h"
#include "mex_host.h"

namespace bytesink_test {
namespace {

TEST_F(BytesinkTest, DriveLetterPathWithNonAsciiDirectory) {
  const fs::path dir = utf8Path("C:\\A\xc3\xb1o");
  const fs::path file = dir / "datos.bin";
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  ASSERT_TRUE(fs::create_directory(dir));
  CallResult result = sink(1, {Array::text("C:\\A\xc3\xb1o\\datos.bin"), bytes({4, 5, 6})});
  ASSERT_TRUE(result.ok()) << *result.error;
  EXPECT_EQ(count(result), 3);
  EXPECT_EQ(fileBytes(file), (std::vector<std::uint8_t>{4, 5, 6}));
  fs::remove_all(dir, ignored);
}

// MATLAB hands a module text in the system's code page; such a name (not
// valid UTF-8) still opens the file it names there: 0xF1 is "ñ" in
// Windows-1252, the code page of Western European systems (and Wine's in an
// English or Spanish locale).
TEST_F(BytesinkTest, NameInTheSystemCodePage) {
  if (GetACP() != 1252) GTEST_SKIP() << "the system code page is not 1252";
  const std::string ansi = utf8Name(dir_) + "\\A\xf1o.bin";
  CallResult result = sink(1, {Array::text(ansi), bytes({9})});
  ASSERT_TRUE(result.ok()) << *result.error;
  EXPECT_EQ(fileBytes(dir_ / utf8Path("A\xc3\xb1o.bin")), (std::vector<std::uint8_t>{9}));
}

}  // namespace

// Here an open file cannot be deleted.
OpenFileProbe::OpenFileProbe() : before_(0) {}
void OpenFileProbe::expectClosed(const fs::path& file) const {
  std::error_code error;
  fs::remove(file, error);
  EXPECT_FALSE(error) << error.message();
}

}  // namespace bytesink_test
