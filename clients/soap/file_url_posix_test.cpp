#include <gtest/gtest.h>

#include "soap/file_url.h"
#include "soap/soap_client.h"

namespace soap {
namespace {

// A drive is an ordinary directory name here; another host is refused.
TEST(FileUrlPlatformTest, OnlyThisMachinesFiles) {
  EXPECT_EQ(pathOfFileUrl("file:///C:/dir/a%20b.wsdl"), "/C:/dir/a b.wsdl");
  EXPECT_EQ(pathOfFileUrl("file://LocalHost/srv/a.wsdl"), "/srv/a.wsdl");
  try {
    pathOfFileUrl("file://server/share/a.wsdl");
    ADD_FAILURE();
  } catch (const SoapError& e) {
    EXPECT_STREQ(e.what(),
                 "the file URL names the host 'server'; only files of this "
                 "machine (no host, or localhost) are read");
  }
}

}  // namespace
}  // namespace soap
