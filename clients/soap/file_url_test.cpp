/*
 * Checks the parts of pathOfFileUrl that do not depend on the platform: the decoding of escapes,
 * and the exact error text for those it refuses.
 */
#include "soap/file_url.h"

#include <gtest/gtest.h>

#include "soap/soap_client.h"

namespace soap {
namespace {

// Paths without a drive or host read the same on every platform.
TEST(FileUrlTest, PercentEscapesAreDecoded) {
  // The second URL covers an upper-case scheme, lower-case hexadecimal digits, an escaped slash
  // that becomes a plain one, and %25, whose decoded '%' starts no new escape.
  struct Case {
    const char* url;
    const char* path;
  } cases[] = {
      {"file:///srv/wsdl%20dir/calc%20tls.wsdl", "/srv/wsdl dir/calc tls.wsdl"},
      {"FILE://localhost/a%c3%a1%2Fb%25.wsdl", "/a\xC3\xA1/b%.wsdl"},
      {"file:///plain.wsdl", "/plain.wsdl"},
  };
  for (const Case& c : cases) EXPECT_EQ(pathOfFileUrl(c.url), c.path) << c.url;
}

TEST(FileUrlTest, MalformedEscapesAreRefused) {
  struct Case {
    const char* url;
    const char* message;
  } cases[] = {
      {"file:///a%2", "the file URL 'file:///a%2' has a '%' at byte 10 that "
                      "is not followed by two hexadecimal digits"},
      {"file:///a%zz", "the file URL 'file:///a%zz' has a '%' at byte 10 "
                       "that is not followed by two hexadecimal digits"},
      {"file:///a%00b", "the file URL 'file:///a%00b' holds an escaped NUL "
                        "(%00), which no file name holds"},
  };
  for (const Case& c : cases) {
    try {
      pathOfFileUrl(c.url);
      ADD_FAILURE() << c.url;
    } catch (const SoapError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace soap
