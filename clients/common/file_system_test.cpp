#include "common/file_system.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/windows_args.h"

namespace remcalc {
namespace {

namespace fs = std::filesystem;

fs::path fromUtf8(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

// A working directory such as the host's C:\Año\Topografía: the exchange
// files are written, read back and removed by their non-ASCII names.
TEST(FileSystem, NonAsciiNamesRoundTrip) {
  const fs::path dir = fs::temp_directory_path() /
                       fromUtf8("remcalc-fs-A\xC3\xB1o") /
                       fromUtf8("Topograf\xC3\xAD" "a \xE2\x82\xAC");
  fs::create_directories(dir);
  const fs::path file = dir / "end.txt";

  std::FILE* out = openFile(file, FileMode::write);
  ASSERT_NE(out, nullptr) << pathText(file);
  std::fputs("x\r\n", out);
  std::fclose(out);
  std::FILE* in = openFile(file, FileMode::read);
  ASSERT_NE(in, nullptr);
  char buffer[8] = {};
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, in), 3u);
  std::fclose(in);
  EXPECT_EQ(std::string(buffer), "x\r\n");

  // The name in messages is the UTF-8 text it was given as.
  EXPECT_NE(pathText(file).find("A\xC3\xB1o"), std::string::npos);
  EXPECT_NE(pathText(file).find("Topograf\xC3\xAD" "a \xE2\x82\xAC"),
            std::string::npos);

  std::string error;
  EXPECT_TRUE(removeFile(file, error)) << error;
  EXPECT_FALSE(fs::exists(file));
  // Removing what is not there is not a failure.
  EXPECT_TRUE(removeFile(file, error)) << error;
  EXPECT_EQ(openFile(file, FileMode::read), nullptr);
  fs::remove_all(dir.parent_path());
}

TEST(FileSystem, RemovingADirectoryFailsWithAReason) {
  const fs::path dir = fs::temp_directory_path() / "remcalc-fs-end.txt";
  fs::create_directories(dir / "inside");
  std::string error;
  EXPECT_FALSE(removeFile(dir, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::exists(dir));
  fs::remove_all(dir);
}

TEST(WindowsCommandLine, TextAfterTheProgramName) {
  const struct {
    const char* line;
    const char* rest;
  } cases[] = {
      {"remcalc-TLS.exe http://h/s?wsdl", "http://h/s?wsdl"},
      {"remcalc.exe", ""},
      {"remcalc.exe   \t ", ""},
      // Quotes, runs of blanks and tabs inside the text stay as written.
      {"remcalc.exe  \"C:\\Mis servicios\\calc.wsdl\"",
       "\"C:\\Mis servicios\\calc.wsdl\""},
      {"x.exe a  b\tc ", "a  b\tc "},
      // Blanks inside quotes belong to the program name; quotes have no
      // escapes.
      {"\"C:\\Program Files\\Orovela\\remcalc.exe\" \"a b\"", "\"a b\""},
      {"C:\\Program\" \"Files\\x.exe rest", "rest"},
      {"\"C:\\dir\\\"x.exe y", "y"},
      {"\"C:\\no closing quote y", ""},
      // The name runs on to the first blank even past a closing quote.
      {"\"C:\\a b\"c.exe rest", "rest"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(textAfterProgramName(std::string_view(c.line)), c.rest) << c.line;
  }
}

}  // namespace
}  // namespace remcalc
