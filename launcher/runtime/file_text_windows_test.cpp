// Text files in the ANSI code page on Windows: what fgetl reads is decoded
// from it, what fprintf writes to a file is encoded into it, and the bytes
// of a line come back unchanged. Run with the ANSI code page 1252.

#include <windows.h>

#include <gtest/gtest.h>

#include "runtime.h"
#include "test_support.h"

namespace rt {
namespace {

using testing::readBytes;
using testing::ScratchDir;
using testing::writeBytes;

TEST(AnsiTextFiles, LinesAreReadAndWrittenInTheAnsiCodePage) {
  ASSERT_EQ(GetACP(), 1252u) << "the cases are written for Windows-1252";
  ScratchDir dir;
  // "€–", then é in UTF-8 bytes (two characters in Windows-1252: Ã©), then
  // a byte Windows-1252 leaves undefined.
  const std::string bytes = "\x80\x96\r\n\xC3\xA9\r\nx\x81y\r\n";
  writeBytes("TEMPORAL", bytes);
  double fid = fopen("TEMPORAL", "rt");
  const Value euroDash = fgetl(fid);
  const Value mojibake = fgetl(fid);
  const Value undefined = fgetl(fid);
  fclose(fid);
  EXPECT_EQ(euroDash, Value("\xE2\x82\xAC\xE2\x80\x93"));
  EXPECT_EQ(mojibake, Value("\xC3\x83\xC2\xA9"));
  EXPECT_EQ(mojibake.cols(), 2u);

  fid = fopen("copy.txt", "w+t");
  fprintf(fid, "%s\n", {euroDash});
  fprintf(fid, "%s\n", {mojibake});
  fprintf(fid, "%s\n", {undefined});
  fclose(fid);
  EXPECT_EQ(readBytes("copy.txt"), bytes);
}

}  // namespace
}  // namespace rt
