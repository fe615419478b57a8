// bytesink on Windows: paths as the host writes them (drive letter,
// backslashes, a non-ASCII directory) in the system's code page, and the
// open-file probe of the fixture.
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

// The host's runtime hands a module its text in the system's ANSI code
// page, Windows-1252 here: the name of C:\Año\datos.bin arrives as the
// bytes "C:\A", F1, "o\datos.bin". Given so (bytes that are not UTF-8
// reach the module unchanged), and given as UTF-8 text (which the host
// turns into those bytes), it opens that file.
TEST_F(BytesinkTest, DriveLetterPathInTheSystemCodePage) {
  ASSERT_EQ(GetACP(), 1252u) << "the tests' Wine prefix must use Windows-1252";
  const fs::path dir = utf8Path("C:\\A\xc3\xb1o");
  const fs::path file = dir / "datos.bin";
  const char* const names[] = {"C:\\A\xf1o\\datos.bin", "C:\\A\xc3\xb1o\\datos.bin"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    ASSERT_TRUE(fs::create_directory(dir));
    CallResult result = sink(1, {Array::text(name), bytes({4, 5, 6})});
    ASSERT_TRUE(result.ok()) << *result.error;
    EXPECT_EQ(count(result), 3);
    EXPECT_EQ(fileBytes(file), (std::vector<std::uint8_t>{4, 5, 6}));
    fs::remove_all(dir, ignored);
  }
}

// A character the code page lacks cannot be handed to a module; the host
// gives its default character, and the name opens nothing rather than
// another file.
TEST_F(BytesinkTest, CharactersTheCodePageLacksOpenNothing) {
  const std::string name = utf8Name(dir_) + "\\\xe6\xb8\xac.bin";
  CallResult result = sink(1, {Array::text(name), bytes({1})});
  EXPECT_FALSE(result.ok());
  EXPECT_TRUE(fs::is_empty(dir_));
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
