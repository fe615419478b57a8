/*
 * Checks how hosts and decoded paths become drive paths or UNC paths on Windows.
 */
#include <gtest/gtest.h>

#include "soap/file_url.h"

namespace soap {
namespace {

TEST(FileUrlPlatformTest, DrivesAndUncHosts) {
  // The last URL keeps its slash: in "/C:x" the drive is followed by neither the end nor a slash.
  struct Case {
    const char* url;
    const char* path;
  } cases[] = {
      {"file:///C:/dir/a%20b.wsdl", "C:/dir/a b.wsdl"},
      {"file:///c:", "c:"},
      {"file://C:/dir/a.wsdl", "C:/dir/a.wsdl"},
      {"file://localhost/D:/a.wsdl", "D:/a.wsdl"},
      {"file://server/share/a%20b.wsdl", "//server/share/a b.wsdl"},
      {"file:///dir/a.wsdl", "/dir/a.wsdl"},
      {"file:///C:x", "/C:x"},
  };
  for (const Case& c : cases) EXPECT_EQ(pathOfFileUrl(c.url), c.path) << c.url;
}

}  // namespace
}  // namespace soap
