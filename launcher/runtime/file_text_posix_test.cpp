// Text files on POSIX: the bytes of a line pass unchanged into the runtime
// and back out, whatever code page they are in.

#include <gtest/gtest.h>

#include "runtime.h"
#include "test_support.h"

namespace rt {
namespace {

using testing::readBytes;
using testing::ScratchDir;
using testing::writeBytes;

TEST(PosixTextFiles, BytesPassThroughBothWays) {
  ScratchDir dir;
  const std::string bytes = "\x80\x96\r\n\xC3\xA9\r\n";
  writeBytes("TEMPORAL", bytes);
  double fid = fopen("TEMPORAL", "rt");
  const Value windows1252 = fgetl(fid);
  const Value utf8 = fgetl(fid);
  fclose(fid);
  EXPECT_EQ(windows1252, Value("\x80\x96"));
  EXPECT_EQ(utf8, Value("\xC3\xA9"));

  fid = fopen("copy.txt", "w+t");
  fprintf(fid, "%s\n", {windows1252});
  fprintf(fid, "%s\n\xC3\xA9\n", {utf8});
  fclose(fid);
  EXPECT_EQ(readBytes("copy.txt"), bytes + "\xC3\xA9\r\n");
}

}  // namespace
}  // namespace rt
